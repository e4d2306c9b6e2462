/*
 * Parses error records out of text, captures file descriptor 2 into an unlinked temporary file,
 * manages a scratch folder, and starts a program with a prepared environment. VeTestParseRecords
 * reads a record as a header line, a location line and a body line, plus an optional Errno line,
 * and VeTestRecordNumbers reduces those records to pairs. A VeTestStderrCapture redirects
 * descriptor 2 when it is built. Its Stop restores the descriptor once and rereads the whole
 * capture on every call. VeTestRunProgram hands VeTestRunInChild a lambda that sets up standard
 * input, the environment and the folder before execv.
 */
#include "VeTestSupport.h"

#include "VeTestChild.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <ftw.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

bool VeTestIsRecordHeader(const std::string& line)
{
    // A header is exactly 80 characters: "--- " at 0, then positions 4 to 22 unchecked (19
    // characters), then from 23 a space and 56 dashes to the end (4 + 19 + 57 = 80).
    return line.size() == 80 && line.compare(0, 4, "--- ") == 0 &&
           line.compare(23, 57, " " + std::string(56, '-')) == 0;
}

std::vector<VeTestRecord> VeTestParseRecords(const std::string& text)
{
    std::vector<VeTestRecord> records;
    std::istringstream in(text);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    // The loop stops two lines before the end, so a header is only taken when its location and
    // body lines follow; the i += 2 below skips those two lines so a body is never tested as a
    // header.
    for (std::size_t i = 0; i + 2 < lines.size(); ++i) {
        if (!VeTestIsRecordHeader(lines[i])) continue;
        VeTestRecord r;
        r.location = lines[i + 1];
        const std::string& body = lines[i + 2];
        // A body shorter than 9 characters gives no record; the loop then moves on by one line
        // only, so the location line is tested next.
        if (body.size() < 9) continue;
        // Columns 0-2 hold the system id and 3-7 the number, column 8 is skipped and the text
        // starts at 9: "003 4701 text" gives 3, 4701 and "text"; atoi gives 0 where no digits
        // lead.
        r.systemId = std::atoi(body.substr(0, 3).c_str());
        r.number = std::atoi(body.substr(3, 5).c_str());
        r.textAndDetail = body.substr(9);
        // The optional Errno line is not skipped by i += 2; the next pass reads it and finds it is
        // not a header.
        if (i + 3 < lines.size() && lines[i + 3].compare(0, 8, "Errno : ") == 0)
            r.errnoValue = std::atoi(lines[i + 3].c_str() + 8);
        records.push_back(r);
        i += 2;
    }
    return records;
}

std::vector<std::pair<int, int>> VeTestRecordNumbers(const std::string& text)
{
    std::vector<std::pair<int, int>> numbers;
    for (const VeTestRecord& r : VeTestParseRecords(text)) numbers.emplace_back(r.systemId, r.number);
    return numbers;
}

// The capture file lives in $TMPDIR (/tmp when unset or empty) and is unlinked as
// soon as it is made: it is read back through its descriptor, and nothing is
// left behind by a process that ends without running the destructor (a death
// test's child, a [[noreturn]] call).
VeTestStderrCapture::VeTestStderrCapture() : savedFd_(-1), fd_(-1), stopped_(false)
{
    const char* const tmp = std::getenv("TMPDIR");
    std::string name = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/ve_stderr_XXXXXX";
    fd_ = mkstemp(&name[0]);
    if (fd_ >= 0) unlink(name.c_str());
    // Buffered stderr text written before the capture is flushed to the real descriptor first, so
    // it does not land in the capture file.
    std::fflush(stderr);
    // The original descriptor 2 is kept in savedFd_ for Stop to put back.
    savedFd_ = dup(2);
    dup2(fd_, 2);
}

VeTestStderrCapture::~VeTestStderrCapture()
{
    Stop();
    if (fd_ >= 0) close(fd_);
}

std::string VeTestStderrCapture::Stop()
{
    // The redirection is undone only once; later calls, the destructor's included, only reread the
    // file.
    if (!stopped_) {
        // Stdio text still buffered from the capture period must reach the file before descriptor
        // 2 is switched back.
        std::fflush(stderr);
        dup2(savedFd_, 2);
        close(savedFd_);
        stopped_ = true;
    }
    std::string text;
    char buffer[4096];
    // pread at an explicit offset reads from the start whatever the file offset that writes
    // through descriptor 2 advanced; EINTR retries the same offset, 0 ends at end of file, and
    // another error ends with what was read.
    for (off_t offset = 0;;) {
        const ssize_t n = pread(fd_, buffer, sizeof buffer, offset);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
        offset += n;
    }
    return text;
}

namespace
{
// Callback of nftw: with FTW_DEPTH a folder is visited after its contents, so remove finds it
// empty.
int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) { return remove(path); }
}

VeTestTempDir::VeTestTempDir()
{
    char name[] = "/tmp/ve_test_XXXXXX";
    path_ = mkdtemp(name);
}

// FTW_PHYS does not follow symbolic links, so a link is removed itself and its target is left; 16
// bounds the descriptors nftw keeps open.
VeTestTempDir::~VeTestTempDir() { nftw(path_.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS); }

std::string VeTestTempDir::Write(const std::string& name, const std::string& content) const
{
    const std::string path = File(name);
    // The temporary stream closes at the end of this statement, so the file is complete when its
    // path is returned.
    std::ofstream(path, std::ios::binary) << content;
    return path;
}

std::string VeTestReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    // Copying the whole buffer keeps the bytes unchanged; a file that cannot be opened gives an
    // empty string.
    text << in.rdbuf();
    return text.str();
}

VeTestRun VeTestRunProgram(const std::string& program, const std::vector<std::string>& args, const VeTestEnv& env,
                           const std::string& workDir)
{
    return VeTestRunInChild([&] {
        // Standard input is /dev/null, so the program never waits on the test's input.
        const int in = open("/dev/null", O_RDONLY);
        dup2(in, 0);
        // Removals come before settings, so a name in both lists ends up set.
        for (const std::string& name : env.unset) unsetenv(name.c_str());
        for (const std::string& kv : env.set) putenv(strdup(kv.c_str()));
        // Exit status 126 means the working folder could not be entered; 127 below means execv
        // failed.
        if (!workDir.empty() && chdir(workDir.c_str()) != 0) _exit(126);
        std::vector<char*> argv;
        // argv[0] is the program path and the list ends with a null pointer as execv requires; the
        // pointers refer to strings the caller keeps alive during the call.
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        // prepare runs last, after the environment and folder are set, just before the process is
        // replaced.
        if (env.prepare) env.prepare();
        execv(program.c_str(), argv.data());
        _exit(127);
    });
}
