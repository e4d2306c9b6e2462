// @(#) VELMORAN VeDfaStagedFile.cpp 1.1 08/10/24
#include "VeDfaStagedFile.h"

#include "VeDfaTools.h"
#include "VeStcError.h"
#include "VeStcReport.h"
#include "VeStcTools.h"

#include <acl/libacl.h>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/acl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

[[maybe_unused]] static const char* const VeDfaStagedFile_sccsId = "@(#) VELMORAN VeDfaStagedFile.cpp 1.1 08/10/24";

static const VeStcUnit k_unit(6, "VeDfaStagedFile 1.1");

namespace
{
// The working folder, held from start-up (see HoldWorkingFolder); -1 where it
// could not be held, with the cause in g_workingFolderErrno.
int g_workingFolder = -1;
int g_workingFolderErrno = 0;
int g_workingFolderTried = 0;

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

void VeDfaStagedFile::HoldWorkingFolder()
{
    if (g_workingFolderTried) return;
    g_workingFolderTried = 1;
    g_workingFolder = open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    g_workingFolderErrno = g_workingFolder < 0 ? errno : 0;
}

VeDfaStagedFile::VeDfaStagedFile()
    : outputFd(-1), parent(-1), ownParent(0), folder(-1), file(-1), slot(-1), elsewhere(0), createdMode(0600),
      route(k_routeUnchosen), folderEntered(1), modesKept(1)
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
    if (outputFd >= 0 && faccessat(outputFd, "", W_OK, AT_EACCESS | AT_EMPTY_PATH) != 0)
        return VeDfaStagedFile_k_outputRefused;
    parent = output.Folder();
    parentPath = output.FolderPath();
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
    // Someone put another folder, or a link, under the name meanwhile (the
    // run's own was moved away by them and stays where they put it), or the
    // folder could not be judged (the probe's name was taken): it is left.
    if (taken == VeDfaStagedFile_k_nameTaken) ForgetFolder();
    if (taken == VeDfaStagedFile_k_folderFailed) RemoveFolder();
    return taken;
}

VeDfaStagedFile_e_folder VeDfaStagedFile::TakeFolder()
{
    // Held by O_PATH, which asks for no right on the folder.
    folder = openat(parent, folderName.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0) {
        const bool replaced = errno == ENOTDIR || errno == ELOOP || errno == ENOENT;
        return replaced ? VeDfaStagedFile_k_nameTaken : VeDfaStagedFile_k_folderFailed;
    }
    struct stat status, probe;
    if (fstat(folder, &status) != 0) {
        ForgetFolder();   // not known to be the run's: never removed
        return VeDfaStagedFile_k_folderFailed;
    }
    // A folder that looks private is judged as one where the file system keeps
    // owners and modes: a probe there would show the same.
    const int looksPrivate = status.st_uid == geteuid() && (status.st_mode & 077) == 0;
    modesKept = looksPrivate;
    if (!looksPrivate) {
        const VeDfaStagedFile_e_folder judged = JudgeByProbe(status, probe);
        if (judged == VeDfaStagedFile_k_folderFailed) ForgetFolder();
        if (judged != VeDfaStagedFile_k_folderMade) return judged;
    }
    // Registered by its descriptor: from now on its removal checks it is this one.
    VeDfaTools_SetTemporaryFolder(slot, folder);
    // Read through the held descriptor, never by the name again.
    int entries = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if ((status.st_mode & S_IRWXU) != S_IRWXU && !AddOwnerRights(status.st_mode, entries)) {
        VeStcNamedFile::Close(entries);
        return VeDfaStagedFile_k_folderFailed;
    }
    if (entries < 0) return VeDfaStagedFile_k_folderFailed;
    const VeStcNamedFile::e_ownFolder own =
        VeStcNamedFile::CheckOwnEmptyFolder(entries, parent, looksPrivate ? nullptr : &probe);
    if (own == VeStcNamedFile::k_ownEmptyFolder) return VeDfaStagedFile_k_folderMade;
    return own == VeStcNamedFile::k_otherFolder ? VeDfaStagedFile_k_nameTaken : VeDfaStagedFile_k_folderFailed;
}

VeDfaStagedFile_e_folder VeDfaStagedFile::JudgeByProbe(const struct stat& status, struct stat& probe) const
{
    if (!VeDfaTools_Probe(parent, output.Name(), probe))
        return errno == EEXIST ? VeDfaStagedFile_k_nameTaken : VeDfaStagedFile_k_folderFailed;
    // Where the file system keeps owners and modes, the folder is another's.
    // Where it keeps none, no folder there can be private: the one the run
    // made shows the run's user or the owner the file system shows for all.
    if (VeStcNamedFile::KeepsOwners(probe)) return VeDfaStagedFile_k_nameTaken;
    return status.st_uid == geteuid() || status.st_uid == probe.st_uid ? VeDfaStagedFile_k_folderMade
                                                                       : VeDfaStagedFile_k_nameTaken;
}

int VeDfaStagedFile::AddOwnerRights(mode_t mode, int& entries) const
{
    // A default ACL of the output's folder may have taken some of the owner's
    // rights: only those are added back. A change of mode by a user outside
    // the folder's group clears its set-group-ID bit (the system's rule).
    const mode_t wanted = (mode & 07777) | S_IRWXU;
    if (entries >= 0) return ModeChanged(fchmod(entries, wanted));
    // Without the right to open it, the folder is reached through its held
    // descriptor's entry in /proc, never by its name again.
    if (errno != EACCES) return 0;
    if (!ModeChanged(chmod(ProcPath().c_str(), wanted))) {
        if (errno == ENOENT) errno = EACCES;   // no /proc: the folder's own refusal is the cause
        return 0;
    }
    entries = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return entries >= 0;
}

