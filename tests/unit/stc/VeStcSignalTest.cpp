/*
 * Tests the signal guard VeStcSignal and its static mask, handler and timer operations. Building a
 * guard sets the process's dispositions: end signals are noted by an internal handler and handed
 * to the program's handler only at DeliverPending or DeliverPendingThenHold, while faults reach
 * the handler at once. Tests that change dispositions run as death tests, so each child keeps its
 * own verdict in ChildChecks and returns it as its exit code. Refused calls write records on
 * standard error; the tests capture that text and compare it, as a trail of "number at location:
 * text" lines, with the expected trail.
 */
#include "VeStcError.h"
#include "VeStcFile.h"
#include "VeStcSignal.h"
#include "VeStcTools.h"
#include "VeTestChild.h"
#include "VeTestSupport.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

// Tests that change the process's dispositions run in a child process (death
// tests): the child names each failed check on standard error and exits 1.
namespace
{
// The exit code is all the parent learns from a death-test child, so a failed check sets it to 1
// and names itself on standard error, where the failure output shows it.
class ChildChecks
{
public:
    // A failed check does not stop the child: every later check still runs, and each failure is
    // listed.
    void Expect(bool held, const std::string& what)
    {
        if (held) return;
        std::fprintf(stderr, "check failed: %s\n", what.c_str());
        failures_ = 1;
    }
    // std::_Exit runs no atexit handlers or static destructors and flushes no stdio buffers, so
    // standard error is flushed by hand first.
    [[noreturn]] void End() const
    {
        std::fflush(stderr);
        std::_Exit(failures_);
    }

private:
    int failures_ = 0;
};

// Written by handlers and read by the test body, hence volatile std::sig_atomic_t.
volatile std::sig_atomic_t g_endCalls = 0;
volatile std::sig_atomic_t g_endSignal = 0;
volatile std::sig_atomic_t g_faultSignal = 0;

void EndHandler(int signalNumber)
{
    // Counting the calls lets the tests tell one delivery from two.
    ++g_endCalls;
    g_endSignal = signalNumber;
}

void FaultHandler(int signalNumber) { g_faultSignal = signalNumber; }

// Its address marks a disposition the test set itself, to show that the guard leaves it alone.
void MarkerHandler(int) {}

// As the program's own handler: a record with the signal number, then an error.
void RaisingHandler(int signalNumber)
{
    // The unit is built once, on the first call.
    static const VeStcUnit unit(1, "VeStcSignalTest 1.1");
    // The error carries the signal number as text, and the record it writes is the standard error
    // that the blocking-read test expects.
    unit.Raise(66, 15800, VeStcTools_ToString(signalNumber, "%d"));
}

struct sigaction Disposition(int signalNumber)
{
    struct sigaction action;
    // A null new action only reads the current disposition.
    sigaction(signalNumber, nullptr, &action);
    return action;
}

std::string Name(int signalNumber) { return "signal " + std::to_string(signalNumber); }

using Trail = std::vector<std::string>;

// Whole trails compare as one vector, so a mismatch shows every record side by side.
Trail RecordTrail(const std::vector<VeTestRecord>& records)
{
    Trail trail;
    for (const VeTestRecord& r : records)
        trail.push_back(std::to_string(r.number) + " at " + r.location + ": " + r.textAndDetail);
    return trail;
}

Trail RecordTrail(const std::string& text) { return RecordTrail(VeTestParseRecords(text)); }
}

