// @(#) VELMORAN VeDfaTools.cpp 1.3 08/10/24
#include "VeDfaTools.h"

#include "VeStcError.h"
#include "VeStcNamedFile.h"
#include "VeStcSignal.h"
#include "VeStcTools.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

[[maybe_unused]] static const char* const VeDfaTools_sccsId = "@(#) VELMORAN VeDfaTools.cpp 1.3 08/10/24";

const int VeDfaTools_k_lockWaitSeconds = 60;

namespace
{
// Bytes of the replaced file's name kept in a temporary name: short enough that
// "." + kept + ".XXXXXX" fits whatever name length the folder allows.
const std::string::size_type k_keptNameBytes = 32;

// One registered name, "" marking a free slot. Fixed storage: the hangup
// handler reads it, so it needs no allocation and is changed only with SIGHUP
// blocked; it also outlives static destruction for the exit handler.
struct Registered
{
    int parent;              // the folder that holds the name
    int owned;               // the run's descriptor of the file, closed before the name goes
    int library;             // the library's descriptor of the file, -1 when it has none open
    dev_t device;            // the file the name was given to
    ino_t inode;
    char name[NAME_MAX + 1];
};
Registered g_registered[8];

bool IsSlotFile(int fd, const Registered& slot)
{
    struct stat status;
    return fd >= 0 && fstat(fd, &status) == 0 && status.st_dev == slot.device && status.st_ino == slot.inode;
}

// Only fstat, close, fstatat and unlinkat: this also runs in the hangup
// handler and on the terminate handler's way out, in any state. The library's
// descriptor is closed only while it still holds the file (a number the
// library closed may have been given to another file since).
void RemoveSlot(Registered& slot)
{
    if (IsSlotFile(slot.library, slot)) close(slot.library);
    close(slot.owned);
    struct stat named;
    if (fstatat(slot.parent, slot.name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == slot.device &&
        named.st_ino == slot.inode)
        unlinkat(slot.parent, slot.name, 0);
    slot.name[0] = '\0';
}

// Every signal that can be held waits while the names are removed: a second
// hangup, or a termination, that came midway would leave the rest.
extern "C" void RemoveRegisteredFiles()
{
    sigset_t all, previous;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &previous);
    for (Registered& slot : g_registered)
        if (slot.name[0] != '\0') RemoveSlot(slot);
    sigprocmask(SIG_SETMASK, &previous, nullptr);
}

// Installed with SA_RESETHAND and every signal held while it runs: the raised
// signal, held until the handler returns, then ends the process with the
// default action.
extern "C" void RemoveAndHangUp(int signalNumber)
{
    RemoveRegisteredFiles();
    raise(signalNumber);
}

// SIGHUP removes the registered names first, when the process inherited its
// default action; an inherited ignore (nohup) or handler stays in force.
void TakeOverHangup()
{
    struct sigaction current;
    if (sigaction(SIGHUP, nullptr, &current) != 0) return;
    if ((current.sa_flags & SA_SIGINFO) != 0 || current.sa_handler != SIG_DFL) return;
    struct sigaction action = {};
    action.sa_handler = RemoveAndHangUp;
    action.sa_flags = SA_RESETHAND;
    sigfillset(&action.sa_mask);
    sigaction(SIGHUP, &action, nullptr);
}
void InstallHandlers()
{
    static int installed = 0;
    if (installed) return;
    std::atexit(&RemoveRegisteredFiles);
    std::at_quick_exit(&RemoveRegisteredFiles);   // the terminate handler's way out
    TakeOverHangup();
    installed = 1;
}

// Runs a change of the registry with SIGHUP blocked, so that its handler never
// sees half an entry.
template <class Change>
void WithHangupBlocked(Change change)
{
    sigset_t hangup, previous;
    sigemptyset(&hangup);
    sigaddset(&hangup, SIGHUP);
    sigprocmask(SIG_BLOCK, &hangup, &previous);
    change();
    sigprocmask(SIG_SETMASK, &previous, nullptr);
}

bool ValidSlot(int slot) { return slot >= 0 && slot < static_cast<int>(sizeof g_registered / sizeof *g_registered); }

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
    if (!VeStcTools_RandomBytes(bytes, sizeof bytes)) {
        timespec now = {};
        clock_gettime(CLOCK_REALTIME, &now);
        fallback = fallback * 6364136223846793005UL + static_cast<unsigned long>(now.tv_nsec) + getpid();
        for (std::size_t i = 0; i < sizeof bytes; ++i) bytes[i] = static_cast<unsigned char>(fallback >> (8 * i));
    }
    std::string letters;
    for (const unsigned char byte : bytes) letters += k_letters[byte % (sizeof k_letters - 1)];
    return letters;
}