int VeDfaStagedFile::ModeChanged(int result) const
{
    // A file system that keeps no modes ignores a change, or refuses it: its
    // files grant what it shows whatever is asked.
    return result == 0 || (!modesKept && errno == EPERM);
}

void VeDfaStagedFile::ForgetFolder()
{
    VeDfaTools_UnregisterTemporaryFile(slot);
    slot = -1;
    VeStcNamedFile::Close(folder);
}

void VeDfaStagedFile::RemoveFolder()
{
    // Held: removed only while it is the one held. Made, never held: removed
    // by its name only when it is an empty folder.
    VeDfaTools_RemoveTemporaryFile(slot);
    slot = -1;
    VeStcNamedFile::Close(folder);
}

int VeDfaStagedFile::ChooseRoute()
{
    HoldWorkingFolder();   // held since start-up; held now, before any change, by a process that did not
    if (g_workingFolder >= 0) {
        route = k_routeWorkingFolder;
        return 1;
    }
    // A working folder that could not be held cannot be gone back to: the
    // library reaches the private folder through its held descriptor's entry
    // in /proc instead, where /proc is mounted, and the working folder stays.
    struct stat status;
    route = fstatat(AT_FDCWD, ProcPath().c_str(), &status, 0) == 0 ? k_routeProc : k_routeNone;
    if (route == k_routeProc) return 1;
    errno = g_workingFolderErrno;
    return 0;
}

int VeDfaStagedFile::EnterFolder()
{
    // The creation, an abort and a close of one file take one route: a file
    // created by its bare name inside the private folder is never removed or
    // closed by that name anywhere else.
    folderEntered = 0;
    if (route == k_routeUnchosen && !ChooseRoute()) return 0;
    if (route == k_routeNone) {
        errno = g_workingFolderErrno;
        return 0;
    }
    if (route == k_routeWorkingFolder && fchdir(folder) != 0) return 0;
    folderEntered = 1;
    return 1;
}

void VeDfaStagedFile::LeaveFolder()
{
    if (route != k_routeWorkingFolder || fchdir(g_workingFolder) == 0) return;
    // Still in the private folder, which is removed at the run's end: the names
    // the run opens relative to the working folder would be looked for there.
    // The run ends here, its record composed from what start-up opened.
    try {
        k_unit.SendFailedCall(__LINE__, 5235, TemporaryPath());
        VeStc_g_report.EndAsFailed();   // as the converter's handler would end it
    } catch (...) {
    }
    std::exit(255);
}

std::string VeDfaStagedFile::ProcPath() const { return VeStcNamedFile::ProcPath(folder); }

std::string VeDfaStagedFile::LibraryPath() const
{
    return route == k_routeProc ? ProcPath() + "/" + output.Name() : output.Name();
}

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
    if (!ModeChanged(fchmodat(folder, name, 0600, 0))) return 0;
    file = openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    return file >= 0;
}

void VeDfaStagedFile::Discard()
{
    // The file is closed before it is removed: a FUSE file system keeps a file
    // removed while open under another name in its folder until its close,
    // and the folder could not be removed.
    VeStcNamedFile::Close(file);
    if (slot >= 0) VeDfaTools_RemoveTemporaryFile(slot);
    slot = -1;
    // The registry no longer refers to the folder's descriptor (unregistered first).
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
    if (outputFd < 0) return 1;
    // The replaced output's ACL is read through a descriptor open for reading
    // (none is read through O_PATH). A lease's holder is waited for as a lock's
    // is; an output that cannot be read hands over its permission bits alone.
    if (!OpenOutput(1, O_RDONLY, 0, 1, VeDfaTools_LockDeadline()) && errno == EAGAIN) return 0;
    HandOver();
    return 1;
}

int VeDfaStagedFile::OpenOutput(int held, int flags, int options, int interruptible, double deadline)
{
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
        // those it was created with (the umask, or the folder's default ACL).
        // With an ACL, the group bits are its mask, which bounds every named entry.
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
    // folder's default ACL added; that of its permission bits when it could not
    // be opened for reading. Without ACL support the permission bits alone follow.
    acl_t acl = acl_get_fd(outputFd);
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
    // file checked first. One bound for the whole wait, for a lease's holder
    // and for the lock alike, however often the file at the name is replaced
    // meanwhile.
    const double deadline = VeDfaTools_LockDeadline();
    if (!OpenOutput(1, O_WRONLY, VeStcNamedFile_k_inPlace, interruptible, deadline)) return 0;
    for (;;) {
        if (!VeDfaTools_WaitForLock(outputFd, interruptible, deadline)) return 0;
        if (VeStcNamedFile::StandsAt(output.Folder(), output.Name().c_str(), outputFd))
            return output.MayWriteInPlace(outputFd);
        // Replaced while this run waited (a run that renamed its own file into
        // place): the file now at the name is the one to lock, within the same bound.
        if (!OpenOutput(0, O_WRONLY, VeStcNamedFile_k_inPlace, interruptible, deadline)) return 0;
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
