// @(#) VELMORAN VeStcSignal.h 1.4 08/10/24
//
// Signal guard: sets the process's signal policy once at start-up (a fixed list
// of ignored signals, the end-of-application and fault signals to a handler,
// SIGCHLD to its default or to the child reaper), plus static operations for
// masks, waiting, handlers, an interval timer and the reaping of children.
#ifndef VESTCSIGNAL_H
#define VESTCSIGNAL_H

#include <csignal>

// A platform signal set.
typedef sigset_t VeStcSigMask;

class VeStcSignal
{
public:
    typedef void (*Handler)(int signalNumber);
    typedef void (*ChildExit)(long processId, int exitCode);
    typedef int (*NoArgHandler)();
    typedef int (*Proc)(int signalNumber);

    // The one handler serves both the end-of-application and the fault signals.
    explicit VeStcSignal(Handler handler);
    VeStcSignal(Handler endHandler, Handler faultHandler, ChildExit childExit);
    // The dispositions set stay in force.
    ~VeStcSignal();

    int IsBad() const { return bad; }

    static void ArmerSignauxIgnores();
    static void ArmerSignauxFinAppli(Handler handler);
    static void ArmerSignauxException(Handler handler);
    static void ArmerSignalFinFils(ChildExit childExit);
    static void ArmerSignal(int signalNumber, Handler handler);

    // Calls the handler of a noted end-of-application signal (SIGPIPE, SIGTERM)
    // or SIGXFSZ, if one arrived since the last call. The program calls it at
    // points where raising an error is safe.
    static void DeliverPending();
    // 1 while a noted signal waits for its safe point.
    static int HasPending();
    // The run's commit point: delivers a noted signal as DeliverPending does;
    // when none is noted, holds SIGPIPE and SIGTERM from now to the end of the
    // process (they then stay blocked and are never delivered), so that the run
    // ends as the success it has become.
    static void DeliverPendingThenHold();

    static void BloquerSignalFinFils();
    static void RelacherSignalFinFils();
    static void SigAttendre(int signalNumber);
    static void SigAttendreSignal(int mask);
    static void SigBloquer(int signalNumber);
    static void SigFixerMasque(VeStcSigMask* mask);
    static void SigLireMasque(VeStcSigMask* mask);
    static void SigPoserHandler(int signalNumber, NoArgHandler handler);
    // Returns the handler installed before.
    static Proc SigPoserProc(int signalNumber, Proc proc, int unused);
    static void SigSetITimer(long milliseconds);
    static void ReagirFinFils(int signalNumber);

    // The child-exit callback that ReagirFinFils calls; none at process start.
    static ChildExit _q_reactionFinFils;

private:
    VeStcSignal(const VeStcSignal&) = delete;
    VeStcSignal& operator=(const VeStcSignal&) = delete;

    int bad;
};

// Removes the signal from the process's signal mask (counterpart of SigBloquer).
void SigDebloquer(int signalNumber);

#endif
