// @(#) VELMORAN VeDfaStagedFile.cpp 1.1 08/10/24
#include "VeDfaStagedFile.h"

#include "VeDfaTools.h"
#include "VeStcError.h"
#include "VeStcTools.h"

#include <acl/libacl.h>
#include <cerrno>
#include <fcntl.h>
#include <sys/acl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

[[maybe_unused]] static const char* const VeDfaStagedFile_sccsId = "@(#) VELMORAN VeDfaStagedFile.cpp 1.1 08/10/24";

namespace
{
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
}

VeDfaStagedFile::InFolder::InFolder(VeDfaStagedFile& staged) : file(staged), entered(staged.EnterFolder()) {}

VeDfaStagedFile::InFolder::~InFolder()
{
    if (entered) file.LeaveFolder();
}

VeDfaStagedFile::VeDfaStagedFile()
    : outputFd(-1), parent(-1), ownParent(0), folder(-1), file(-1), slot(-1), elsewhere(0), createdMode(0600),
      workingFolder(-1), throughProc(0), folderEntered(1)
{
}

VeDfaStagedFile::~VeDfaStagedFile()
{
    Discard();
    CloseAll();
}

VeDfaStagedFile_e_check VeDfaStagedFile::CheckOutput(const std::string& path)
{
    // Opened now, for the copy and for the attributes the new file takes over:
    // an output the process may not write is refused here, as creating it in
    // place would refuse it. The folder held here is the one the output is
    // made in.
    outputFd = output.LocateAndOpen(path, O_WRONLY);
    const int folderFound = output.Folder() >= 0;
    if (outputFd < 0 && !(errno == ENOENT && folderFound)) {
        // A path that ends with '/' names no file: a folder there is one at the output's name.
        const int folderAtName = !folderFound && errno == EISDIR;
        return folderAtName || HoldsNotRegular() ? VeDfaStagedFile_k_outputNotRegular : VeDfaStagedFile_k_outputRefused;
    }
    parent = output.Folder();
    parentPath = output.FolderPath();
    return VeDfaStagedFile_k_outputChecked;
}

