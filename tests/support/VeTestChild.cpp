#include "VeTestChild.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <grp.h>
#include <iostream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

VeTestRun VeTestRunInChild(const std::function<void()>& body)
{
    VeTestTempDir io;
    const std::string outPath = io.File("out"), errPath = io.File("err");
    std::cout.flush();
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(out, 1);
        dup2(err, 2);
        body();
        std::cout.flush();
        std::fflush(nullptr);
        _exit(0);
    }
    VeTestRun run;
    int status = 0;
    struct rusage usage = {};
    wait4(pid, &status, 0, &usage);
    run.peakResidentKb = usage.ru_maxrss;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.out = VeTestReadFile(outPath);
    run.err = VeTestReadFile(errPath);
    return run;
}

bool VeTestWaitUntilBlockedIn(pid_t pid, const std::string& routine)
{
    const std::string channelPath = "/proc/" + std::to_string(pid) + "/wchan";
    for (int tries = 0; tries < 20000; ++tries) {
        std::FILE* file = std::fopen(channelPath.c_str(), "r");
        if (file == nullptr) return false;
        char name[128] = {};
        const size_t length = std::fread(name, 1, sizeof name - 1, file);
        std::fclose(file);
        if (std::string(name, length).find(routine) != std::string::npos) return true;
        usleep(1000);
    }
    return false;
}

pid_t VeTestProcessWithArgument(const std::string& argument)
{
    pid_t found = 0;
    DIR* proc = opendir("/proc");
    while (proc != nullptr && found == 0) {
        const dirent* entry = readdir(proc);
        if (entry == nullptr) break;
        const pid_t pid = static_cast<pid_t>(std::atol(entry->d_name));
        if (pid <= 0) continue;
        std::ifstream file("/proc/" + std::string(entry->d_name) + "/cmdline");
        std::string word;
        while (std::getline(file, word, '\0'))
            if (word == argument) found = pid;
    }
    if (proc != nullptr) closedir(proc);
    return found;
}

pid_t VeTestStoppedProcessWithArgument(const std::string& argument)
{
    for (int tries = 0; tries < 20000; ++tries) {
        const pid_t pid = VeTestProcessWithArgument(argument);
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        if (pid != 0 && std::getline(stat, line) && line.find(") T ") != std::string::npos) return pid;
        usleep(1000);
    }
    return 0;
}

VeTestBackgroundRun::VeTestBackgroundRun(const std::function<VeTestRun()>& start)
    : thread_([this, start] { run_ = start(); })
{
}

VeTestBackgroundRun::~VeTestBackgroundRun()
{
    if (thread_.joinable()) thread_.join();
}

const VeTestRun& VeTestBackgroundRun::Result()
{
    if (thread_.joinable()) thread_.join();
    return run_;
}

std::function<void()> VeTestKillAfter(int seconds)
{
    return [seconds] {
        // Called in the child just before the program replaces it: the watcher
        // is the program's own child, and ends as soon as the program has ended
        // (it then has another parent).
        const pid_t program = getpid();
        if (fork() != 0) return;
        for (long waited = 0; waited < seconds * 100L; ++waited) {
            if (getppid() != program) _exit(0);
            usleep(10000);
        }
        kill(program, SIGKILL);
        _exit(0);
    };
}

bool VeTestCreateFileAs(uid_t uid, gid_t gid, const std::string& path, mode_t mode)
{
    const VeTestRun run = VeTestRunInChild([&] {
        if (setgroups(0, nullptr) != 0 || setresgid(gid, gid, gid) != 0 || setresuid(uid, uid, uid) != 0) _exit(2);
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        _exit(fd >= 0 && close(fd) == 0 ? 0 : 1);
    });
    return run.status == 0;
}
