/*
 * Checks whether strace can run here, builds strace argument lists that write a trace file, and
 * counts the calls of one system call in such a file. VeTestStraceArgs puts the program under test
 * in front of the arguments and defers to VeTestStraceCommand, whose list is what goes after
 * VeTest_k_strace.
 */
#include "VeTestTrace.h"

#include "VeTestSupport.h"

#include <cstdlib>
#include <sstream>
#include <unistd.h>

const char* const VeTest_k_strace = "/usr/bin/strace";

std::string VeTestStraceUnavailable()
{
    if (access(VeTest_k_strace, X_OK) != 0) return "strace is not installed";
    // Tracing /bin/true tells an installed strace that may not trace apart from one that works;
    // strace's standard error gives the reason.
    const VeTestRun run = VeTestRunProgram(VeTest_k_strace, {"-qq", "-o", "/dev/null", "/bin/true"});
    return run.status == 0 ? "" : "strace cannot trace here: " + run.err;
}

std::vector<std::string> VeTestStraceArgs(const std::string& traceFile, const std::vector<std::string>& options,
                                          const std::vector<std::string>& args)
{
    std::vector<std::string> command = {VE_TEST_PROGRAM};
    command.insert(command.end(), args.begin(), args.end());
    return VeTestStraceCommand(traceFile, options, command);
}

std::vector<std::string> VeTestStraceCommand(const std::string& traceFile, const std::vector<std::string>& options,
                                             const std::vector<std::string>& command)
{
    // The leak checker of a sanitizer build cannot run under a tracer: the
    // traced program runs without it.
    const char* const asan = std::getenv("ASAN_OPTIONS");
    // -E sets ASAN_OPTIONS for the traced program: the caller's value, or nothing, with
    // ":detect_leaks=0" appended.
    std::vector<std::string> all = {"-f", "-qq", "-o", traceFile, "-E",
                                    std::string("ASAN_OPTIONS=") + (asan != nullptr ? asan : "") + ":detect_leaks=0"};
    all.insert(all.end(), options.begin(), options.end());
    all.insert(all.end(), command.begin(), command.end());
    return all;
}

int VeTestTracedCalls(const std::string& traceFile, const std::string& syscall)
{
    std::istringstream lines(VeTestReadFile(traceFile));
    int calls = 0;
    for (std::string line; std::getline(lines, line);) {
        // "PID name(", the process id padded with spaces (-f).
        const std::size_t name = line.find_first_not_of(' ', line.find_first_not_of("0123456789"));
        if (name != std::string::npos && line.compare(name, syscall.size() + 1, syscall + "(") == 0) ++calls;
    }
    return calls;
}
