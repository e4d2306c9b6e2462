// @(#) VELMORAN VeStcSignal.cpp 1.4 08/10/24
#include "VeStcSignal.h"

#include "VeStcError.h"
#include "VeStcTools.h"

#include <cerrno>
#include <sys/time.h>
#include <sys/wait.h>
#include <vector>

[[maybe_unused]] static const char* const VeStcSignal_sccsId = "@(#) VELMORAN VeStcSignal.cpp 1.4 08/10/24";

static const VeStcUnit k_unit(4, "VeStcSignal 1.4");

VeStcSignal::ChildExit VeStcSignal::_q_reactionFinFils = nullptr;

// How the guard makes signals safe.
//
// The end-of-application signals (SIGPIPE, SIGTERM) and SIGXFSZ arrive at any
// point, also inside memory allocation or file output, where composing an error
// record and raising an exception would corrupt the process. Their handler only
// notes the signal number; DeliverPending, called by the program at safe points,
// then calls the handler given to the guard. They are installed without
// SA_RESTART so that a blocking read returns at once (EINTR) and the program
// reaches its next safe point.
//
// The synchronous fault signals (SIGILL, SIGABRT, SIGFPE, SIGBUS, SIGSEGV,
// SIGSYS) cannot resume the faulting instruction, so the given handler is called
// directly from the signal handler, as best effort: it sends its record, and the
// exception it raises ends the process through the terminate handler (status 255).
// They are installed with SA_RESETHAND, so a second fault, in the handler itself,
// ends the process with the system's default action.
namespace
{
// The reference platform's highest signal number: the range the static operations accept.
const int k_lastSignal = 46;

volatile std::sig_atomic_t g_pending = 0;
VeStcSignal::Handler g_deferred[NSIG] = {};          // handler of a noted signal
VeStcSignal::NoArgHandler g_noArgHandlers[NSIG] = {};   // installed by SigPoserHandler
VeStcSignal::Proc g_procs[NSIG] = {};                   // installed by SigPoserProc

void NoteSignal(int signalNumber)
{
    if (g_pending == 0) g_pending = signalNumber;
}

void CallNoArgHandler(int signalNumber) { g_noArgHandlers[signalNumber](); }

void CallProc(int signalNumber) { g_procs[signalNumber](signalNumber); }

bool IsDeferred(int signalNumber)
{
    return signalNumber == SIGPIPE || signalNumber == SIGTERM || signalNumber == SIGXFSZ;
}

// A POSIX action with the given flags and no further signal blocked; the
// signal itself is held while its handler runs unless the flags say otherwise.
bool Install(int signalNumber, void (*handler)(int), int flags, struct sigaction* previous = nullptr)
{
    struct sigaction action = {};
    action.sa_handler = handler;
    action.sa_flags = flags;
    sigemptyset(&action.sa_mask);
    return sigaction(signalNumber, &action, previous) == 0;
}

// The given handler for a signal of the end-of-application or fault lists;
// the default action when none is given.
bool Arm(int signalNumber, VeStcSignal::Handler handler)
{
    if (handler == nullptr) return Install(signalNumber, SIG_DFL, 0);
    if (!IsDeferred(signalNumber)) return Install(signalNumber, handler, SA_RESETHAND);
    g_deferred[signalNumber] = handler;
    return Install(signalNumber, NoteSignal, 0);
}

void ArmAll(const std::vector<int>& signals, VeStcSignal::Handler handler, int failureLine)
{
    for (int signalNumber : signals)
        if (!Arm(signalNumber, handler)) k_unit.RaiseFailedCall(failureLine, 402);
}

// The ignored signals in the order they are set; the platform's real-time
// range is asked for when the list is built. Signals this platform lacks are
// left out, the rest keep their order.
std::vector<int> IgnoredSignals()
{
    std::vector<int> signals = {SIGQUIT, SIGTRAP, SIGALRM, SIGUSR1, SIGUSR2, SIGPWR, SIGWINCH, SIGURG,
                                SIGPOLL, SIGTSTP, SIGCONT, SIGTTIN, SIGTTOU, SIGVTALRM, SIGPROF, SIGINT, SIGXCPU};
#ifdef SIGWAITING
    signals.push_back(SIGWAITING);
#endif
#ifdef SIGLWP
    signals.push_back(SIGLWP);
#endif
    const int first = SIGRTMIN;
    const int last = SIGRTMAX;
    signals.insert(signals.end(), {first, first + 1, last, last - 1});
    return signals;
}

void CheckNumber(int signalNumber, int failureLine)
{
    if (signalNumber < 1 || signalNumber > k_lastSignal)
        k_unit.Raise(failureLine, 410, VeStcTools_ToString(signalNumber, "%d"));
}

// Blocks or unblocks the one signal; false when the mask could not be changed,
// also when the C library refuses the number for a set (then the mask would
// silently stay as it was).
bool ChangeOne(int how, int signalNumber)
{
    sigset_t set;
    sigemptyset(&set);
    if (sigaddset(&set, signalNumber) != 0) return false;
    return sigprocmask(how, &set, nullptr) == 0;
}

void ChangeMask(int how, int signalNumber, int failureLine)
{
    if (!ChangeOne(how, signalNumber)) k_unit.RaiseFailedCall(failureLine, 412);
}

// Holding and releasing SIGCHLD: the result is not looked at.
void SetChildHeld(int how) { ChangeOne(how, SIGCHLD); }

// Waits for a signal handler to run, with the current mask less the given signals.
void SuspendWithout(const std::vector<int>& allowed)
{
    sigset_t mask;
    sigprocmask(SIG_BLOCK, nullptr, &mask);
    for (int signalNumber : allowed) sigdelset(&mask, signalNumber);
    sigsuspend(&mask);
}

// The platform's handler value seen as a Proc (the void(void) pointer type
// converts to any function pointer type without a warning).
VeStcSignal::Proc AsProc(void (*function)())
{
    return reinterpret_cast<VeStcSignal::Proc>(function);
}
}

