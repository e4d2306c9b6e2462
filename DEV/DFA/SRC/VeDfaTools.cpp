// @(#) VELMORAN VeDfaTools.cpp 1.1 08/10/24
#include "VeDfaTools.h"

#include "VeStcError.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

[[maybe_unused]] static const char* const VeDfaTools_sccsId = "@(#) VELMORAN VeDfaTools.cpp 1.1 08/10/24";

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

// "" or the directory part of a path, ending with '/'.
std::string DirectoryOf(const std::string& path) { return path.substr(0, path.rfind('/') + 1); }

// The start of a name, not cut inside a UTF-8 sequence.
std::string ShortName(const std::string& name)
{
    if (name.size() <= k_keptNameBytes) return name;
    std::string::size_type end = k_keptNameBytes;
    while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
    return name.substr(0, end);
}

// Gives the new file the owner, the group and the permission bits of the file
// it replaces (a new output: the permissions a created file gets). The owner
// first: changing it clears set-user-ID and set-group-ID bits.
void TakeOverAttributes(int fd, const std::string& path)
{
    struct stat status;
    if (stat(path.c_str(), &status) == 0) {
        // Kept only when the process may set them; the group alone may be allowed.
        const bool ownerKept = fchown(fd, status.st_uid, status.st_gid) == 0;
        if (!ownerKept && fchown(fd, static_cast<uid_t>(-1), status.st_gid) != 0) {
            // Neither: the new file keeps the process's own owner and group.
        }
        // The set-user-ID and set-group-ID bits grant the replaced file's owner
        // and group: never to another owner or group.
        fchmod(fd, status.st_mode & (ownerKept ? 07777 : 01777));
        return;
    }
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
}

// Creates "." + the start of the name of `path` + ".XXXXXX" in `directory`
// (ending with '/' or empty), lets `prepare` set the new file up, and registers
// it; "" (errno set) when any step fails.
template <class Prepare>
std::string CreateRegistered(const std::string& directory, const std::string& path, Prepare prepare)
{
    const std::string pattern = directory + "." + ShortName(path.substr(DirectoryOf(path).size())) + ".XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    const int fd = mkstemp(buffer.data());
    if (fd < 0) return "";
    const std::string temporary(buffer.data());
    prepare(fd);
    close(fd);
    if (!Register(temporary)) {
        const VeStcKeepErrno keep;
        unlink(temporary.c_str());
        return "";
    }
    return temporary;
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

// Copies the bytes of `source` into the existing file `destination`, which stays
// the same file. It is left as it was until both files are open and it is
// emptied; a failure after that leaves it cut. Its data reach the disk before
// the copy counts as done, so that a failing write shows here.
VeDfaTools_e_publication CopyInto(const std::string& source, const std::string& destination)
{
    std::vector<char> buffer(1 << 20);   // memory that runs out here leaves `destination` as it was
    const int in = open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return VeDfaTools_k_notPublished;
    const int out = open(destination.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (out < 0 || ftruncate(out, 0) != 0) {
        const VeStcKeepErrno keep;
        if (out >= 0) close(out);
        close(in);
        return VeDfaTools_k_notPublished;
    }
    bool copied = true;
    for (;;) {
        const ssize_t got = read(in, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0 || !WriteAll(out, buffer.data(), static_cast<std::size_t>(got))) {
            copied = got == 0;
            break;
        }
    }
    copied = copied && fsync(out) == 0;
    if (copied) {
        copied = close(out) == 0;
    } else {
        const VeStcKeepErrno keep;   // the copy's own failure, not that of the close after it
        close(out);
    }
    const VeStcKeepErrno keep;
    close(in);
    return copied ? VeDfaTools_k_published : VeDfaTools_k_publishedInPart;
}
}

std::string VeDfaTools_ResolveLinks(const std::string& path)
{
    std::string current = path;
    for (int followed = 0;; ++followed) {
        struct stat status;
        if (lstat(current.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return current;
        if (followed == k_maxLinks) break;
        std::vector<char> buffer(PATH_MAX);
        const ssize_t length = readlink(current.c_str(), buffer.data(), buffer.size());
        if (length <= 0 || static_cast<std::size_t>(length) >= buffer.size()) return current;
        const std::string target(buffer.data(), static_cast<std::size_t>(length));
        current = target[0] == '/' ? target : DirectoryOf(current) + target;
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

std::string VeDfaTools_CreateTemporaryFile(const std::string& path)
{
    struct stat status;
    if (stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
        errno = EISDIR;
        return "";
    }
    return CreateRegistered(DirectoryOf(path), path, [&](int fd) { TakeOverAttributes(fd, path); });
}

int VeDfaTools_MustStageElsewhere(const std::string& path, int creationErrno)
{
    struct stat status;
    if (creationErrno != EACCES && creationErrno != EPERM) return 0;
    return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) ? 1 : 0;
}

std::string VeDfaTools_CreatePrivateTemporaryFile(const std::string& path)
{
    const char* folder = std::getenv("TMPDIR");
    std::string directory = folder != nullptr && *folder != '\0' ? folder : "/tmp";
    if (directory.back() != '/') directory += '/';
    return CreateRegistered(directory, path, [](int) {});   // mkstemp's mode: 0600
}

VeDfaTools_e_publication VeDfaTools_PublishTemporaryFile(const std::string& temporaryPath, const std::string& path)
{
    const bool beside = DirectoryOf(temporaryPath) == DirectoryOf(path);
    if (beside && std::rename(temporaryPath.c_str(), path.c_str()) == 0) {
        Unregister(temporaryPath);
        return VeDfaTools_k_published;
    }
    const int renameErrno = errno;
    struct stat status;
    if (stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
        if (beside) errno = renameErrno;   // nothing to copy into: the rename's failure is the cause
        return VeDfaTools_k_notPublished;
    }
    const VeDfaTools_e_publication copied = CopyInto(temporaryPath, path);
    if (copied == VeDfaTools_k_published) VeDfaTools_RemoveTemporaryFile(temporaryPath);
    return copied;
}

void VeDfaTools_RemoveTemporaryFile(const std::string& temporaryPath)
{
    const VeStcKeepErrno keep;   // clean-up after a failure
    unlink(temporaryPath.c_str());
    Unregister(temporaryPath);
}
