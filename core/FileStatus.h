#pragma once

#include <string>

// Why a file operation failed, in the spirit of a status type: a kind the caller can act on,
// the errno behind it when the system gave one, and a short reason for people.
enum class FileProblem {
    None,
    Missing,  // nothing at the path (ENOENT, or a dangling link)
    IsFolder,
    NotRegularFile,  // a FIFO, socket or device
    LinkLoop,        // too many symbolic links (ELOOP)
    NoPermission,    // EACCES, EPERM, EROFS
    TooLarge,        // larger than a vault can be, or over the file-size limit (EFBIG)
    DiskFull,        // ENOSPC, EDQUOT
    Other,           // any other error, named by its errno
};

class FileStatus {
public:
    FileStatus() = default;
    FileStatus(FileProblem problem, int error) : m_problem(problem), m_nErrno(error) {}
    static FileStatus Ok() { return {}; }
    // The status an errno stands for.
    static FileStatus FromErrno(int error);

    bool IsOk() const { return m_problem == FileProblem::None; }
    FileProblem Problem() const { return m_problem; }
    int Errno() const { return m_nErrno; }
    // "No such file", "Is a folder", "Permission denied", "No space left on device"...;
    // empty when all went well.
    std::string Reason() const;

private:
    FileProblem m_problem = FileProblem::None;
    int m_nErrno = 0;
};
