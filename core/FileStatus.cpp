/*
 * Maps errno values to FileProblem kinds and turns a status back into a short English reason.
 * FromErrno keeps the errno beside the kind, so Reason can tell apart codes that share one kind
 * (EROFS from EACCES, EDQUOT from ENOSPC) and can name any other error by its errno.
 */
#include "core/FileStatus.h"

#include <cerrno>
#include <cstring>

FileStatus FileStatus::FromErrno(int error)
{
    // An errno of 0 means success and gives Ok() with errno 0. ENOTDIR counts as Missing because a
    // part of the path that is not a folder leaves nothing at the path.
    switch (error) {
    case 0:
        return Ok();
    case ENOENT:
    case ENOTDIR:
        return {FileProblem::Missing, error};
    case EISDIR:
        return {FileProblem::IsFolder, error};
    case ELOOP:
        return {FileProblem::LinkLoop, error};
    case EACCES:
    case EPERM:
    case EROFS:
        return {FileProblem::NoPermission, error};
    case EFBIG:
    case EOVERFLOW:
        return {FileProblem::TooLarge, error};
    case ENOSPC:
    case EDQUOT:
        return {FileProblem::DiskFull, error};
    default:
        return {FileProblem::Other, error};
    }
}

std::string FileStatus::Reason() const
{
    switch (m_problem) {
    case FileProblem::None:
        return {};
    case FileProblem::Missing:
        return "No such file";
    case FileProblem::IsFolder:
        return "Is a folder";
    case FileProblem::NotRegularFile:
        return "Not a regular file";
    case FileProblem::LinkLoop:
        return "Too many levels of symbolic links";
    case FileProblem::NoPermission:
        // EACCES, EPERM and EROFS share NoPermission; only the kept errno picks the wording.
        return m_nErrno == EROFS ? "Read-only file system" : "Permission denied";
    case FileProblem::TooLarge:
        return "File too large";
    case FileProblem::DiskFull:
        return m_nErrno == EDQUOT ? "Disk quota exceeded" : "No space left on device";
    case FileProblem::Other:
        break;
    }
    // Reached only for Other. It uses the system's text for the errno, and a fixed text when no
    // errno was given, as with FileStatus{FileProblem::Other, 0}.
    return m_nErrno != 0 ? std::string(std::strerror(m_nErrno)) : std::string("Input/output error");
}
