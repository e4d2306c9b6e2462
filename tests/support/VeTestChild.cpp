#include "VeTestChild.h"

#include <cstdio>
#include <fcntl.h>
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