sigset_t g_beforeHangupHold;
bool g_hangupHeld = false;

double MonotonicSeconds()
{
    timespec now = {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}
}

std::string VeDfaTools_TemporaryName(const std::string& name) { return "." + ShortName(name) + "." + RandomLetters(); }

std::string VeDfaTools_TemporaryFolder()
{
    const char* folder = std::getenv("TMPDIR");
    std::string directory = folder != nullptr && *folder != '\0' ? folder : "/tmp";
    if (directory.back() != '/') directory += '/';
    return directory;
}

int VeDfaTools_RegisterStagedName(int parent, const std::string& name, const std::function<int()>& make)
{
    // A name that does not fit is refused before anything is made.
    if (name.empty() || name.size() >= sizeof g_registered[0].name) {
        errno = ENAMETOOLONG;
        return -1;
    }
    InstallHandlers();
    int taken = -1;
    WithHangupBlocked([&] {
        int slot = 0;
        while (ValidSlot(slot) && g_registered[slot].name[0] != '\0') ++slot;
        if (!ValidSlot(slot)) {
            errno = EMFILE;
            return;
        }
        const int fd = make();
        struct stat status;
        if (fd < 0 || fstat(fd, &status) != 0) return;
        Registered& entry = g_registered[slot];
        entry = Registered{parent, fd, -1, status.st_dev, status.st_ino, {}};
        std::memcpy(entry.name, name.c_str(), name.size() + 1);
        taken = slot;
    });
    return taken;
}

void VeDfaTools_SetLibraryDescriptor(int slot, int fd)
{
    if (!ValidSlot(slot)) return;
    WithHangupBlocked([&] { g_registered[slot].library = fd; });
}

void VeDfaTools_UnregisterStagedName(int slot)
{
    if (!ValidSlot(slot)) return;
    WithHangupBlocked([&] { g_registered[slot].name[0] = '\0'; });
}

void VeDfaTools_RemoveStagedName(int slot)
{
    if (!ValidSlot(slot)) return;
    const VeStcKeepErrno keep;   // clean-up after a failure
    WithHangupBlocked([&] {
        if (g_registered[slot].name[0] != '\0') RemoveSlot(g_registered[slot]);
    });
}

void VeDfaTools_HoldHangup()
{
    if (g_hangupHeld) return;
    sigset_t hangup;
    sigemptyset(&hangup);
    sigaddset(&hangup, SIGHUP);
    g_hangupHeld = sigprocmask(SIG_BLOCK, &hangup, &g_beforeHangupHold) == 0;
}

void VeDfaTools_ReleaseHangup()
{
    if (!g_hangupHeld) return;
    g_hangupHeld = false;
    sigprocmask(SIG_SETMASK, &g_beforeHangupHold, nullptr);
}

double VeDfaTools_LockDeadline() { return MonotonicSeconds() + VeDfaTools_k_lockWaitSeconds; }

int VeDfaTools_TryUntil(int interruptible, double deadline, const std::function<int()>& attempt)
{
    const timespec pause = {0, 10 * 1000 * 1000};
    for (;;) {
        if (interruptible && VeStcSignal::HasPending()) VeStcSignal::DeliverPending();
        const int tried = attempt();
        if (tried >= 0) return tried;
        if (MonotonicSeconds() >= deadline) {
            errno = EAGAIN;
            return 0;
        }
        nanosleep(&pause, nullptr);
    }
}

int VeDfaTools_WaitForLock(int fd, int interruptible, double deadline)
{
    // Tried again and again rather than waited for in the system: a reader's
    // shared lock, or a run that stopped while it held the lock, must not hold
    // this run for ever, and a noted signal is seen between tries.
    return VeDfaTools_TryUntil(interruptible, deadline, [fd] {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) return 1;
        return errno == EWOULDBLOCK || errno == EINTR ? -1 : 1;   // no locks here: written unlocked
    });
}
