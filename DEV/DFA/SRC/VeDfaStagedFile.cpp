// @(#) VELMORAN VeDfaStagedFile.cpp 1.2 08/10/24
#include "VeDfaStagedFile.h"

#include "VeDfaTools.h"
#include "VeStcError.h"
#include "VeStcTools.h"

#include <acl/libacl.h>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/acl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

[[maybe_unused]] static const char* const VeDfaStagedFile_sccsId = "@(#) VELMORAN VeDfaStagedFile.cpp 1.2 08/10/24";

namespace
{
// The owner's read and write bits, which the library needs to open the file again through /proc.
const mode_t k_ownerReadWrite = S_IRUSR | S_IWUSR;

// Copies every byte of `in`, from its start, to `out`; false (errno set) when a read or a write fails.
bool CopyBytes(int in, int out, std::vector<char>& buffer)
{
    for (off_t offset = 0;;) {
        const ssize_t got = pread(in, buffer.data(), buffer.size(), offset);
        if (got < 0 && errno == EINTR) continue;
        if (got == 0) return true;
        if (got < 0 || !VeStcTools_WriteAll(out, buffer.data(), static_cast<std::size_t>(got))) return false;
        offset += got;
    }
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// 1 when `fd` holds the file of status `held`.
bool Holds(int fd, const struct stat& held)
{
    struct stat status;
    return fd >= 0 && fstat(fd, &status) == 0 && SameFile(status, held);
}

// A change of mode that the file system refuses or ignores (it grants what it
// shows whatever is asked) is no failure.
bool ModeChanged(int result) { return result == 0 || errno == EPERM || errno == ENOSYS || errno == EOPNOTSUPP; }

// 1 when no user but the process's and root may add, remove or rename names
// in the folder of that status: its owner is one of them, and it grants no
// one else writing (an ACL's entries show in its mask, the group bits), or
// it is sticky.
bool ClosedToOthers(const struct stat& folder)
{
    if (!S_ISDIR(folder.st_mode) || (folder.st_uid != geteuid() && folder.st_uid != 0)) return false;
    return (folder.st_mode & (S_IWGRP | S_IWOTH)) == 0 || (folder.st_mode & S_ISVTX) != 0;
}

// The umask of the process, read without changing it for longer than the read.
mode_t CurrentUmask()
{
    const mode_t mask = umask(077);
    umask(mask);
    return mask;
}
}

VeDfaStagedFile::VeDfaStagedFile()
    : outputFd(-1), parent(-1), ownParent(0), file(-1), library(-1), slot(-1), elsewhere(0), procUsable(0),
      createdMode(0600), modeRaised(0), modeBefore(0), deadline(0)
{
}

VeDfaStagedFile::~VeDfaStagedFile()
{
    Discard();
    CloseAll();
}

VeDfaStagedFile_e_check VeDfaStagedFile::CheckOutput(const std::string& path)
{
    // Nothing at the output's name is opened for reading or writing here: the
    // existing output is held by O_PATH, and the right to write it is asked of
    // the system for the process's effective identity (ACLs, read-only mounts
    // and immutable files weighed), so that an output the process may not
    // write is refused here, as creating it in place would refuse it. The
    // folder held here is the one the output is made in.
    if (!output.Locate(path)) {
        // A path that ends with '/' names no file: a folder there is one at the output's name.
        const int folderAtName = output.Folder() < 0 && errno == EISDIR;
        return folderAtName ? VeDfaStagedFile_k_outputNotRegular : VeDfaStagedFile_k_outputRefused;
    }
    outputFd = output.TakeLocated();
    if (HoldsNotRegular(path)) return VeDfaStagedFile_k_outputNotRegular;
    parent = output.Folder();
    parentPath = output.FolderPath();
    struct stat held, shown;
    procUsable = fstat(parent, &held) == 0 &&
                 stat(VeStcNamedFile::ProcPath(parent).c_str(), &shown) == 0 && SameFile(held, shown);
    if (outputFd >= 0 && !MayWriteOutput()) return VeDfaStagedFile_k_outputRefused;
    if (!procUsable && !FolderClosedToOthers()) return VeDfaStagedFile_k_outputNeedsProc;
    return VeDfaStagedFile_k_outputChecked;
}

int VeDfaStagedFile::HoldsNotRegular(const std::string& path) const
{
    struct stat status;
    if (outputFd >= 0) return fstat(outputFd, &status) == 0 && !S_ISREG(status.st_mode);
    // No file where the links lead, as the link rule reads them: a link of
    // /proc to a pipe or a socket (/dev/stdout) names none by its text, while
    // the system's own lookup reaches it.
    const VeStcKeepErrno keep;
    return stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode);
}

