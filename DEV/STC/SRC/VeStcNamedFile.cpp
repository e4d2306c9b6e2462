// @(#) VELMORAN VeStcNamedFile.cpp 1.1 08/10/24
#include "VeStcNamedFile.h"

#include "VeStcError.h"
#include "VeStcTools.h"

#include <cerrno>
#include <climits>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

[[maybe_unused]] static const char* const VeStcNamedFile_sccsId = "@(#) VELMORAN VeStcNamedFile.cpp 1.1 08/10/24";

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

bool IsNullDevice(const struct stat& status) { return S_ISCHR(status.st_mode) && status.st_rdev == makedev(1, 3); }

// The errno that a path ending with '/' gets as the name of a file: EISDIR for
// a folder, otherwise the system's own answer for the path.
int ErrnoOfFolderPath(const std::string& path, int base)
{
    if (path.empty()) return ENOENT;
    struct stat status;
    if (fstatat(base, path.c_str(), &status, 0) != 0) return errno;
    return S_ISDIR(status.st_mode) ? EISDIR : ENOTDIR;
}
}

VeStcNamedFile::VeStcNamedFile() : folder(-1), folderStatus(), locatedFile(-1) {}

VeStcNamedFile::~VeStcNamedFile() { Leave(); }

void VeStcNamedFile::Close(int& fd)
{
    if (fd < 0) return;
    const VeStcKeepErrno keep;
    close(fd);
    fd = -1;
}

void VeStcNamedFile::Leave()
{
    Close(folder);
    Close(locatedFile);
}

int VeStcNamedFile::TakeLocated()
{
    const int taken = locatedFile;
    locatedFile = -1;
    return taken;
}

