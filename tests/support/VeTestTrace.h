// Runs of the program under strace: what it opens, and failures of single
// system calls injected at a given call.
#ifndef VETESTTRACE_H
#define VETESTTRACE_H

#include <string>
#include <vector>

// The tracer that the tests run.
extern const char* const VeTest_k_strace;

// "" when strace is installed and may trace a program here; otherwise the
// reason, for a test to skip with (a container that forbids ptrace).
std::string VeTestStraceUnavailable();

// The arguments of strace that run the program with `args`, following its
// children, with the given strace options, and write the trace to `traceFile`
// (without the leak checker of a sanitizer build, which cannot run traced).
std::vector<std::string> VeTestStraceArgs(const std::string& traceFile, const std::vector<std::string>& options,
                                          const std::vector<std::string>& args);

// The same for any command: the program and its arguments.
std::vector<std::string> VeTestStraceCommand(const std::string& traceFile, const std::vector<std::string>& options,
                                             const std::vector<std::string>& command);

// How many calls of `syscall` a trace written by VeTestStraceArgs holds.
int VeTestTracedCalls(const std::string& traceFile, const std::string& syscall);

#endif