namespace
{
// The constructors' steps; a failing step skips the rest. Returns the bad flag.
int ArmGuard(int traceLine, VeStcSignal::Handler endHandler, VeStcSignal::Handler faultHandler,
             VeStcSignal::ChildExit childExit)
{
    const bool armed = k_unit.Guard(traceLine, 401, [&] {
        VeStcSignal::ArmerSignauxIgnores();
        VeStcSignal::ArmerSignauxFinAppli(endHandler);
        VeStcSignal::ArmerSignauxException(faultHandler);
        VeStcSignal::ArmerSignalFinFils(childExit);
    });
    return armed ? 0 : 1;
}
}

VeStcSignal::VeStcSignal(Handler handler) : bad(1) { bad = ArmGuard(231, handler, handler, nullptr); }

VeStcSignal::VeStcSignal(Handler endHandler, Handler faultHandler, ChildExit childExit) : bad(1)
{
    bad = ArmGuard(164, endHandler, faultHandler, childExit);
}

VeStcSignal::~VeStcSignal() {}

void VeStcSignal::ArmerSignauxIgnores()
{
    k_unit.Trace(370, 403, [] {
        for (int signalNumber : IgnoredSignals())
            if (!Install(signalNumber, SIG_IGN, 0)) k_unit.RaiseFailedCall(357, 402);
    });
}

void VeStcSignal::ArmerSignauxFinAppli(Handler handler)
{
    k_unit.Trace(462, 404, [&] { ArmAll({SIGPIPE, SIGTERM}, handler, 450); });
}

void VeStcSignal::ArmerSignauxException(Handler handler)
{
    k_unit.Trace(568, 405,
                 [&] { ArmAll({SIGILL, SIGABRT, SIGFPE, SIGBUS, SIGSEGV, SIGSYS, SIGXFSZ}, handler, 556); });
}

void VeStcSignal::ArmerSignalFinFils(ChildExit childExit)
{
    k_unit.Trace(642, 407, [&] {
        _q_reactionFinFils = childExit;
        // Unreliable semantics: the disposition returns to the default when a
        // delivery starts the reaper, which installs itself again.
        const bool set = childExit != nullptr ? Install(SIGCHLD, ReagirFinFils, SA_RESETHAND | SA_NODEFER)
                                              : Install(SIGCHLD, SIG_DFL, 0);
        if (!set) k_unit.RaiseFailedCall(630, 406);
    });
}

void VeStcSignal::ArmerSignal(int signalNumber, Handler handler)
{
    k_unit.Trace(702, 409, [&] {
        if (!Install(signalNumber, handler, 0)) k_unit.RaiseFailedCall(691, 408, VeStcTools_ToString(signalNumber, "%d"));
    });
}

void VeStcSignal::DeliverPending()
{
    const int signalNumber = g_pending;
    if (signalNumber == 0) return;
    g_pending = 0;
    const Handler handler = signalNumber < NSIG ? g_deferred[signalNumber] : nullptr;
    if (handler != nullptr) handler(signalNumber);
}

int VeStcSignal::HasPending() { return g_pending != 0 ? 1 : 0; }

void VeStcSignal::DeliverPendingThenHold()
{
    sigset_t endSignals, previous;
    sigemptyset(&endSignals);
    sigaddset(&endSignals, SIGPIPE);
    sigaddset(&endSignals, SIGTERM);
    if (sigprocmask(SIG_BLOCK, &endSignals, &previous) != 0) k_unit.RaiseFailedCall(__LINE__, 412);
    // Looked at once blocked: a signal arriving meanwhile is either noted already or held.
    if (!HasPending()) return;
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    DeliverPending();
}

