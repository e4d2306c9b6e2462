// @(#) VELMORAN VeStcNamedFile.cpp 1.0 08/10/24
#include "VeStcNamedFile.h"

#include "VeStcError.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

[[maybe_unused]] static const char* const VeStcNamedFile_sccsId = "@(#) VELMORAN VeStcNamedFile.cpp 1.0 08/10/24";

namespace
{
// Symbolic links followed at most, as the system does (SYMLOOP_MAX); also the
// times a name is located again when links keep appearing under it.
const int k_maxLinks = 40;

// Flags of every opening by name: never the controlling terminal, never
// inherited by a child, never through a link at the name itself.
const int k_openFlags = O_NOFOLLOW | O_NOCTTY | O_CLOEXEC;

// The target of the link open (O_PATH) at `link`; false (errno set) when it cannot be read whole.
bool ReadLink(int link, std::string& target)
{
    std::vector<char> buffer(PATH_MAX);
    const ssize_t length = readlinkat(link, "", buffer.data(), buffer.size());
    if (length < 0) return false;
    if (length == 0 || static_cast<std::size_t>(length) >= buffer.size()) {
        errno = length == 0 ? ENOENT : ENAMETOOLONG;
        return false;
    }
    target.assign(buffer.data(), static_cast<std::size_t>(length));
    return true;
}
}

VeStcNamedFile::VeStcNamedFile() : folder(-1), folderStatus() {}

VeStcNamedFile::~VeStcNamedFile() { Leave(); }

void VeStcNamedFile::Leave()
{
    if (folder >= 0) {
        const VeStcKeepErrno keep;
        close(folder);
    }
    folder = -1;
}

int VeStcNamedFile::Enter(const std::string& path)
{
    Leave();
    const std::string::size_type slash = path.rfind('/');
    folderPath = path.substr(0, slash + 1);
    name = path.substr(folderPath.size());
    if (name.empty()) {
        // No name of a file: a folder, or nothing at all.
        errno = path.empty() ? ENOENT : EISDIR;
        return 0;
    }
    folder = open(folderPath.empty() ? "." : folderPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0 || fstat(folder, &folderStatus) != 0) {
        Leave();
        return 0;
    }
    return 1;
}

int VeStcNamedFile::MayFollow(const struct stat& link) const
{
    if (link.st_uid == geteuid() || link.st_uid == folderStatus.st_uid || link.st_uid == 0) return 1;
    errno = EACCES;
    return 0;
}

int VeStcNamedFile::Place(const std::string& path) { return Enter(path); }

int VeStcNamedFile::Locate(const std::string& path)
{
    std::string current = path;
    for (int followed = 0;; ++followed) {
        if (!Enter(current)) return 0;
        // The link itself, held while it is looked at: what is checked is what is read.
        const int link = openat(folder, name.c_str(), O_PATH | k_openFlags);
        if (link < 0) return errno == ENOENT ? 1 : 0;
        struct stat status;
        const bool looked = fstat(link, &status) == 0;
        if (looked && !S_ISLNK(status.st_mode)) {
            close(link);
            return 1;
        }
        std::string target;
        if (looked && followed == k_maxLinks) errno = ELOOP;
        const bool follow = looked && followed < k_maxLinks && MayFollow(status) && ReadLink(link, target);
        {
            const VeStcKeepErrno keep;
            close(link);
        }
        if (!follow) {
            Leave();
            return 0;
        }
        current = target[0] == '/' ? target : folderPath + target;
    }
}

int VeStcNamedFile::OpenExisting(int flags) const
{
    const int fd = openat(folder, name.c_str(), flags | O_NONBLOCK | k_openFlags);
    if (fd < 0) return -1;
    struct stat status;
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(fd);
        errno = EINVAL;
        return -1;
    }
    if ((flags & O_NONBLOCK) == 0) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

int VeStcNamedFile::CreateNew(int flags, mode_t mode) const
{
    return openat(folder, name.c_str(), flags | O_CREAT | O_EXCL | k_openFlags, mode);
}

int VeStcNamedFile::HoldsRefusedLink() const
{
    const VeStcKeepErrno keep;
    struct stat status;
    return fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(status.st_mode) &&
           !MayFollow(status);
}

int VeStcNamedFile::LocateAndOpen(const std::string& path, int flags)
{
    for (int located = 0; located < k_maxLinks; ++located) {
        if (!Locate(path)) return -1;
        const int fd = OpenExisting(flags);
        if (fd >= 0 || errno != ELOOP) return fd;
        // A link was put at the name after it was located: it is judged in turn.
    }
    errno = ELOOP;
    return -1;
}

int VeStcNamedFile::Open(const std::string& path, int flags)
{
    VeStcNamedFile file;
    return file.LocateAndOpen(path, flags);
}

int VeStcNamedFile::Create(const std::string& path, int flags, mode_t mode)
{
    VeStcNamedFile file;
    return file.Locate(path) ? file.CreateNew(flags, mode) : -1;
}

int VeStcNamedFile::CreateUnfollowed(const std::string& path, int flags, mode_t mode)
{
    VeStcNamedFile file;
    if (!file.Place(path)) return -1;
    const int fd = file.CreateNew(flags, mode);
    if (fd < 0 && errno == EEXIST && file.HoldsRefusedLink()) errno = EACCES;
    return fd;
}

std::string VeStcNamedFile::Resolve(const std::string& path)
{
    VeStcNamedFile file;
    return file.Locate(path) ? file.Path() : "";
}
