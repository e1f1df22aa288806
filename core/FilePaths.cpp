#include "core/FilePaths.h"

#include <cerrno>
#include <exception>

#include <sys/stat.h>

bool FileExists(const std::string& path)
{
    struct stat status {};
    return !path.empty() && ::stat(path.c_str(), &status) == 0;
}

bool FolderExists(const std::string& path)
{
    struct stat status {};
    return !path.empty() && ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool CreateFolderPath(const std::string& path)
{
    try {
        if (path.empty())
            return false;
        // Every prefix that ends before a "/" and has a name of its own, then the
        // path itself; the root and empty parts ("a//b", a trailing "/") are skipped.
        for (std::size_t slash = path.find('/');; slash = path.find('/', slash + 1)) {
            const std::string prefix = path.substr(0, slash);
            const bool emptyPart = prefix.empty() || prefix.back() == '/';
            if (!emptyPart && !FolderExists(prefix)) {
                // A prefix that exists as anything but a folder makes mkdir fail.
                if (::mkdir(prefix.c_str(), 0777) != 0 && !(errno == EEXIST && FolderExists(prefix)))
                    return false;
            }
            if (slash == std::string::npos)
                break;
        }
        return FolderExists(path);
    } catch (const std::exception&) {
        return false;
    }
}

bool MakeFolderOfPath(const std::string& path)
{
    try {
        const std::size_t slash = path.rfind('/');
        if (slash == std::string::npos || slash == 0)
            return false;
        const std::string folder = FolderOfPath(path);
        return FolderExists(folder) || CreateFolderPath(folder);
    } catch (const std::exception&) {
        return false;
    }
}

std::string FileNameOf(std::string_view path)
{
    const std::size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string FolderOfPath(std::string_view path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos)
        return {};
    if (slash == 0)
        return "/";
    return std::string(path.substr(0, slash));
}