int VeStcNamedFile::Enter(const std::string& path, int base)
{
    const std::string::size_type slash = path.rfind('/');
    const std::string part = path.substr(0, slash + 1);
    if (slash + 1 == path.size()) {
        errno = ErrnoOfFolderPath(path, base);
        Leave();
        return 0;
    }
    // Opened before the folder held until now is let go: `base` may be that folder.
    const int opened = openat(base, part.empty() ? "." : part.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    Leave();
    folder = opened;
    if (folder < 0 || fstat(folder, &folderStatus) != 0) {
        Leave();
        return 0;
    }
    folderPath = part;
    name = path.substr(slash + 1);
    return 1;
}

int VeStcNamedFile::IsShared() const
{
    const uid_t owner = folderStatus.st_uid;
    return (folderStatus.st_mode & (S_IWGRP | S_IWOTH)) != 0 || (owner != geteuid() && owner != 0) ? 1 : 0;
}

int VeStcNamedFile::MayFollow(const struct stat& link) const
{
    const bool linkedAgain = link.st_nlink > 1 && IsShared();
    if (!linkedAgain && (link.st_uid == geteuid() || link.st_uid == folderStatus.st_uid || link.st_uid == 0)) return 1;
    errno = EACCES;
    return 0;
}

int VeStcNamedFile::MayWriteInPlace(int fd) const { return MayWriteInPlace(fd, true); }

int VeStcNamedFile::MayWriteInPlace(int fd, bool atName) const
{
    struct stat held;
    if (fstat(fd, &held) != 0) return 0;
    if (!S_ISREG(held.st_mode) || !IsShared()) return 1;
    // At the name, the link count is read from the name, in the look that shows
    // the name still holds the file: read from the descriptor, it could be
    // taken after another user removed the link they had put here, while the
    // file keeps its own name elsewhere. One link at this name then means no
    // other name. A look made while such a removal is half done (the count
    // dropped, the name not yet gone) shows the file alone all the same: the
    // look is made again once the folder's pending changes of names are done.
    const bool alone = atName ? StandsAloneAtName(held) && SettleFolder() && StandsAloneAtName(held)
                              : held.st_nlink <= 1;
    if (alone) return 1;
    errno = EACCES;
    return 0;
}

int VeStcNamedFile::StandsAloneAtName(const struct stat& held) const
{
    struct stat named;
    return fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == held.st_dev &&
           named.st_ino == held.st_ino && named.st_nlink <= 1;
}

namespace
{
// The names drawn at most for one look at a folder (VeStcNamedFile::SettleFolder).
const int k_settleDraws = 8;

// A name that no other user can foresee: ".settle." and 32 hexadecimal digits
// of 16 random bytes; "" (errno set) when no random bytes can be had.
std::string DrawName()
{
    unsigned char bytes[16];
    if (!VeStcTools_RandomBytes(bytes, sizeof bytes)) return "";
    static const char k_digits[] = "0123456789abcdef";
    std::string name = ".settle.";
    for (const unsigned char byte : bytes) {
        name += k_digits[byte >> 4];
        name += k_digits[byte & 0xf];
    }
    return name;
}
}

int VeStcNamedFile::SettleFolder() const
{
    // The system looks a name up that it has not seen in the folder under the
    // folder's lock, which a change of names holds until it is complete: a
    // fresh name, never there, waits for the changes under way. The name is
    // drawn at random, so that no other user can have put it there beforehand;
    // a name found there all the same is drawn again, and decides nothing.
    for (int draws = 0; draws < k_settleDraws; ++draws) {
        const std::string fresh = DrawName();
        if (fresh.empty()) return 0;
        struct stat status;
        if (fstatat(folder, fresh.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0) continue;
        return errno == ENOENT;
    }
    // A file system that finds every name looked up: no look there waits for anything.
    return 1;
}

int VeStcNamedFile::Locate(const std::string& path, int base)
{
    if (!Enter(path, base)) return 0;
    for (int followed = 0;; ++followed) {
        // The link itself, held while it is looked at: what is checked is what is read.
        int link = openat(folder, name.c_str(), O_PATH | k_openFlags);
        if (link < 0) {
            if (errno == ENOENT) return 1;
            Leave();
            return 0;
        }
        struct stat status;
        bool follow = fstat(link, &status) == 0;
        if (follow && !S_ISLNK(status.st_mode)) {
            locatedFile = link;
            return 1;
        }
        if (follow && followed == k_maxLinks) {
            errno = ELOOP;
            follow = false;
        }
        std::string target;
        follow = follow && MayFollow(status) && ReadLink(link, target);
        Close(link);
        // A relative target is taken from the link's own folder.
        const std::string prefix = follow && target[0] != '/' ? folderPath : "";
        if (!follow || !Enter(target, folder)) {
            Leave();
            return 0;
        }
        folderPath = prefix + folderPath;
    }
}

int VeStcNamedFile::OpenExisting(int flags, int options) const
{
    return Checked(openat(folder, name.c_str(), flags | O_NONBLOCK | k_openFlags), flags, options);
}

int VeStcNamedFile::Reopen(int held, int flags, int options) const
{
    // The entry in /proc is a link to the file itself, followed as such.
    const std::string entry = ProcPath(held);
    const int fd = open(entry.c_str(), (flags | O_NONBLOCK | k_openFlags) & ~O_NOFOLLOW);
    if (fd < 0 && errno == ENOENT) return OpenExisting(flags, options);
    // The file held may no longer stand at the name: it is written only once
    // it is seen there (MayWriteInPlace).
    return Checked(fd, flags, options, false);
}

int VeStcNamedFile::Checked(int fd, int flags, int options, bool atName) const
{
    if (fd < 0) return -1;
    struct stat status;
    if (fstat(fd, &status) != 0) {
        Close(fd);
        return -1;
    }
    const bool null = (options & VeStcNamedFile_k_nullDevice) != 0 && IsNullDevice(status);
    if (!S_ISREG(status.st_mode) && !null) {
        close(fd);
        errno = EINVAL;
        return -1;
    }
    if ((options & VeStcNamedFile_k_inPlace) != 0 && !MayWriteInPlace(fd, atName)) {
        Close(fd);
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

int VeStcNamedFile::LocateAndOpen(const std::string& path, int flags, int options, int base)
{
    for (int located = 0; located < k_maxLinks; ++located) {
        if (!Locate(path, base)) return -1;
        Close(locatedFile);
        const int fd = OpenExisting(flags, options);
        if (fd >= 0 || errno != ELOOP) return fd;
        // A link was put at the name after it was located: it is judged in turn.
    }
    errno = ELOOP;
    return -1;
}

int VeStcNamedFile::CreateUnfollowed(const std::string& path, int flags, mode_t mode, bool* taken)
{
    if (taken != nullptr) *taken = false;
    VeStcNamedFile file;
    if (!file.Enter(path)) return -1;
    const int fd = file.CreateNew(flags, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
    if (taken != nullptr) *taken = true;
    if (file.HoldsRefusedLink()) errno = EACCES;
    return fd;
}

std::string VeStcNamedFile::ProcPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

int VeStcNamedFile::StandsAt(int folder, const char* name, int fd)
{
    struct stat named, held;
    return fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && fstat(fd, &held) == 0 &&
           named.st_dev == held.st_dev && named.st_ino == held.st_ino;
}