void VeStcSignal::BloquerSignalFinFils() { SetChildHeld(SIG_BLOCK); }

void VeStcSignal::RelacherSignalFinFils() { SetChildHeld(SIG_UNBLOCK); }

void VeStcSignal::SigAttendre(int signalNumber)
{
    k_unit.Trace(845, 411, [&] {
        CheckNumber(signalNumber, 816);
        SuspendWithout({signalNumber});
    });
}

void VeStcSignal::SigAttendreSignal(int mask)
{
    // Bit k selects signal k + 1: only signals 1 to 32 can be allowed.
    std::vector<int> allowed;
    for (int bit = 0; bit < 32; ++bit)
        if ((static_cast<unsigned int>(mask) >> bit) & 1u) allowed.push_back(bit + 1);
    SuspendWithout(allowed);
}

void VeStcSignal::SigBloquer(int signalNumber)
{
    k_unit.Trace(984, 413, [&] {
        CheckNumber(signalNumber, 951);
        ChangeMask(SIG_BLOCK, signalNumber, 973);
    });
}

void SigDebloquer(int signalNumber)
{
    k_unit.Trace(1057, 414, [&] {
        CheckNumber(signalNumber, 1024);
        ChangeMask(SIG_UNBLOCK, signalNumber, 1046);
    });
}

void VeStcSignal::SigFixerMasque(VeStcSigMask* mask)
{
    k_unit.Trace(1105, 415, [&] {
        if (sigprocmask(SIG_SETMASK, mask, nullptr) != 0) k_unit.RaiseFailedCall(1094, 412);
    });
}

void VeStcSignal::SigLireMasque(VeStcSigMask* mask)
{
    k_unit.Trace(1153, 416, [&] {
        if (sigprocmask(SIG_BLOCK, nullptr, mask) != 0) k_unit.RaiseFailedCall(1142, 412);
    });
}

void VeStcSignal::SigPoserHandler(int signalNumber, NoArgHandler handler)
{
    k_unit.Trace(1223, 418, [&] {
        CheckNumber(signalNumber, 1195);
        // The handler takes no argument: a trampoline of the platform's handler type calls it.
        const NoArgHandler before = g_noArgHandlers[signalNumber];
        g_noArgHandlers[signalNumber] = handler;
        if (!Install(signalNumber, handler != nullptr ? CallNoArgHandler : SIG_DFL, 0)) {
            g_noArgHandlers[signalNumber] = before;
            k_unit.RaiseFailedCall(1212, 417);
        }
    });
}

VeStcSignal::Proc VeStcSignal::SigPoserProc(int signalNumber, Proc proc, int)
{
    return k_unit.Trace(1297, 419, [&] {
        CheckNumber(signalNumber, 1268);
        const Proc before = g_procs[signalNumber];
        g_procs[signalNumber] = proc;
        struct sigaction previous;
        if (!Install(signalNumber, proc != nullptr ? CallProc : SIG_DFL, 0, &previous)) {
            g_procs[signalNumber] = before;
            k_unit.RaiseFailedCall(1286, 417);
        }
        if (previous.sa_handler == CallProc) return before;
        if (previous.sa_handler == CallNoArgHandler)
            return AsProc(reinterpret_cast<void (*)()>(g_noArgHandlers[signalNumber]));
        return AsProc(reinterpret_cast<void (*)()>(previous.sa_handler));
    });
}

void VeStcSignal::SigSetITimer(long milliseconds)
{
    k_unit.Trace(1359, 421, [&] {
        struct itimerval timer = {};
        timer.it_interval.tv_sec = milliseconds / 1000;
        timer.it_interval.tv_usec = (milliseconds % 1000) * 1000;
        timer.it_value = timer.it_interval;
        if (setitimer(ITIMER_REAL, &timer, nullptr) != 0) k_unit.RaiseFailedCall(1348, 420);
    });
}

void VeStcSignal::ReagirFinFils(int)
{
    // Runs as the SIGCHLD handler, only when a child-exit callback was given
    // (never in a conversion, which starts no child process). The interrupted
    // code keeps its errno.
    const int interruptedErrno = errno;
    k_unit.Trace(1451, 423, [] {
        int status = -1;
        const pid_t child = wait(&status);
        // The child of a system() call is reaped by system() itself before its
        // SIGCHLD gets through: no child left to wait for is not a failure.
        if (child == -1 && errno != ECHILD) k_unit.RaiseFailedCall(1408, 422);
        if (child != -1 && _q_reactionFinFils != nullptr) {
            // Bits 8 to 15 of the status as a signed 8-bit value: exit code 255 is -1.
            const int byte = (status >> 8) & 0xFF;
            _q_reactionFinFils(child, byte > 127 ? byte - 256 : byte);
        }
        ArmerSignalFinFils(_q_reactionFinFils);
    });
    errno = interruptedErrno;
}