// The test first sets SIGCHLD to ignored and gives SIGHUP a handler of its own: the guard must set
// SIGCHLD back to the default and leave SIGHUP and SIGRTMIN + 2 as they were.
TEST(VeStcSignalDeathTest, GuardSetsTheDispositions)
{
    EXPECT_EXIT(
        {
            ChildChecks checks;
            signal(SIGCHLD, SIG_IGN);
            signal(SIGHUP, MarkerHandler);
            VeStcSignal guard(EndHandler);
            checks.Expect(guard.IsBad() == 0, "guard is good");
            for (int s : {SIGINT, SIGQUIT, SIGTRAP, SIGALRM, SIGUSR1, SIGUSR2, SIGPWR, SIGWINCH, SIGURG, SIGPOLL,
                          SIGTSTP, SIGCONT, SIGTTIN, SIGTTOU, SIGVTALRM, SIGPROF, SIGXCPU, SIGRTMIN, SIGRTMIN + 1,
                          SIGRTMAX, SIGRTMAX - 1})
                checks.Expect(Disposition(s).sa_handler == SIG_IGN, Name(s) + " ignored");
            checks.Expect(Disposition(SIGCHLD).sa_handler == SIG_DFL, "SIGCHLD default");
            checks.Expect(Disposition(SIGHUP).sa_handler == MarkerHandler, "SIGHUP untouched");
            checks.Expect(Disposition(SIGRTMIN + 2).sa_handler == SIG_DFL, "SIGRTMIN + 2 untouched");
            for (int s : {SIGPIPE, SIGTERM, SIGXFSZ}) {
                const struct sigaction a = Disposition(s);
                checks.Expect(a.sa_handler != SIG_DFL && a.sa_handler != SIG_IGN, Name(s) + " caught");
                // Without SA_RESTART a blocking call fails with EINTR, so the program gets back to
                // a point where DeliverPending runs.
                checks.Expect((a.sa_flags & SA_RESTART) == 0, Name(s) + " interrupts blocking calls");
            }
            for (int s : {SIGILL, SIGABRT, SIGFPE, SIGBUS, SIGSEGV, SIGSYS}) {
                const struct sigaction a = Disposition(s);
                checks.Expect(a.sa_handler == EndHandler, Name(s) + " to the handler");
                // SA_RESETHAND sets the default action on entry to the handler, so a second fault
                // ends the process instead of looping.
                checks.Expect((a.sa_flags & SA_RESETHAND) != 0, Name(s) + " handled once");
            }
            checks.End();
        },
        ::testing::ExitedWithCode(0), "");
}

// SIGINT is ignored and never counted. SIGTERM is only noted, and DeliverPending hands it over
// once: a second call finds nothing.
TEST(VeStcSignalDeathTest, EndSignalReachesTheHandlerAtTheNextSafePoint)
{
    EXPECT_EXIT(
        {
            ChildChecks checks;
            VeStcSignal guard(EndHandler);
            raise(SIGINT);   // ignored
            raise(SIGTERM);
            checks.Expect(g_endCalls == 0, "not called inside the signal handler");
            VeStcSignal::DeliverPending();
            checks.Expect(g_endCalls == 1 && g_endSignal == SIGTERM, "called with SIGTERM");
            VeStcSignal::DeliverPending();
            checks.Expect(g_endCalls == 1, "delivered once");
            raise(SIGPIPE);
            VeStcSignal::DeliverPending();
            checks.Expect(g_endCalls == 2 && g_endSignal == SIGPIPE, "called with SIGPIPE");
            checks.End();
        },
        ::testing::ExitedWithCode(0), "");
}

