#include "VeTestChild.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <grp.h>
#include <iostream>
#include <memory>
#include <poll.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
// Set on a background run's thread: told once that thread has forked.
thread_local std::promise<void>* t_forked = nullptr;

// Tells the thread that started the background run that its fork is done (or
// that there will be none), once.
void TellForked()
{
    if (t_forked == nullptr) return;
    t_forked->set_value();
    t_forked = nullptr;
}
}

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
    TellForked();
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

VeTestBackgroundRun::VeTestBackgroundRun(const std::function<VeTestRun()>& run) : ended_(false)
{
    // The run's process is forked while this thread waits. The child allocates
    // memory before it replaces itself, and a lock of the allocator that another
    // thread held at the fork stays held in the child for ever: GCC 12's
    // sanitizer runtime takes none around fork, and this thread's next steps
    // (reading /proc, the faults' file) allocate all the time.
    const auto forked = std::make_shared<std::promise<void>>();
    std::future<void> started = forked->get_future();
    future_ = std::async(std::launch::async, [run, forked] {
        t_forked = forked.get();
        struct Told
        {
            ~Told() { TellForked(); }   // also when the run forks nothing or throws
        } told;
        return run();
    });
    started.wait();
}

VeTestBackgroundRun::~VeTestBackgroundRun() { Result(); }

bool VeTestBackgroundRun::EndsWithin(double seconds)
{
    return ended_ || future_.wait_for(std::chrono::duration<double>(seconds)) == std::future_status::ready;
}

const VeTestRun& VeTestBackgroundRun::Result()
{
    if (!ended_) {
        result_ = future_.get();
        ended_ = true;
    }
    return result_;
}

namespace
{
// Closes every descriptor of the process above standard error but those kept.
void CloseDescriptorsBut(const std::vector<int>& kept)
{
    std::vector<int> open;
    if (DIR* fds = opendir("/proc/self/fd")) {
        while (const dirent* entry = readdir(fds)) {
            const int fd = std::atoi(entry->d_name);
            if (fd > 2 && fd != dirfd(fds) && std::find(kept.begin(), kept.end(), fd) == kept.end()) open.push_back(fd);
        }
        closedir(fds);
    }
    for (const int fd : open) close(fd);
}
}

VeTestUserProcess::VeTestUserProcess(uid_t uid, gid_t gid,
                                     const std::function<std::string(int stop, int ready)>& body)
    : pid_(-1), stop_(-1), ready_(-1), result_(-1)
{
    int stop[2], ready[2], result[2];
    if (pipe2(stop, O_CLOEXEC) != 0) return;
    if (pipe2(ready, O_CLOEXEC) != 0 || pipe2(result, O_CLOEXEC) != 0) {
        close(stop[0]);
        close(stop[1]);
        return;
    }
    std::cout.flush();
    std::fflush(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
        // Only its own ends of the pipes: another such child's, kept open here,
        // would keep that child from seeing its end.
        CloseDescriptorsBut({stop[0], ready[1], result[1]});
        if (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0) _exit(126);
        const std::string returned = body(stop[0], ready[1]);
        if (write(result[1], returned.data(), returned.size()) < 0) _exit(125);
        _exit(0);
    }
    close(stop[0]);
    close(ready[1]);
    close(result[1]);
    stop_ = stop[1];
    ready_ = ready[0];
    result_ = result[0];
}

bool VeTestUserProcess::Ready()
{
    struct pollfd waiting = {ready_, POLLIN, 0};
    char byte;
    return ready_ >= 0 && poll(&waiting, 1, 20000) == 1 && read(ready_, &byte, 1) == 1;
}

bool VeTestUserProcess::Tell() { return stop_ >= 0 && write(stop_, "t", 1) == 1; }

VeTestUserProcess::~VeTestUserProcess() { Stop(); }

std::string VeTestUserProcess::Stop()
{
    if (stop_ >= 0) {
        close(stop_);   // the body's descriptor reads the end of the pipe
        close(ready_);
        stop_ = -1;
        ready_ = -1;
    }
    if (result_ >= 0) {
        char buffer[256];
        for (ssize_t length; (length = read(result_, buffer, sizeof buffer)) > 0;)
            returned_.append(buffer, static_cast<size_t>(length));
        close(result_);
        result_ = -1;
    }
    if (pid_ > 0) {
        int status = 0;
        waitpid(pid_, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) returned_.clear();
        pid_ = -1;
    }
    return returned_;
}

std::function<void()> VeTestKillAfter(int seconds)
{
    return [seconds] {
        // Called in the child just before the program replaces it: the watcher
        // is the program's own child, and ends as soon as the program has ended
        // (it then has another parent).
        const pid_t program = getpid();
        if (fork() != 0) return;
        // The test's descriptors stay the test's: a pipe whose end a test waits for ends with the program.
        CloseDescriptorsBut({});
        for (long waited = 0; waited < seconds * 100L; ++waited) {
            if (getppid() != program) _exit(0);
            usleep(10000);
        }
        kill(program, SIGKILL);
        _exit(0);
    };
}

void VeTestWithoutProc()
{
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        umount2("/proc", MNT_DETACH) != 0)
        _exit(99);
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
