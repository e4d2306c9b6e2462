// Test support shared by every test program: error records parsed from text,
// standard error capture, temporary folders, running the real program.
#ifndef VETESTSUPPORT_H
#define VETESTSUPPORT_H

#include <functional>
#include <string>
#include <vector>

// One error record as the error channel writes it.
struct VeTestRecord
{
    std::string location;
    int systemId = 0;
    int number = 0;
    std::string textAndDetail;   // catalogue text immediately followed by the detail
    int errnoValue = 0;          // 0 when the record has no "Errno" line
};

// True for the first line of a record: "--- ", the date, a row of dashes.
bool VeTestIsRecordHeader(const std::string& line);
// Every record found in a text (a log file's content or captured standard error).
std::vector<VeTestRecord> VeTestParseRecords(const std::string& text);
// (system id, number) of each record, for asserting a whole sequence at once.
std::vector<std::pair<int, int>> VeTestRecordNumbers(const std::string& text);

// Captures everything written on file descriptor 2 between construction and Stop().
class VeTestStderrCapture
{
public:
    VeTestStderrCapture();
    ~VeTestStderrCapture();
    std::string Stop();

private:
    int savedFd_;
    int fd_;   // the capture file, unlinked
    bool stopped_;
};

// A fresh temporary folder, removed with everything in it at destruction.
class VeTestTempDir
{
public:
    VeTestTempDir();
    ~VeTestTempDir();
    const std::string& Path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }
    std::string Write(const std::string& name, const std::string& content) const;   // returns the path

private:
    std::string path_;
};

std::string VeTestReadFile(const std::string& path);

// Result of running a program to its end.
struct VeTestRun
{
    int status = -1;        // exit status, or 128 + signal number
    std::string out;
    std::string err;
    long peakResidentKb = 0;   // the child's largest resident size, in kilobytes
};

// Environment changes for a program run: variables to set and variables to remove.
struct VeTestEnv
{
    std::vector<std::string> set;     // "NAME=value"
    std::vector<std::string> unset;   // "NAME"
    // Runs in the child just before the program starts (limits, signal dispositions).
    std::function<void()> prepare;
};
// Runs a program to its end with the given arguments, environment changes and
// working folder; standard input is /dev/null.
VeTestRun VeTestRunProgram(const std::string& program, const std::vector<std::string>& args,
                           const VeTestEnv& env = VeTestEnv(), const std::string& workDir = "");

#endif
