// @(#) VELMORAN VeDfaStagedFile.cpp 1.0 08/10/24
#include "VeDfaStagedFile.h"

#include "VeDfaTools.h"
#include "VeStcError.h"

#include <acl/libacl.h>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/acl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

[[maybe_unused]] static const char* const VeDfaStagedFile_sccsId = "@(#) VELMORAN VeDfaStagedFile.cpp 1.0 08/10/24";

namespace
{
void CloseKeepingErrno(int& fd)
{
    if (fd < 0) return;
    const VeStcKeepErrno keep;
    close(fd);
    fd = -1;
}

// 1 when the folder open at `fd` is the one this run just made: its own, empty,
// granting nothing to its group or to others (the set-group-ID bit of a group
// folder, and an ACL whose mask grants nothing, are what such a folder gets).
bool IsOwnEmptyFolder(int fd)
{
    struct stat status;
    if (fstat(fd, &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != geteuid() ||
        (status.st_mode & 077) != 0)
        return false;
    const int entriesFd = dup(fd);
    DIR* entries = entriesFd >= 0 ? fdopendir(entriesFd) : nullptr;
    if (entries == nullptr) {
        if (entriesFd >= 0) close(entriesFd);
        return false;
    }
    int others = 0;
    while (const dirent* entry = readdir(entries)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") ++others;
    }
    closedir(entries);
    return others == 0;
}

// Writes every byte; false (errno set) when a write fails.
bool WriteAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = write(fd, data, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// Copies every byte of `in`, from its start, to `out`; false (errno set) when a read or a write fails.
bool CopyBytes(int in, int out, std::vector<char>& buffer)
{
    for (off_t offset = 0;;) {
        const ssize_t got = pread(in, buffer.data(), buffer.size(), offset);
        if (got < 0 && errno == EINTR) continue;
        if (got == 0) return true;
        if (got < 0 || !WriteAll(out, buffer.data(), static_cast<std::size_t>(got))) return false;
        offset += got;
    }
}
}

VeDfaStagedFile::VeDfaStagedFile()
    : outputFd(-1), parent(-1), ownParent(0), folder(-1), file(-1), slot(-1), elsewhere(0)
{
}

VeDfaStagedFile::~VeDfaStagedFile() { Discard(); }

int VeDfaStagedFile::CheckOutput(const std::string& path)
{
    // Opened now, for the copy and for the attributes the new file takes over:
    // an output the process may not write is refused here, as creating it in
    // place would refuse it.
    outputFd = output.LocateAndOpen(path, O_WRONLY);
    if (outputFd < 0 && errno != ENOENT) return 0;
    parent = output.Folder();
    parentPath = output.FolderPath();
    return 1;
}

int VeDfaStagedFile::MustStageElsewhere(int creationErrno) const
{
    return outputFd >= 0 && (creationErrno == EACCES || creationErrno == EPERM || creationErrno == EROFS) ? 1 : 0;
}

void VeDfaStagedFile::UseTemporaryFolder()
{
    if (ownParent) CloseKeepingErrno(parent);
    parent = -1;
    ownParent = 1;
    parentPath = VeDfaTools_TemporaryFolder();
    elsewhere = 1;
}

int VeDfaStagedFile::MakeFolder()
{
    folderName = VeDfaTools_TemporaryName(output.Name());
    if (parent < 0) {
        parent = open(parentPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (parent < 0) return 0;
    }
    // Registered first: a SIGHUP right after the folder is made finds it.
    slot = VeDfaTools_RegisterTemporaryFile(parent, folderName, output.Name());
    if (slot < 0) return 0;
    if (mkdirat(parent, folderName.c_str(), 0700) != 0) {
        // EEXIST: another file's name, not to be removed.
        const VeStcKeepErrno keep;
        VeDfaTools_UnregisterTemporaryFile(slot);
        slot = -1;
        return 0;
    }
    folder = openat(parent, folderName.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0 || !IsOwnEmptyFolder(folder)) {
        // Someone put another folder, or a link, under the name meanwhile: the
        // run's own was moved away by them and stays where they put it.
        VeDfaTools_UnregisterTemporaryFile(slot);
        slot = -1;
        CloseKeepingErrno(folder);
        errno = EEXIST;
        return 0;
    }
    VeDfaTools_SetTemporaryFolder(slot, folder);
    return 1;
}

std::string VeDfaStagedFile::LibraryPath() const
{
    return "/proc/self/fd/" + std::to_string(folder) + "/" + output.Name();
}

std::string VeDfaStagedFile::TemporaryPath() const { return parentPath + folderName + "/" + output.Name(); }

int VeDfaStagedFile::TakeCreated()
{
    file = openat(folder, output.Name().c_str(), O_RDONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (file < 0) return 0;
    // The temporary file of a replaced output grants nothing to anyone until
    // it takes over that output's attributes: it may grant less than a file
    // created there would.
    if (outputFd >= 0 && fchmod(file, 0600) != 0) return 0;
    return 1;
}

void VeDfaStagedFile::Discard()
{
    if (slot >= 0) VeDfaTools_RemoveTemporaryFile(slot);
    slot = -1;
    CloseAll();
}

void VeDfaStagedFile::CloseAll()
{
    // The registry no longer refers to these descriptors (unregistered first).
    CloseKeepingErrno(file);
    CloseKeepingErrno(folder);
    CloseKeepingErrno(outputFd);
    if (ownParent) CloseKeepingErrno(parent);
    parent = -1;
    ownParent = 0;
}

int VeDfaStagedFile::Prepare()
{
    if (elsewhere) return LockOutput(1);
    if (outputFd >= 0) HandOver();
    return 1;
}

void VeDfaStagedFile::HandOver()
{
    struct stat replaced;
    if (fstat(outputFd, &replaced) != 0) return;
    // The owner first, the permission bits last: changing the owner clears the
    // set-ID bits. The group alone may be allowed.
    const bool ownerKept = fchown(file, replaced.st_uid, replaced.st_gid) == 0;
    if (!ownerKept && fchown(file, static_cast<uid_t>(-1), replaced.st_gid) != 0) {
        // Neither: the new file keeps the process's own owner and group.
    }
    // The access ACL of the replaced file, the minimal one included, so that the
    // new file grants what the replaced one granted and nothing that the
    // folder's default ACL added. Without ACL support the permission bits alone
    // follow.
    const acl_t acl = acl_get_fd(outputFd);
    if (acl != nullptr) {
        if (acl_set_fd(file, acl) != 0) {
            // A file system without ACLs here.
        }
        acl_free(acl);
    }
    // The set-ID bits grant the replaced file's owner and group: never to another owner or group.
    fchmod(file, replaced.st_mode & (ownerKept ? 07777 : 01777));
}

int VeDfaStagedFile::LockOutput(int interruptible)
{
    for (;;) {
        if (!VeDfaTools_WaitForLock(outputFd, interruptible)) return 0;
        if (VeDfaTools_StandsAt(output.Folder(), output.Name().c_str(), outputFd)) return 1;
        // Replaced while this run waited (a run that renamed its own file into
        // place): the file now at the name is the one to lock.
        const int now = output.OpenExisting(O_WRONLY);
        if (now < 0) return 0;
        CloseKeepingErrno(outputFd);
        outputFd = now;
    }
}

VeDfaStagedFile_e_publication VeDfaStagedFile::Publish()
{
    if (!elsewhere) {
        if (renameat(folder, output.Name().c_str(), output.Folder(), output.Name().c_str()) == 0) {
            VeDfaTools_UnregisterTemporaryFile(slot);
            slot = -1;
            VeDfaTools_RemoveTemporaryFolder(parent, folderName, folder);
            CloseAll();
            return VeDfaStagedFile_k_published;
        }
        // Refused (a sticky folder holding another user's output): the bytes
        // are copied into the output instead, when there is one. The lock is
        // waited for after the commit point, with the end-of-application
        // signals held: the bound is the wait's only end.
        if (outputFd < 0 || !LockOutput(0)) return VeDfaStagedFile_k_notPublished;
    }
    return CopyIntoOutput();
}

// The output stays the same file. It is left as it was until it is emptied;
// from then on SIGHUP waits for the copy's end (and, when the copy fails, until
// ReleaseHangup), and a failure leaves it cut. The writes clear the set-ID bits
// of a process without the right to keep them: the owner puts them back. Its
// data reach the disk before the copy counts as done, so that a failing write
// shows here.
VeDfaStagedFile_e_publication VeDfaStagedFile::CopyIntoOutput()
{
    std::vector<char> buffer(1 << 20);   // memory that runs out here leaves the output as it was
    struct stat replaced;
    if (fstat(outputFd, &replaced) != 0) return VeDfaStagedFile_k_notPublished;
    VeDfaTools_HoldHangup();
    if (ftruncate(outputFd, 0) != 0) {
        const VeStcKeepErrno keep;
        VeDfaTools_ReleaseHangup();
        return VeDfaStagedFile_k_notPublished;
    }
    bool copied = CopyBytes(file, outputFd, buffer);
    if (copied && (replaced.st_mode & (S_ISUID | S_ISGID)) != 0 && replaced.st_uid == geteuid())
        copied = fchmod(outputFd, replaced.st_mode & 07777) == 0;
    copied = copied && fsync(outputFd) == 0;
    if (!copied) {
        const VeStcKeepErrno keep;   // the copy's own failure, not that of the clean-up after it
        VeDfaTools_UnregisterTemporaryFile(slot);
        slot = -1;
        CloseAll();   // the lock ends; the kept file stays in its private folder
        return VeDfaStagedFile_k_publishedInPart;
    }
    Discard();   // the lock ends with the copy, its bytes on disk
    VeDfaTools_ReleaseHangup();
    return VeDfaStagedFile_k_published;
}

void VeDfaStagedFile::ReleaseHangup() { VeDfaTools_ReleaseHangup(); }
