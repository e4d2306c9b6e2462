// The capture of standard error that the tests share: what it reads back, and
// that it leaves no file in the temporary folder, also when its process ends
// without running its destructor.
#include "VeTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{
std::vector<std::string> Entries(const std::string& folder)
{
    std::vector<std::string> names;
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return {"(cannot be read)"};
    while (const dirent* entry = readdir(dir))
        if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..") names.push_back(entry->d_name);
    closedir(dir);
    return names;
}

// Runs the body in a forked child with TMPDIR naming the folder; the child ends
// through _exit with the body's status, running no destructor.
int RunWithTmpdir(const std::string& folder, int (*body)(const std::string&))
{
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("TMPDIR", folder.c_str(), 1);
        _exit(body(folder));
    }
    int status = -1;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
}

TEST(VeTestStderrCaptureTest, ReadsBackWhatTheProcessAndItsChildrenWrite)
{
    VeTestStderrCapture capture;
    std::fputs("first line\n", stderr);
    std::fflush(stderr);
    const pid_t pid = fork();
    if (pid == 0) {
        const char text[] = "a child's line\n";
        (void)!write(2, text, sizeof text - 1);
        _exit(0);
    }
    waitpid(pid, nullptr, 0);
    std::fputs("last line\n", stderr);
    const std::string expected = "first line\na child's line\nlast line\n";
    EXPECT_EQ(capture.Stop(), expected);
    EXPECT_EQ(capture.Stop(), expected);
}

TEST(VeTestStderrCaptureTest, ItsFileIsInTmpdirAndUnlinkedFromTheStart)
{
    const VeTestTempDir folder;
    EXPECT_EQ(RunWithTmpdir(folder.Path(), [](const std::string& path) {
        VeTestStderrCapture capture;
        char target[4096] = {};
        if (readlink("/proc/self/fd/2", target, sizeof target - 1) < 0) return 2;
        const std::string file = target;
        if (file.rfind(path + "/ve_stderr_", 0) != 0) return 3;
        if (file.size() < 10 || file.compare(file.size() - 10, 10, " (deleted)") != 0) return 4;
        return Entries(path).empty() ? 0 : 5;
    }), 0);
}

TEST(VeTestStderrCaptureTest, LeavesNoFileWhenItsProcessEndsWithoutTheDestructor)
{
    const VeTestTempDir folder;
    EXPECT_EQ(RunWithTmpdir(folder.Path(), [](const std::string&) {
        VeTestStderrCapture* capture = new VeTestStderrCapture;
        std::fputs("never read\n", stderr);
        (void)capture;
        return 0;
    }), 0);
    EXPECT_EQ(Entries(folder.Path()), std::vector<std::string>());
}