int VeDfaStagedFile::MayWriteOutput() const
{
    if (faccessat(outputFd, "", W_OK, AT_EACCESS | AT_EMPTY_PATH) == 0) return 1;
    // The C library asks this of a system call that kernels before 5.8 lack,
    // and that some container profiles refuse: the question is then asked of
    // the file held, through /proc, or of its name where /proc is missing.
    if (errno != ENOSYS && errno != EPERM && errno != EINVAL) return 0;
    // The C library sends even a plain faccessat to that call first: the
    // older system call is made directly.
    if (procUsable) return access(VeStcNamedFile::ProcPath(outputFd).c_str(), W_OK) == 0;
    return syscall(SYS_faccessat, output.Folder(), output.Name().c_str(), W_OK) == 0;
}

int VeDfaStagedFile::FolderClosedToOthers()
{
    // The folder's path, as the library will take it, is walked from the root
    // one folder at a time, following no link: each folder on it must be
    // closed to others, and the last one must be the folder held.
    std::string absolute = parentPath;
    if (absolute.empty() || absolute[0] != '/') {
        std::vector<char> working(PATH_MAX);
        if (getcwd(working.data(), working.size()) == nullptr) return 0;
        absolute = std::string(working.data()) + "/" + absolute;
    }
    int walked = open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
    struct stat status;
    bool closed = walked >= 0 && fstat(walked, &status) == 0 && ClosedToOthers(status);
    for (std::string::size_type start = 0; closed && start < absolute.size();) {
        std::string::size_type end = absolute.find('/', start);
        if (end == std::string::npos) end = absolute.size();
        const std::string component = absolute.substr(start, end - start);
        start = end + 1;
        if (component.empty() || component == ".") continue;
        const int next = openat(walked, component.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        VeStcNamedFile::Close(walked);
        walked = next;
        closed = walked >= 0 && fstat(walked, &status) == 0 && ClosedToOthers(status);
    }
    struct stat held;
    closed = closed && fstat(parent, &held) == 0 && SameFile(status, held);
    VeStcNamedFile::Close(walked);
    if (!closed) {
        errno = EACCES;
        return 0;
    }
    closedPath = absolute.back() == '/' ? absolute : absolute + "/";
    return 1;
}

int VeDfaStagedFile::IsOutput(const std::string& path) const
{
    struct stat held, named;
    return outputFd >= 0 && fstat(outputFd, &held) == 0 && stat(path.c_str(), &named) == 0 && SameFile(held, named);
}

int VeDfaStagedFile::MustStageElsewhere(int creationErrno) const
{
    if (outputFd < 0) return 0;
    return creationErrno == EACCES || creationErrno == EPERM || creationErrno == EROFS ? 1 : 0;
}

void VeDfaStagedFile::UseTemporaryFolder()
{
    if (ownParent) VeStcNamedFile::Close(parent);
    parent = -1;
    ownParent = 1;
    parentPath = VeDfaTools_TemporaryFolder();
    elsewhere = 1;
}

int VeDfaStagedFile::Create()
{
    if (parent < 0) {
        parent = open(parentPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (parent < 0) return 0;
        if (!procUsable && !FolderClosedToOthers()) return 0;
    }
    // A new output gets what a file created there gets; the file of a replaced
    // output grants nothing to others until the hand-over. A file without a
    // name is made as a new one would be, to learn what that is, and closed to
    // others before anything is written.
    if (procUsable) {
        file = openat(parent, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
        if (file < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return 0;
    }
    // Where files cannot be made without a name, or /proc is missing, the file
    // is made under a name.
    if (file < 0 && !CreateNamed(outputFd < 0 ? 0666 : 0600)) return 0;
    struct stat status;
    if (fstat(file, &status) != 0) {
        Discard();
        return 0;
    }
    createdMode = temporaryName.empty() ? status.st_mode & 0777 : 0666 & ~CurrentUmask();
    if (temporaryName.empty() && outputFd >= 0) {
        if (fchmod(file, 0600) == 0)
            status.st_mode = (status.st_mode & ~static_cast<mode_t>(07777)) | 0600;
        else if (!ModeChanged(-1)) {
            Discard();
            return 0;
        }
    }
    libraryPath = procUsable ? VeStcNamedFile::ProcPath(file) : closedPath + temporaryName;
    // The library opens the file again, which needs the owner's read and write
    // bits that an unusual umask takes away; the mode is given back after it.
    if ((status.st_mode & k_ownerReadWrite) != k_ownerReadWrite) {
        modeRaised = fchmod(file, (status.st_mode & 07777) | k_ownerReadWrite) == 0;
        modeBefore = status.st_mode & 07777;
        if (!modeRaised && !ModeChanged(-1)) {
            Discard();
            return 0;
        }
    }
    return 1;
}

int VeDfaStagedFile::CreateNamed(mode_t mode)
{
    // Another name is drawn while the name drawn is taken; the attempts are few
    // unless something fills the folder with such names on purpose.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = VeDfaTools_TemporaryName(output.Name());
        slot = VeDfaTools_RegisterStagedName(parent, name, [&] {
            file = openat(parent, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, mode);
            return file;
        });
        if (slot >= 0) {
            temporaryName = name;
            return 1;
        }
        VeStcNamedFile::Close(file);
        if (errno != EEXIST) return 0;
    }
    errno = EEXIST;
    return 0;
}

int VeDfaStagedFile::LinkFreshName(int registered)
{
    // A file made without a name can be linked once only: the name it takes
    // first stays its name until it is published or removed.
    const std::string path = VeStcNamedFile::ProcPath(file);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = VeDfaTools_TemporaryName(output.Name());
        const auto link = [&] { return linkat(AT_FDCWD, path.c_str(), parent, name.c_str(), AT_SYMLINK_FOLLOW) == 0 ? file : -1; };
        const int linked = registered ? VeDfaTools_RegisterStagedName(parent, name, link) : link();
        if (linked >= 0) {
            temporaryName = name;
            if (registered) slot = linked;
            return 1;
        }
        if (errno != EEXIST) return 0;
    }
    errno = EEXIST;
    return 0;
}

void VeDfaStagedFile::NoteLibraryFile()
{
    // The library opened the file as the lowest descriptor free, most often
    // the one after the run's own: the first one that holds the file, other
    // than the run's own, is the library's.
    struct stat held;
    if (fstat(file, &held) != 0) return;
    library = Holds(file + 1, held) ? file + 1 : -1;
    struct rlimit limit = {};
    if (library < 0 && getrlimit(RLIMIT_NOFILE, &limit) == 0)
        for (int fd = 0; library < 0 && static_cast<rlim_t>(fd) < std::min<rlim_t>(limit.rlim_cur, 65536); ++fd)
            if (fd != file && Holds(fd, held)) library = fd;
    VeDfaTools_SetLibraryDescriptor(slot, library);
}

void VeDfaStagedFile::LibraryClosed()
{
    library = -1;
    VeDfaTools_SetLibraryDescriptor(slot, -1);
}

void VeDfaStagedFile::Discard()
{
    // The library's descriptor is closed where it is still open (an abort that
    // failed, a library left in an unknown state), then the run's own, then
    // the name goes: a FUSE file system keeps a file removed while open under
    // another name in the folder.
    const VeStcKeepErrno keep;
    struct stat held;
    if (library >= 0 && fstat(file, &held) == 0 && Holds(library, held)) close(library);
    library = -1;
    if (slot >= 0) {
        VeDfaTools_RemoveStagedName(slot);
        file = -1;   // closed with its name
    }
    slot = -1;
    VeStcNamedFile::Close(file);
    temporaryName.clear();
}

void VeDfaStagedFile::CloseAll()
{
    VeStcNamedFile::Close(file);
    VeStcNamedFile::Close(outputFd);
    if (ownParent) VeStcNamedFile::Close(parent);
    parent = -1;
    ownParent = 0;
}

int VeDfaStagedFile::Prepare()
{
    if (elsewhere) return LockOutput(1);
    if (outputFd < 0) {
        RestoreMode();
        return 1;
    }
    HandOver();
    return 1;
}

void VeDfaStagedFile::RestoreMode()
{
    if (modeRaised) fchmod(file, modeBefore);
    modeRaised = 0;
}

int VeDfaStagedFile::OpenOutput(int held, int flags, int options, int interruptible)
{
    // One bound for the whole wait, for a lease's holder and for the lock
    // alike, however often the file at the name is replaced meanwhile.
    if (deadline == 0) deadline = VeDfaTools_LockDeadline();
    int opened = -1;
    const int done = VeDfaTools_TryUntil(interruptible, deadline, [&] {
        opened = held ? output.Reopen(outputFd, flags, options) : output.OpenExisting(flags, options);
        // EWOULDBLOCK: another process holds a lease on the file; this opening
        // started its break, and the next one succeeds once the holder lets go.
        return opened >= 0 ? 1 : errno == EWOULDBLOCK ? -1 : 0;
    });
    if (!done) return 0;
    VeStcNamedFile::Close(outputFd);
    outputFd = opened;
    return 1;
}

void VeDfaStagedFile::HandOver()
{
    const VeStcKeepErrno keep;
    struct stat replaced;
    if (fstat(outputFd, &replaced) != 0) return;
    if (!output.MayWriteInPlace(outputFd)) {
        // Other hard links in a shared folder: another user may have linked a
        // file of theirs, or of root's, at the name. Its owner and group are not
        // handed over, nor its set-ID bits, and the new file grants no more than
        // either file: the replaced one's ACL and permission bits, limited to
        // those a file created there gets (the umask, or the folder's default
        // ACL). With an ACL, the group bits are its mask, which bounds every
        // named entry.
        HandOverAcl(replaced);
        fchmod(file, replaced.st_mode & createdMode & 0777);
        return;
    }
    // The owner first, the permission bits last: changing the owner clears the
    // set-ID bits. The group alone may be allowed.
    const bool ownerKept = fchown(file, replaced.st_uid, replaced.st_gid) == 0;
    if (!ownerKept && fchown(file, static_cast<uid_t>(-1), replaced.st_gid) != 0) {
        // Neither: the new file keeps the process's own owner and group.
    }
    HandOverAcl(replaced);
    // The set-ID bits grant the replaced file's owner and group: never to another owner or group.
    fchmod(file, replaced.st_mode & (ownerKept ? 07777 : 01777));
}

void VeDfaStagedFile::HandOverAcl(const struct stat& replaced)
{
    // The access ACL of the replaced file, the minimal one included, so that the
    // new file grants what the replaced one granted and nothing that the
    // folder's default ACL added. It is read through the held file's entry in
    // /proc, which needs no right to read the file (an output its user may
    // write but not read keeps its ACL); without /proc, through an opening for
    // reading. That of its permission bits when it cannot be read. Without ACL
    // support the permission bits alone follow.
    acl_t acl = nullptr;
    if (procUsable) {
        acl = acl_get_file(VeStcNamedFile::ProcPath(outputFd).c_str(), ACL_TYPE_ACCESS);
    } else {
        int readable = output.Reopen(outputFd, O_RDONLY);
        if (readable >= 0) acl = acl_get_fd(readable);
        VeStcNamedFile::Close(readable);
    }
    if (acl == nullptr) acl = acl_from_mode(replaced.st_mode);
    if (acl == nullptr) return;
    if (acl_set_fd(file, acl) != 0) {
        // A file system without ACLs here.
    }
    acl_free(acl);
}

int VeDfaStagedFile::LockOutput(int interruptible)
{
    // The output is opened for writing here, for the copy, and no sooner: the
    // file checked first.
    if (!OpenOutput(1, O_WRONLY, VeStcNamedFile_k_inPlace, interruptible)) return 0;
    for (;;) {
        if (!VeDfaTools_WaitForLock(outputFd, interruptible, deadline)) return 0;
        if (VeStcNamedFile::StandsAt(output.Folder(), output.Name().c_str(), outputFd))
            return output.MayWriteInPlace(outputFd);
        // Replaced while this run waited (a run that renamed its own file into
        // place): the file now at the name is the one to lock, within the same bound.
        if (!OpenOutput(0, O_WRONLY, VeStcNamedFile_k_inPlace, interruptible)) return 0;
    }
}

VeDfaStagedFile_e_publication VeDfaStagedFile::Publish()
{
    if (elsewhere) return CopyIntoOutput();
    const char* const name = output.Name().c_str();
    // A new output without a name takes the output's name by a link. A file
    // that appeared there meanwhile is replaced as an existing output is, and
    // the new file stays the run's own.
    if (temporaryName.empty() && outputFd < 0) {
        if (linkat(AT_FDCWD, VeStcNamedFile::ProcPath(file).c_str(), output.Folder(), name, AT_SYMLINK_FOLLOW) == 0) {
            CloseAll();
            return VeDfaStagedFile_k_published;
        }
        if (errno != EEXIST) return VeDfaStagedFile_k_notPublished;
    }
    // A file without a name gets a fresh one for the rename, registered until
    // the rename takes it away.
    if (temporaryName.empty() && !LinkFreshName(1)) return VeDfaStagedFile_k_notPublished;
    if (renameat(parent, temporaryName.c_str(), output.Folder(), name) != 0) {
        // Refused (a sticky folder holding another user's output): the bytes
        // are copied into the output instead, when there is one. The lock is
        // waited for after the commit point, with the end-of-application
        // signals held: the bound is the wait's only end.
        if (outputFd < 0 || !LockOutput(0)) return VeDfaStagedFile_k_notPublished;
        return CopyIntoOutput();
    }
    VeDfaTools_UnregisterStagedName(slot);
    slot = -1;
    temporaryName.clear();
    // The name holds the file put there, unless another file was put there since.
    errno = 0;
    const int standing = VeStcNamedFile::StandsAt(output.Folder(), name, file);
    if (!standing && errno == 0) errno = EEXIST;
    CloseAll();
    return standing ? VeDfaStagedFile_k_published : VeDfaStagedFile_k_replaced;
}

// The output stays the same file. It is left as it was until it is emptied;
// from then on SIGHUP waits for the copy's end (and, when the copy fails, until
// ReleaseHangup), and a failure leaves it cut, or whole but not on the disk.
// The writes clear the set-ID bits of a process without the right to keep
// them: the owner puts them back. Its data reach the disk before the copy
// counts as done, so that a failing write shows here.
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
    const bool copied = CopyBytes(file, outputFd, buffer);
    const bool modeKept = copied && ((replaced.st_mode & (S_ISUID | S_ISGID)) == 0 || replaced.st_uid != geteuid() ||
                                     fchmod(outputFd, replaced.st_mode & 07777) == 0);
    const bool synced = modeKept && fsync(outputFd) == 0;
    if (!synced) {
        const VeStcKeepErrno keep;   // the copy's own failure, not that of the clean-up after it
        KeepWhole();
        CloseAll();   // the lock ends
        return copied ? VeDfaStagedFile_k_publishedUnsynced : VeDfaStagedFile_k_publishedInPart;
    }
    Discard();   // the lock ends with the copy, its bytes on disk
    CloseAll();
    VeDfaTools_ReleaseHangup();
    return VeDfaStagedFile_k_published;
}

void VeDfaStagedFile::KeepWhole()
{
    if (slot >= 0) {
        VeDfaTools_UnregisterStagedName(slot);
        slot = -1;
        return;
    }
    if (!LinkFreshName(0)) temporaryName.clear();
}

void VeDfaStagedFile::ReleaseHangup() { VeDfaTools_ReleaseHangup(); }