int VeDfaStagedFile::HoldsNotRegular() const
{
    const VeStcKeepErrno keep;
    struct stat status;
    return output.Folder() >= 0 && fstatat(output.Folder(), output.Name().c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
           !S_ISREG(status.st_mode) && !S_ISLNK(status.st_mode);
}

int VeDfaStagedFile::IsOutput(const std::string& path) const
{
    struct stat held, named;
    return outputFd >= 0 && fstat(outputFd, &held) == 0 && stat(path.c_str(), &named) == 0 &&
           held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

int VeDfaStagedFile::MustStageElsewhere(int creationErrno) const
{
    // A private folder that could not be entered says nothing of the output's folder.
    if (outputFd < 0 || !folderEntered) return 0;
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

VeDfaStagedFile_e_folder VeDfaStagedFile::MakeFolder()
{
    folderName = VeDfaTools_TemporaryName(output.Name());
    if (parent < 0) {
        parent = open(parentPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (parent < 0) return VeDfaStagedFile_k_folderFailed;
    }
    // Registered first: a SIGHUP right after the folder is made finds it.
    slot = VeDfaTools_RegisterTemporaryFile(parent, folderName, output.Name());
    if (slot < 0) return VeDfaStagedFile_k_folderFailed;
    // Made with the owner's rights whatever the umask (0277 would leave a
    // folder the run cannot write); the umask is put back at once.
    const mode_t umaskBefore = umask(077);
    const int made = mkdirat(parent, folderName.c_str(), 0700);
    umask(umaskBefore);
    if (made != 0) {
        // EEXIST: another file's name, not to be removed.
        const VeStcKeepErrno keep;
        VeDfaTools_UnregisterTemporaryFile(slot);
        slot = -1;
        return errno == EEXIST ? VeDfaStagedFile_k_nameTaken : VeDfaStagedFile_k_folderFailed;
    }
    const VeDfaStagedFile_e_folder taken = TakeFolder();
    if (taken == VeDfaStagedFile_k_nameTaken) {
        // Someone put another folder, or a link, under the name meanwhile: the
        // run's own was moved away by them and stays where they put it.
        VeDfaTools_UnregisterTemporaryFile(slot);
        slot = -1;
        VeStcNamedFile::Close(folder);
    } else if (taken == VeDfaStagedFile_k_folderFailed) {
        RemoveFolder();
    }
    return taken;
}

VeDfaStagedFile_e_folder VeDfaStagedFile::TakeFolder()
{
    // Held by O_PATH, which asks for no right on the folder, and registered by
    // that descriptor: from now on its removal checks it is this one.
    folder = openat(parent, folderName.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0) {
        const bool replaced = errno == ENOTDIR || errno == ELOOP || errno == ENOENT;
        return replaced ? VeDfaStagedFile_k_nameTaken : VeDfaStagedFile_k_folderFailed;
    }
    struct stat status;
    if (fstat(folder, &status) != 0) return VeDfaStagedFile_k_folderFailed;
    if (!S_ISDIR(status.st_mode) || status.st_uid != geteuid()) return VeDfaStagedFile_k_nameTaken;
    VeDfaTools_SetTemporaryFolder(slot, folder);
    // Read through the held descriptor, never by the name again.
    int entries = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if ((status.st_mode & S_IRWXU) != S_IRWXU && !AddOwnerRights(status.st_mode, entries)) {
        VeStcNamedFile::Close(entries);
        return VeDfaStagedFile_k_folderFailed;
    }
    if (entries < 0) return VeDfaStagedFile_k_folderFailed;
    const VeStcNamedFile::e_ownFolder own = VeStcNamedFile::CheckOwnEmptyFolder(entries);
    if (own == VeStcNamedFile::k_ownEmptyFolder) return VeDfaStagedFile_k_folderMade;
    return own == VeStcNamedFile::k_otherFolder ? VeDfaStagedFile_k_nameTaken : VeDfaStagedFile_k_folderFailed;
}

int VeDfaStagedFile::AddOwnerRights(mode_t mode, int& entries) const
{
    // A default ACL of the output's folder may have taken some of the owner's
    // rights: only those are added back. A change of mode by a user outside
    // the folder's group clears its set-group-ID bit (the system's rule).
    const mode_t wanted = (mode & 07777) | S_IRWXU;
    if (entries >= 0) return fchmod(entries, wanted) == 0;
    // Without the right to open it, the folder is reached through its held
    // descriptor's entry in /proc, never by its name again.
    if (errno != EACCES) return 0;
    if (chmod(ProcPath().c_str(), wanted) != 0) {
        errno = EACCES;
        return 0;
    }
    entries = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return entries >= 0;
}

void VeDfaStagedFile::RemoveFolder()
{
    const VeStcKeepErrno keep;
    if (folder >= 0) {
        VeDfaTools_RemoveTemporaryFile(slot);   // only while it is the one held
    } else {
        // Made, never held: removed by its name only when it is an empty folder.
        unlinkat(parent, folderName.c_str(), AT_REMOVEDIR);
        VeDfaTools_UnregisterTemporaryFile(slot);
    }
    slot = -1;
    VeStcNamedFile::Close(folder);
}

int VeDfaStagedFile::EnterFolder()
{
    throughProc = 0;
    folderEntered = 0;
    workingFolder = open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (workingFolder < 0) {
        // A working folder that cannot be held (one the user may not search)
        // cannot be gone back to: /proc reaches the private folder instead,
        // where it is mounted.
        const int heldErrno = errno;
        struct stat status;
        throughProc = fstatat(AT_FDCWD, ProcPath().c_str(), &status, 0) == 0;
        errno = heldErrno;
        folderEntered = throughProc;
        return throughProc;
    }
    if (fchdir(folder) != 0) {
        VeStcNamedFile::Close(workingFolder);
        return 0;
    }
    folderEntered = 1;
    return 1;
}

void VeDfaStagedFile::LeaveFolder()
{
    if (workingFolder >= 0) {
        const VeStcKeepErrno keep;
        // The working folder held by EnterFolder was searchable then: going back cannot be refused.
        [[maybe_unused]] const int back = fchdir(workingFolder);
        VeStcNamedFile::Close(workingFolder);
    }
    throughProc = 0;
}

std::string VeDfaStagedFile::ProcPath() const { return "/proc/self/fd/" + std::to_string(folder); }

std::string VeDfaStagedFile::LibraryPath() const { return throughProc ? ProcPath() + "/" + output.Name() : output.Name(); }

std::string VeDfaStagedFile::TemporaryPath() const { return parentPath + folderName + "/" + output.Name(); }

int VeDfaStagedFile::TakeCreated()
{
    const char* const name = output.Name().c_str();
    struct stat status;
    if (fstatat(folder, name, &status, AT_SYMLINK_NOFOLLOW) != 0) return 0;
    createdMode = status.st_mode & 07777;
    // A new output is put in place as it was created, held by O_PATH: the
    // library creates the file with the umask's bits, which may not let its
    // owner read it (0200 at umask 0577).
    if (outputFd < 0) {
        file = openat(folder, name, O_PATH | O_NOFOLLOW | O_CLOEXEC);
        return file >= 0;
    }
    // The temporary file of a replaced output grants nothing to anyone until
    // it takes over that output's attributes: it may grant less than a file
    // created there would. It is read for a copy. Only the run may change the
    // names of its private folder: the name is safe here.
    if (fchmodat(folder, name, 0600, 0) != 0) return 0;
    file = openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    return file >= 0;
}

void VeDfaStagedFile::Discard()
{
    if (slot >= 0) VeDfaTools_RemoveTemporaryFile(slot);
    slot = -1;
    // The registry no longer refers to these descriptors (unregistered first).
    VeStcNamedFile::Close(file);
    VeStcNamedFile::Close(folder);
}

void VeDfaStagedFile::CloseAll()
{
    VeStcNamedFile::Close(file);
    VeStcNamedFile::Close(folder);
    VeStcNamedFile::Close(outputFd);
    if (ownParent) VeStcNamedFile::Close(parent);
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
    const VeStcKeepErrno keep;
    struct stat replaced;
    if (fstat(outputFd, &replaced) != 0) return;
    if (!output.MayWriteInPlace(outputFd)) {
        // Other hard links in a shared folder: another user may have linked a
        // file of theirs, or of root's, at the name. Nothing of it is handed
        // over: the new file is what a new output there would be.
        fchmod(file, createdMode);
        return;
    }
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
    // One bound for the whole wait, however often the file at the name is
    // replaced meanwhile.
    const double deadline = VeDfaTools_LockDeadline();
    for (;;) {
        if (!VeDfaTools_WaitForLock(outputFd, interruptible, deadline)) return 0;
        if (VeStcNamedFile::StandsAt(output.Folder(), output.Name().c_str(), outputFd))
            return output.MayWriteInPlace(outputFd);
        // Replaced while this run waited (a run that renamed its own file into
        // place): the file now at the name is the one to lock, within the same bound.
        const int now = output.OpenExisting(O_WRONLY, VeStcNamedFile_k_inPlace);
        if (now < 0) return 0;
        VeStcNamedFile::Close(outputFd);
        outputFd = now;
    }
}

VeDfaStagedFile_e_publication VeDfaStagedFile::Publish()
{
    if (!elsewhere) {
        if (renameat(folder, output.Name().c_str(), output.Folder(), output.Name().c_str()) == 0) {
            // The private folder stays registered until it is gone: a SIGHUP
            // now finds no file in it, and removes it all the same.
            VeDfaTools_RemoveTemporaryFile(slot);
            slot = -1;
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
    CloseAll();
    VeDfaTools_ReleaseHangup();
    return VeDfaStagedFile_k_published;
}

void VeDfaStagedFile::ReleaseHangup() { VeDfaTools_ReleaseHangup(); }
