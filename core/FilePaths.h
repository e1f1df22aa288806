#pragma once

#include <string>
#include <string_view>

// Plain file and folder helpers, not about vaults. Paths are the file system's bytes and
// "/" separates folders. None of these throws.

// True when the file system knows `path` (file or folder), following symbolic links.
bool FileExists(const std::string& path);
// True when `path` is a folder.
bool FolderExists(const std::string& path);
// Creates every missing folder of `path` (the root is never created). True when `path` is a
// folder afterwards; folders made before a failure stay.
bool CreateFolderPath(const std::string& path);
// Makes sure the folder a file path lies in exists, creating what is missing; false when it
// cannot, and when the path names no folder ("vault.kvf", "/vault.kvf").
bool MakeFolderOfPath(const std::string& path);

// The last part of a path: "My passwords.kvf" for "/home/ann/My passwords.kvf"; the whole
// path when it has no "/".
std::string FileNameOf(std::string_view path);
// Everything before the last "/": "/home/ann" for "/home/ann/vault.kvf", "/" for
// "/vault.kvf", empty when the path has no "/".
std::string FolderOfPath(std::string_view path);