// With a noted signal, DeliverPendingThenHold delivers it and blocks nothing. Without one, it
// blocks SIGTERM and SIGPIPE, so later raises stay pending in the kernel and HasPending gives 0.
TEST(VeStcSignalDeathTest, CommitPointDeliversANotedSignalElseHoldsTheEndSignals)
{
    EXPECT_EXIT(
        {
            ChildChecks checks;
            VeStcSignal guard(EndHandler);
            raise(SIGTERM);
            VeStcSignal::DeliverPendingThenHold();
            checks.Expect(g_endCalls == 1 && g_endSignal == SIGTERM, "noted signal delivered");
            sigset_t mask;
            sigprocmask(SIG_BLOCK, nullptr, &mask);
            checks.Expect(!sigismember(&mask, SIGTERM) && !sigismember(&mask, SIGPIPE), "nothing held");
            VeStcSignal::DeliverPendingThenHold();
            raise(SIGTERM);
            raise(SIGPIPE);
            VeStcSignal::DeliverPending();
            checks.Expect(g_endCalls == 1 && VeStcSignal::HasPending() == 0, "later signals not noted");
            sigpending(&mask);
            checks.Expect(sigismember(&mask, SIGTERM) && sigismember(&mask, SIGPIPE), "later signals held");
            checks.End();
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(VeStcSignalDeathTest, TerminationInterruptsABlockingReadAndBecomesAnError)
{
    EXPECT_EXIT(
        {
            ChildChecks checks;
            VeStcSignal guard(RaisingHandler);
            int fds[2];
            checks.Expect(pipe(fds) == 0, "pipe");
            const pid_t parent = getpid();
            if (fork() == 0) {
                // The death test reads its pipes to their end: keep only the fallback pipe.
                for (int fd = 0; fd < 1024; ++fd)
                    if (fd != fds[1]) close(fd);
                // The grandchild waits until the parent is blocked in the read, so SIGTERM
                // interrupts the read rather than coming before it.
                VeTestWaitUntilBlockedIn(parent, "pipe_read");
                kill(parent, SIGTERM);
                // If the read were restarted, this byte would end it with n == 1 and the check
                // would fail rather than hang.
                sleep(3);   // a read that is restarted ends here instead of hanging
                (void)!write(fds[1], "x", 1);
                // std::_Exit keeps the grandchild from running the death-test child's exit paths.
                std::_Exit(0);
            }
            char c;
            const ssize_t n = read(fds[0], &c, 1);
            checks.Expect(n == -1 && errno == EINTR, "read interrupted");
            bool raised = false;
            try {
                // RaisingHandler runs here, outside the signal handler, so its exception can reach
                // the test.
                VeStcSignal::DeliverPending();
            } catch (VeStc_e_Error&) {
                raised = true;
            }
            checks.Expect(raised, "error raised at the safe point");
            checks.End();
        },
        ::testing::ExitedWithCode(0), "VeStcSignalTest 1.1 66\n00115800 15\n");
}

// The handler writes one line and faults again. SA_RESETHAND has already restored the default
// action, so the process dies by SIGSEGV and standard error holds the handler's line only once.
TEST(VeStcSignalDeathTest, FaultCallsTheHandlerAtOnceAndOnlyOnce)
{
    // The handler itself faults again: the default action then ends the process.
    EXPECT_EXIT(
        {
            VeStcSignal guard([](int s) {
                std::fprintf(stderr, "fault handler %d\n", s);
                raise(SIGSEGV);
            });
            raise(SIGSEGV);
            std::_Exit(0);
        },
        ::testing::KilledBySignal(SIGSEGV), "fault handler 11\n");
}

TEST(VeStcSignalDeathTest, ThreeHandlersAndTheChildReaper)
{
    // Static locals can be used in a lambda with no captures, which the guard's function-pointer
    // parameter needs.
    static volatile std::sig_atomic_t reaped = 0;
    static volatile std::sig_atomic_t lastCode = 0;
    static volatile std::sig_atomic_t lastChild = 0;
    EXPECT_EXIT(
        {
            ChildChecks checks;
            VeStcSignal guard(EndHandler, FaultHandler, [](long child, int code) {
                ++reaped;
                lastChild = static_cast<std::sig_atomic_t>(child);
                lastCode = code;
            });
            checks.Expect(guard.IsBad() == 0, "guard is good");
            checks.Expect(Disposition(SIGSEGV).sa_handler == FaultHandler, "faults to the fault handler");
            raise(SIGXFSZ);
            raise(SIGTERM);
            VeStcSignal::DeliverPending();
            checks.Expect(g_faultSignal == SIGXFSZ && g_endCalls == 0, "first noted signal delivered");
            for (int code : {255, 3}) {
                // SIGCHLD stays blocked from before the fork until the wait. A child that ended
                // between the reading of `before` and SigAttendre would otherwise be reaped early,
                // and the wait would never end.
                VeStcSignal::BloquerSignalFinFils();
                const pid_t child = fork();
                if (child == 0) std::_Exit(code);
                const int before = reaped;
                while (reaped == before) VeStcSignal::SigAttendre(SIGCHLD);
                VeStcSignal::RelacherSignalFinFils();
                checks.Expect(lastChild == child, "child id for exit code " + std::to_string(code));
                // The reaper reports exit code 255 as -1, and code 3 as itself.
                checks.Expect(lastCode == (code == 255 ? -1 : code), "exit code " + std::to_string(code));
            }
            checks.End();
        },
        ::testing::ExitedWithCode(0), "");
}

// The temporary directory and its paths are made outside the death test, so the child writes the
// copy where the directory's owner can remove it.
TEST(VeStcSignalDeathTest, AFileCommandWithTheChildReaperSucceeds)
{
    // system() reaps its own child; the reaper then finds none and that is no failure.
    static volatile std::sig_atomic_t reaped = 0;
    VeTestTempDir dir;
    const std::string source = dir.Write("source", "text");
    const std::string copy = dir.File("copy");
    EXPECT_EXIT(
        {
            ChildChecks checks;
            VeStcSignal guard(EndHandler, FaultHandler, [](long, int) { ++reaped; });
            VeTestStderrCapture capture;
            try {
                // The copy must neither raise nor write any record. Afterwards the reaper must not
                // have been called, and it must be SIGCHLD's handler again.
                VeStcFile::Copy(source, copy);
            } catch (VeStc_e_Error&) {
                checks.Expect(false, "copy raised");
            }
            const std::string records = capture.Stop();
            checks.Expect(records.empty(), "no record: " + records);
            checks.Expect(VeTestReadFile(copy) == "text", "file copied");
            checks.Expect(reaped == 0, "no callback without a child");
            checks.Expect(Disposition(SIGCHLD).sa_handler == VeStcSignal::ReagirFinFils, "reaper installed again");
            checks.End();
        },
        ::testing::ExitedWithCode(0), "");
}

// SigAttendreSignal takes a bit mask in which signal n is bit n - 1. It lets SIGUSR1 in only while
// it waits, and the mask is as before afterwards.
TEST(VeStcSignalDeathTest, WaitingAllowsTheSelectedSignals)
{
    EXPECT_EXIT(
        {
            ChildChecks checks;
            VeStcSignal::ArmerSignal(SIGUSR1, EndHandler);
            VeStcSignal::SigBloquer(SIGUSR1);
            raise(SIGUSR1);
            checks.Expect(g_endCalls == 0, "held while blocked");
            VeStcSignal::SigAttendreSignal(1 << (SIGUSR1 - 1));
            checks.Expect(g_endCalls == 1 && g_endSignal == SIGUSR1, "delivered while waiting");
            VeStcSigMask mask;
            VeStcSignal::SigLireMasque(&mask);
            checks.Expect(sigismember(&mask, SIGUSR1) == 1, "still blocked after the wait");
            SigDebloquer(SIGUSR1);
            VeStcSignal::SigLireMasque(&mask);
            checks.Expect(sigismember(&mask, SIGUSR1) == 0, "unblocked");
            sigaddset(&mask, SIGUSR2);
            VeStcSignal::SigFixerMasque(&mask);
            VeStcSigMask read;
            VeStcSignal::SigLireMasque(&read);
            checks.Expect(sigismember(&read, SIGUSR2) == 1, "mask set");
            checks.End();
        },
        ::testing::ExitedWithCode(0), "");
}

// Numbers 0 and 47 each give two records: 410 with the number, then the record of the refusing
// operation with empty text.
TEST(VeStcSignalTest, SignalNumbersOutsideTheRangeAreRefused)
{
    // The last three fields are the expected record values: the location of the 410 record, then
    // the trace record's number and location.
    struct Case { const char* name; std::function<void(int)> call; int line; int trace; int traceLine; };
    const Case cases[] = {
        {"SigBloquer", VeStcSignal::SigBloquer, 951, 413, 984},
        {"SigDebloquer", SigDebloquer, 1024, 414, 1057},
        {"SigAttendre", VeStcSignal::SigAttendre, 816, 411, 845},
        {"SigPoserHandler", [](int s) { VeStcSignal::SigPoserHandler(s, nullptr); }, 1195, 418, 1223},
        {"SigPoserProc", [](int s) { VeStcSignal::SigPoserProc(s, nullptr, 0); }, 1268, 419, 1297},
    };
    for (const Case& c : cases) {
        for (int number : {0, 47}) {
            VeTestStderrCapture capture;
            // std::function holds the plain functions and the lambdas alike.
            EXPECT_THROW(c.call(number), VeStc_e_Error) << c.name;
            const std::string n = std::to_string(number);
            EXPECT_EQ(RecordTrail(capture.Stop()),
                      (Trail{"410 at VeStcSignal 1.4 " + std::to_string(c.line) + ": " + n,
                             std::to_string(c.trace) + " at VeStcSignal 1.4 " + std::to_string(c.traceLine) + ": "}))
                << c.name;
        }
    }
    VeTestStderrCapture capture;
    // The bounds 1 and 46 are accepted silently: no record at all.
    for (int number : {1, 46}) {
        VeStcSignal::SigBloquer(number);
        SigDebloquer(number);
    }
    EXPECT_EQ(capture.Stop(), "");
}

// Each number gives four records: 412, then the trace record, once for blocking and once for
// unblocking.
TEST(VeStcSignalTest, NumbersTheLibraryRefusesAreMaskFailures)
{
    // 32 and 33 lie in the accepted range but the C library keeps them for itself.
    for (int number : {32, 33}) {
        VeTestStderrCapture capture;
        EXPECT_THROW(VeStcSignal::SigBloquer(number), VeStc_e_Error) << number;
        EXPECT_THROW(SigDebloquer(number), VeStc_e_Error) << number;
        const std::vector<VeTestRecord> records = VeTestParseRecords(capture.Stop());
        EXPECT_EQ(RecordTrail(records), (Trail{"412 at VeStcSignal 1.4 973: ", "413 at VeStcSignal 1.4 984: ",
                                              "412 at VeStcSignal 1.4 1046: ", "414 at VeStcSignal 1.4 1057: "}))
            << number;
        ASSERT_EQ(records.size(), 4u);
        EXPECT_EQ(records[0].errnoValue, EINVAL);
        // The errno of the failed mask call is kept in the first record only. Once it is recorded,
        // errno is left at 0.
        EXPECT_EQ(records[1].errnoValue, 0);   // the record cleared it
        EXPECT_EQ(errno, 0);
    }
}

// SIGKILL and SIGSTOP take no handler, so installation fails. ArmerSignal's first record carries
// the number, but SigPoserHandler's does not.
TEST(VeStcSignalTest, InstallationFailuresAreReported)
{
    VeTestStderrCapture capture;
    EXPECT_THROW(VeStcSignal::ArmerSignal(SIGKILL, MarkerHandler), VeStc_e_Error);
    EXPECT_THROW(VeStcSignal::SigPoserHandler(SIGSTOP, [] { return 0; }), VeStc_e_Error);
    EXPECT_EQ(RecordTrail(capture.Stop()),
              (Trail{"408 at VeStcSignal 1.4 691: " + std::to_string(SIGKILL), "409 at VeStcSignal 1.4 702: ",
                     "417 at VeStcSignal 1.4 1212: ", "418 at VeStcSignal 1.4 1223: "}));
}

namespace
{
volatile std::sig_atomic_t g_procSignal = 0;
volatile std::sig_atomic_t g_noArgCalls = 0;
int ProcA(int) { return 0; }
int ProcB(int s) { g_procSignal = s; return 0; }
int NoArg() { ++g_noArgCalls; return 0; }
}

TEST(VeStcSignalTest, HandlersOfTheStaticOperations)
{
    // SigPoserProc gives the previous procedure, or nullptr where the default action was set.
    EXPECT_EQ(VeStcSignal::SigPoserProc(SIGUSR1, ProcA, 0), nullptr);   // the default action
    EXPECT_EQ(VeStcSignal::SigPoserProc(SIGUSR1, ProcB, 0), ProcA);
    raise(SIGUSR1);
    EXPECT_EQ(g_procSignal, SIGUSR1);
    VeStcSignal::SigPoserHandler(SIGUSR1, NoArg);
    raise(SIGUSR1);
    EXPECT_EQ(g_noArgCalls, 1);
    // The handler without argument comes back as it was given.
    const VeStcSignal::Proc before = VeStcSignal::SigPoserProc(SIGUSR1, nullptr, 0);
    // The two pointer types differ, so both sides are cast to one type to be compared.
    EXPECT_EQ(reinterpret_cast<void (*)()>(before), reinterpret_cast<void (*)()>(NoArg));
    // Setting a null procedure restores the default action.
    EXPECT_EQ(Disposition(SIGUSR1).sa_handler, SIG_DFL);
}

TEST(VeStcSignalTest, IntervalTimer)
{
    // 1500 ms becomes an interval of 1 s and 500000 µs, and the first expiry is at most 1.5 s
    // away.
    VeStcSignal::SigSetITimer(1500);
    struct itimerval timer;
    getitimer(ITIMER_REAL, &timer);
    // The timer is stopped before any check, so no SIGALRM, whose default action ends the process,
    // can come.
    VeStcSignal::SigSetITimer(0);
    EXPECT_EQ(timer.it_interval.tv_sec, 1);
    EXPECT_EQ(timer.it_interval.tv_usec, 500000);
    EXPECT_LE(timer.it_value.tv_sec * 1000000 + timer.it_value.tv_usec, 1500000);
    EXPECT_GT(timer.it_value.tv_sec * 1000000 + timer.it_value.tv_usec, 1000000);
    getitimer(ITIMER_REAL, &timer);
    // Both fields are non-negative, so a sum of 0 means the timer is stopped.
    EXPECT_EQ(timer.it_value.tv_sec + timer.it_value.tv_usec, 0);

    VeTestStderrCapture capture;
    // A negative time is refused with records 420 and 421.
    EXPECT_THROW(VeStcSignal::SigSetITimer(-1), VeStc_e_Error);
    EXPECT_EQ(RecordTrail(capture.Stop()), (Trail{"420 at VeStcSignal 1.4 1348: ", "421 at VeStcSignal 1.4 1359: "}));
}
