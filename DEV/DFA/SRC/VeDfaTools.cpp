// @(#) VELMORAN VeDfaTools.cpp 1.2 08/10/24
#include "VeDfaTools.h"

#include "VeStcError.h"
#include "VeStcSignal.h"

#include <acl/libacl.h>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/acl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

[[maybe_unused]] static const char* const VeDfaTools_sccsId = "@(#) VELMORAN VeDfaTools.cpp 1.2 08/10/24";

namespace
{
// Bytes of the replaced file's name kept in a temporary name: short enough that
// "." + kept + ".XXXXXX" fits whatever name length the folder allows.
const std::string::size_type k_keptNameBytes = 32;
// Symbolic links followed at most, as the system does (SYMLOOP_MAX).
const int k_maxLinks = 40;

// Registered temporary files, "" marking a free slot. Fixed storage: the hangup
// handler reads it, so it needs no allocation and is changed only with SIGHUP
// blocked; it also outlives static destruction for the exit handler.
char g_registered[8][PATH_MAX];

extern "C" void RemoveRegisteredFiles()
{
    // Only unlink: this also runs in the hangup handler and on the terminate
    // handler's way out, in any state.
    for (const char* file : g_registered)
        if (file[0] != '\0') unlink(file);
}

// Installed with SA_RESETHAND: the raised signal, held until the handler
// returns, then ends the process with the default action.
extern "C" void RemoveAndHangUp(int signalNumber)
{
    RemoveRegisteredFiles();
    raise(signalNumber);
}

// SIGHUP removes the registered files first, when the process inherited its
// default action; an inherited ignore (nohup) or handler stays in force.
void TakeOverHangup()
{
    struct sigaction current;
    if (sigaction(SIGHUP, nullptr, &current) != 0) return;
    if ((current.sa_flags & SA_SIGINFO) != 0 || current.sa_handler != SIG_DFL) return;
    struct sigaction action = {};
    action.sa_handler = RemoveAndHangUp;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    sigaction(SIGHUP, &action, nullptr);
}

// Runs a change of the registered files with SIGHUP blocked, so that its
// handler never sees half an entry.
template <class Change>
bool WithHangupBlocked(Change change)
{
    sigset_t hangup, previous;
    sigemptyset(&hangup);
    sigaddset(&hangup, SIGHUP);
    sigprocmask(SIG_BLOCK, &hangup, &previous);
    const bool done = change();
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    return done;
}

// false (errno EMFILE) when every slot is taken.
bool Register(const std::string& file)
{
    static int handlersInstalled = 0;
    if (!handlersInstalled) {
        std::atexit(&RemoveRegisteredFiles);
        std::at_quick_exit(&RemoveRegisteredFiles);   // the terminate handler's way out
        TakeOverHangup();
        handlersInstalled = 1;
    }
    const bool registered = WithHangupBlocked([&] {
        for (char* slot : g_registered) {
            if (slot[0] != '\0') continue;
            std::memcpy(slot, file.c_str(), file.size() + 1);
            return true;
        }
        return false;
    });
    if (!registered) errno = EMFILE;
    return registered;
}

void Unregister(const std::string& file)
{
    WithHangupBlocked([&] {
        for (char* slot : g_registered)
            if (file == slot) slot[0] = '\0';
        return true;
    });
}

// The start of a name, not cut inside a UTF-8 sequence.
std::string ShortName(const std::string& name)
{
    if (name.size() <= k_keptNameBytes) return name;
    std::string::size_type end = k_keptNameBytes;
    while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
    return name.substr(0, end);
}

// Six letters or digits, from the system's random source (from the clock and
// the process id where it gives nothing: the exclusive creation still refuses a
// name taken, and a later try draws again).
std::string RandomLetters()
{
    static const char k_letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static unsigned long fallback = 0;
    unsigned char bytes[6];
    if (getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
        timespec now = {};
        clock_gettime(CLOCK_REALTIME, &now);
        fallback = fallback * 6364136223846793005UL + static_cast<unsigned long>(now.tv_nsec) + getpid();
        for (std::size_t i = 0; i < sizeof bytes; ++i) bytes[i] = static_cast<unsigned char>(fallback >> (8 * i));
    }
    std::string letters;
    for (const unsigned char byte : bytes) letters += k_letters[byte % (sizeof k_letters - 1)];
    return letters;
}

// The kernel's rule for links in sticky folders that anyone may write (such as
// /tmp), applied to the links the program follows itself, whatever the system's
// own setting: such a link is followed only when it belongs to the process's
// effective user or to the folder's owner, so that a link another user planted
// there cannot point the run at a file of that user's choosing.
bool MayFollow(const std::string& link, const struct stat& linkStatus)
{
    const std::string directory = VeDfaTools_DirectoryOf(link);
    struct stat folder;
    if (stat(directory.empty() ? "." : directory.c_str(), &folder) != 0) return false;
    if ((folder.st_mode & (S_ISVTX | S_IWOTH)) != (S_ISVTX | S_IWOTH)) return true;
    if (linkStatus.st_uid == geteuid() || linkStatus.st_uid == folder.st_uid) return true;
    errno = EACCES;
    return false;
}

bool SameFile(const struct stat& status, dev_t device, ino_t inode)
{
    return status.st_dev == device && status.st_ino == inode;
}

// Opens the temporary file again without following a link; -1 (errno EEXIST)
// when the file under its name is not the one created.
int OpenCreated(const std::string& temporaryPath, dev_t device, ino_t inode)
{
    const int fd = open(temporaryPath.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat status;
    if (fstat(fd, &status) == 0 && SameFile(status, device, inode)) return fd;
    close(fd);
    errno = EEXIST;
    return -1;
}

// Opens the existing output for writing, never through a link, and never
// blocking on a file that is not a regular one; -1 (errno set) otherwise.
int OpenOutput(const std::string& path)
{
    const int fd = open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat status;
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(fd);
        errno = EINVAL;
        return -1;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// Waits for the exclusive lock as long as another run holds it. SIGTERM or
// SIGPIPE interrupt the wait (their handler is installed without SA_RESTART):
// the noted signal then ends the run as an error, the descriptor closed (false
// when its handler lets the run go on: the descriptor is closed all the same).
// A file system without locks is written unlocked.
bool WaitForLock(int fd)
{
    for (;;) {
        if (VeStcSignal::HasPending()) {
            close(fd);
            VeStcSignal::DeliverPending();
            return false;
        }
        if (flock(fd, LOCK_EX) == 0 || errno != EINTR) return true;
    }
}

// Gives `fd` the access ACL of the replaced file, the minimal one included, so
// that it grants what the replaced file granted and nothing that the folder's
// default ACL added. Without ACL support the permission bits alone are copied.
void TakeOverAcl(int fd, const std::string& path, int outputFd)
{
    const acl_t acl = outputFd >= 0 ? acl_get_fd(outputFd) : acl_get_file(path.c_str(), ACL_TYPE_ACCESS);
    if (acl == nullptr) return;
    if (acl_set_fd(fd, acl) != 0) {
        // A file system without ACLs here: the permission bits follow.
    }
    acl_free(acl);
}

// The permission bits a created file gets.
mode_t CreationMode()
{
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// Holds SIGHUP from Hold() to the end of the object's life.
class HangupHold
{
public:
    HangupHold() : held(false) {}
    ~HangupHold()
    {
        if (held) sigprocmask(SIG_SETMASK, &previous, nullptr);
    }
    HangupHold(const HangupHold&) = delete;
    HangupHold& operator=(const HangupHold&) = delete;
    void Hold()
    {
        sigset_t hangup;
        sigemptyset(&hangup);
        sigaddset(&hangup, SIGHUP);
        held = sigprocmask(SIG_BLOCK, &hangup, &previous) == 0;
    }

private:
    sigset_t previous;
    bool held;
};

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

// Copies every byte of `in` to `out`; false (errno set) when a read or a write fails.
bool CopyBytes(int in, int out, std::vector<char>& buffer)
{
    for (;;) {
        const ssize_t got = read(in, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) continue;
        if (got == 0) return true;
        if (got < 0 || !WriteAll(out, buffer.data(), static_cast<std::size_t>(got))) return false;
    }
}

// Copies the bytes of the temporary file into the output `out`, which stays the
// same file. It is left as it was until both files are open and it is emptied;
// from then on SIGHUP waits in `hangup` for the copy's end, and a failure leaves
// it cut. The writes clear the set-ID bits of a process without the right to
// keep them: the owner puts them back. Its data reach the disk before the copy
// counts as done, so that a failing write shows here.
VeDfaTools_e_publication CopyInto(const std::string& source, dev_t device, ino_t inode, int out, HangupHold& hangup)
{
    std::vector<char> buffer(1 << 20);   // memory that runs out here leaves the output as it was
    const int in = OpenCreated(source, device, inode);
    struct stat replaced;
    if (in < 0 || fstat(out, &replaced) != 0) {
        const VeStcKeepErrno keep;
        if (in >= 0) close(in);
        return VeDfaTools_k_notPublished;
    }
    hangup.Hold();
    if (ftruncate(out, 0) != 0) {
        const VeStcKeepErrno keep;
        close(in);
        return VeDfaTools_k_notPublished;
    }
    bool copied = CopyBytes(in, out, buffer);
    if (copied && (replaced.st_mode & (S_ISUID | S_ISGID)) != 0 && replaced.st_uid == geteuid())
        copied = fchmod(out, replaced.st_mode & 07777) == 0;
    copied = copied && fsync(out) == 0;
    const VeStcKeepErrno keep;   // the copy's own failure, not that of the close after it
    close(in);
    return copied ? VeDfaTools_k_published : VeDfaTools_k_publishedInPart;
}
}

std::string VeDfaTools_DirectoryOf(const std::string& path) { return path.substr(0, path.rfind('/') + 1); }

std::string VeDfaTools_ResolveLinks(const std::string& path)
{
    std::string current = path;
    for (int followed = 0;; ++followed) {
        struct stat status;
        if (lstat(current.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return current;
        if (followed == k_maxLinks) break;
        if (!MayFollow(current, status)) return "";
        std::vector<char> buffer(PATH_MAX);
        const ssize_t length = readlink(current.c_str(), buffer.data(), buffer.size());
        if (length <= 0 || static_cast<std::size_t>(length) >= buffer.size()) return current;
        const std::string target(buffer.data(), static_cast<std::size_t>(length));
        current = target[0] == '/' ? target : VeDfaTools_DirectoryOf(current) + target;
    }
    errno = ELOOP;
    return "";
}

int VeDfaTools_MayWrite(const std::string& path)
{
    // Asked of the system with the process's effective identity, which weighs
    // every rule that decides a write (ACLs and read-only mounts included).
    if (faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0 || errno == ENOENT) return 1;
    return 0;
}

std::string VeDfaTools_TemporaryName(const std::string& directory, const std::string& path)
{
    return directory + "." + ShortName(path.substr(VeDfaTools_DirectoryOf(path).size())) + "." + RandomLetters();
}

std::string VeDfaTools_TemporaryFolder()
{
    const char* folder = std::getenv("TMPDIR");
    std::string directory = folder != nullptr && *folder != '\0' ? folder : "/tmp";
    if (directory.back() != '/') directory += '/';
    return directory;
}

int VeDfaTools_MustStageElsewhere(const std::string& path, int creationErrno)
{
    if (creationErrno != EACCES && creationErrno != EPERM && creationErrno != EROFS) return 0;
    const VeStcKeepErrno keep;   // the creation's own cause stays the record's
    struct stat status;
    return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) ? 1 : 0;
}

int VeDfaTools_RegisterTemporaryFile(const std::string& temporaryPath) { return Register(temporaryPath) ? 1 : 0; }

void VeDfaTools_UnregisterTemporaryFile(const std::string& temporaryPath)
{
    const VeStcKeepErrno keep;
    Unregister(temporaryPath);
}

void VeDfaTools_RemoveTemporaryFile(const std::string& temporaryPath)
{
    const VeStcKeepErrno keep;   // clean-up after a failure
    unlink(temporaryPath.c_str());
    Unregister(temporaryPath);
}

int VeDfaTools_LockOutput(const std::string& path)
{
    for (;;) {
        const int fd = OpenOutput(path);
        if (fd < 0) return -1;
        if (!WaitForLock(fd)) continue;
        struct stat locked, current;
        if (fstat(fd, &locked) == 0 && stat(path.c_str(), &current) == 0 &&
            SameFile(current, locked.st_dev, locked.st_ino))
            return fd;
        close(fd);   // replaced while this run waited: the file now at the path is the one to lock
    }
}

int VeDfaTools_HandOver(const std::string& temporaryPath, dev_t device, ino_t inode, const std::string& path,
                        int outputFd)
{
    const int fd = OpenCreated(temporaryPath, device, inode);
    if (fd < 0) return 0;
    struct stat replaced;
    if (outputFd >= 0 ? fstat(outputFd, &replaced) == 0 : stat(path.c_str(), &replaced) == 0) {
        // The owner first, the permission bits last: changing the owner clears
        // the set-ID bits. The group alone may be allowed.
        const bool ownerKept = fchown(fd, replaced.st_uid, replaced.st_gid) == 0;
        if (!ownerKept && fchown(fd, static_cast<uid_t>(-1), replaced.st_gid) != 0) {
            // Neither: the new file keeps the process's own owner and group.
        }
        TakeOverAcl(fd, path, outputFd);
        // The set-ID bits grant the replaced file's owner and group: never to another owner or group.
        fchmod(fd, replaced.st_mode & (ownerKept ? 07777 : 01777));
    } else {
        fchmod(fd, CreationMode());
    }
    close(fd);
    return 1;
}

VeDfaTools_e_publication VeDfaTools_PublishTemporaryFile(const std::string& temporaryPath, dev_t device, ino_t inode,
                                                         const std::string& path, int outputFd)
{
    const bool beside = VeDfaTools_DirectoryOf(temporaryPath) == VeDfaTools_DirectoryOf(path);
    if (beside && std::rename(temporaryPath.c_str(), path.c_str()) == 0) {
        Unregister(temporaryPath);
        if (outputFd >= 0) close(outputFd);
        return VeDfaTools_k_published;
    }
    const int renameErrno = errno;
    const int out = outputFd >= 0 ? outputFd : OpenOutput(path);
    if (out < 0) {
        // Nothing to copy into: the rename's failure is the cause.
        if (beside && (errno == ENOENT || errno == EINVAL)) errno = renameErrno;
        return VeDfaTools_k_notPublished;
    }
    HangupHold hangup;   // released once the temporary file is removed, or kept as the only whole copy
    const VeDfaTools_e_publication copied = CopyInto(temporaryPath, device, inode, out, hangup);
    {
        const VeStcKeepErrno keep;
        close(out);   // the lock ends with the copy, its bytes on disk
    }
    if (copied == VeDfaTools_k_published) VeDfaTools_RemoveTemporaryFile(temporaryPath);
    if (copied == VeDfaTools_k_publishedInPart) VeDfaTools_UnregisterTemporaryFile(temporaryPath);
    return copied;
}
