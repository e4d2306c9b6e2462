// Fault injection for end-to-end runs, preloaded into the program (LD_PRELOAD).
// The environment names the faults; each concerns the files whose real path
// contains the text of VE_FAULT_PATH. The real path of a descriptor is the one
// /proc/self/fd gives (a file made without a name, which /proc shows as
// "FOLDER/#INODE (deleted)", is taken as a staged file named after
// VE_FAULT_PATH's last component L: "FOLDER/L#INODE" when L starts with '.',
// as the staged files' names do, "FOLDER/.staged/L" otherwise, so that "out.nc"
// concerns the staged file of out.nc as the staged files' own names do, and
// "shared/out.nc" the output alone); a name
// "/proc/self/fd/N/rest" stands for the path of N
// followed by "/rest", and a relative name for the path of the folder it is
// given with (an *at() call's descriptor, or the working folder) and "/name".
//   VE_FAULT_CLOSE_SIGNAL=n   raises signal n right after such a file, once
//                             written to, is closed (the library's close)
//   VE_FAULT_RENAME_SIGNAL=n  raises signal n just before such a file is the
//                             target of a rename, renameat or renameat2 (the
//                             publication)
//   VE_FAULT_RENAMED_SIGNAL=n raises signal n right after such a file became
//                             the target of a successful rename, renameat or
//                             renameat2, before the call returns
//   VE_FAULT_WRITE_ERRNO=n    takes VE_FAULT_WRITE_ROOM bytes (default 0) into
//                             such a file, as a disk with that room left
//                             does, then fails its writes with errno n
//   VE_FAULT_WRITE_AT=n       when the writes into such a file reach byte n (the
//                             first time in the process; the write that crosses
//                             it is cut there), raises the signal that
//   VE_FAULT_WRITE_AT_SIGNAL=s  names: SIGSTOP holds the process there until a
//                             SIGCONT, SIGHUP hangs up in the middle of a write
//   VE_FAULT_READ_END_SIGNAL=n  raises signal n when a read of such a file
//                             first finds its end, once in the process
//   VE_FAULT_FCHOWN_ERRNO=n   fails fchown of such a file with errno n
//   VE_FAULT_CHMOD_ERRNO=n    fails chmod, fchmod and fchmodat of such a file
//                             that is not a folder with errno n
//   VE_FAULT_OPEN_ERRNO=n     fails open, openat and the making of a link (link,
//   VE_FAULT_OPEN_COUNT=k     linkat) at such a path with errno n (only the first
//                             k such calls, when that is set); a held file
//                             opened again through /proc/self/fd is not a path
//                             of its own
//   VE_FAULT_FLOCK_SIGNAL=n   raises signal n just before the first flock call
//                             on such a file, once in the process: a signal that
//                             arrives between a look for noted signals and the
//                             lock call
//   VE_FAULT_FLOCK_LATE=n     notes a flock call on such a file made after the
//                             process read CLOCK_MONOTONIC (as clock_gettime
//                             gives it) n seconds or more later than at the
//                             first flock call on such a file: a wait bounded
//                             to n seconds from its first try that tries again
//                             beyond its bound, however late a busy machine
//                             lets the process run
//   VE_FAULT_AS_ROOM=n        at the first read or write of such a file, limits
//                             the process's address space (RLIMIT_AS) to its
//                             current size plus n bytes: memory runs out soon after
//   VE_FAULT_CLOCK_SPEED=n    (any clock reading) CLOCK_MONOTONIC, as
//                             clock_gettime gives it, runs n times as fast,
//                             from the first reading on: waits bounded in time
//                             by such readings end n times as soon (sleeps are
//                             not changed)
//   VE_FAULT_WALL_CLOCK=s     (any reading) gettimeofday gives s seconds after
//                             the epoch, and its microseconds 0, at every call:
//                             names the run makes from the time (its report's)
//                             are known beforehand
//   VE_FAULT_STALE_ERRNO=n    (any file) leaves the system error number at n
//                             when the library is loaded, as a call that failed
//                             harmlessly during start-up leaves it
//   VE_FAULT_SEGV_IN=routine  raises SIGSEGV inside the first call of that netCDF
//                             routine (nc_enddef, nc_redef, nc_sync, nc_close or
//                             nc_abort), as a fault in the library does; a later
//                             call of any of them is a second fault, which ends
//                             the process by SIGSEGV whatever its disposition (a
//                             line on standard error tells it)
//   VE_FAULT_FIRED=file       each time one of the faults above fires, one line
//                             with its setting's name (such as
//                             "VE_FAULT_WRITE_ERRNO") is appended to that file,
//                             which must exist: the tests check that the faults
//                             they set did fire. VE_FAULT_PATH,
//                             VE_FAULT_WRITE_ROOM, VE_FAULT_OPEN_COUNT,
//                             VE_FAULT_WRITE_AT_SIGNAL and VE_FAULT_CLOCK_SPEED
//                             only shape other faults and are never noted.
// A signal handler of the program may make the interposed calls: matching paths
// and noting fired faults allocate nothing and use no stdio (async-signal-safe);
// only the address-space limit reads /proc/self/statm through stdio, once.
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <unistd.h>

namespace
{
// Bytes written to concerned files, by descriptor, since they were opened.
const int k_trackedDescriptors = 4096;
long g_written[k_trackedDescriptors];

// The latest reading of CLOCK_MONOTONIC that clock_gettime gave, in
// nanoseconds (VE_FAULT_CLOCK_SPEED applied).
long long g_lastReading = 0;

int Setting(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? std::atoi(value) : 0;
}

bool Concerns(const char* path)
{
    const char* pattern = std::getenv("VE_FAULT_PATH");
    return pattern != nullptr && *pattern != '\0' && path != nullptr && std::strstr(path, pattern) != nullptr;
}

// Appends text to a bounded buffer, cut at its end; false when it was cut.
bool Append(char* buffer, size_t size, size_t& length, const char* text)
{
    while (*text != '\0' && length + 1 < size) buffer[length++] = *text++;
    buffer[length] = '\0';
    return *text == '\0';
}

// The decimal text of a number that is not negative.
void DecimalText(long number, char (&text)[24])
{
    char reversed[24];
    size_t count = 0;
    do {
        reversed[count++] = static_cast<char>('0' + number % 10);
        number /= 10;
    } while (number > 0 && count < sizeof reversed);
    for (size_t i = 0; i < count; ++i) text[i] = reversed[count - 1 - i];
    text[count] = '\0';
}

// The path of a file made without a name, "FOLDER/#INODE (deleted)", as a
// staged file's (see the head of this file).
void NameUnnamedFile(char* path, size_t size)
{
    static const char k_deleted[] = " (deleted)";
    const size_t length = std::strlen(path), suffix = sizeof k_deleted - 1;
    char* slash = std::strrchr(path, '/');
    const char* pattern = std::getenv("VE_FAULT_PATH");
    if (pattern == nullptr || slash == nullptr || slash[1] != '#' || length < suffix ||
        std::strcmp(path + length - suffix, k_deleted) != 0)
        return;
    path[length - suffix] = '\0';
    char inode[32];
    size_t inodeLength = 0;
    Append(inode, sizeof inode, inodeLength, slash + 1);
    const char* last = std::strrchr(pattern, '/');
    last = last != nullptr ? last + 1 : pattern;
    size_t kept = static_cast<size_t>(slash + 1 - path);
    path[kept] = '\0';
    if (last[0] != '.') Append(path, size, kept, ".staged/");
    Append(path, size, kept, last);
    if (last[0] == '.') Append(path, size, kept, inode);
}

// The path of an open descriptor into `path`; false when /proc does not tell it.
bool DescriptorPath(int fd, char* path, size_t size)
{
    if (fd < 0) return false;
    char link[48] = "/proc/self/fd/";
    char number[24];
    DecimalText(fd, number);
    size_t length = std::strlen(link);
    Append(link, sizeof link, length, number);
    const ssize_t read = readlink(link, path, size - 1);
    if (read <= 0) return false;
    path[read] = '\0';
    NameUnnamedFile(path, size);
    return true;
}

// The real path that `name`, given to a call with the folder descriptor
// `folder` (AT_FDCWD for none), stands for: "/proc/self/fd/N/rest" is the
// path of N and "/rest", a relative name the folder's path (or the working
// folder's) and "/name"; an absolute name is taken as it is.
const char* RealPath(int folder, const char* name, char* path, size_t size)
{
    if (name == nullptr) return name;
    static const char k_descriptors[] = "/proc/self/fd/";
    const size_t prefix = sizeof k_descriptors - 1;
    if (std::strncmp(name, k_descriptors, prefix) == 0 && name[prefix] >= '0' && name[prefix] <= '9') {
        long fd = 0;
        const char* rest = name + prefix;
        while (*rest >= '0' && *rest <= '9' && fd < INT_MAX / 10) fd = fd * 10 + (*rest++ - '0');
        size_t length = 0;
        if ((*rest == '\0' || *rest == '/') && DescriptorPath(static_cast<int>(fd), path, size)) {
            length = std::strlen(path);
            Append(path, size, length, rest);
            return path;
        }
        return name;
    }
    if (name[0] == '/') return name;
    if (folder == AT_FDCWD) {
        const ssize_t read = readlink("/proc/self/cwd", path, size - 1);
        if (read <= 0) return name;
        path[read] = '\0';
    } else if (!DescriptorPath(folder, path, size)) {
        return name;
    }
    size_t length = std::strlen(path);
    Append(path, size, length, "/");
    Append(path, size, length, name);
    return path;
}

bool ConcernsAt(int folder, const char* name)
{
    char path[2 * PATH_MAX];
    return Concerns(RealPath(folder, name, path, sizeof path));
}

bool ConcernsDescriptor(int fd)
{
    char path[PATH_MAX];
    return DescriptorPath(fd, path, sizeof path) && Concerns(path);
}

// Appends the setting's name as one line to the file VE_FAULT_FIRED names,
// through the system's own calls (not the ones interposed here); errno is kept.
void NoteFired(const char* setting)
{
    const char* file = std::getenv("VE_FAULT_FIRED");
    if (file == nullptr || *file == '\0') return;
    const int saved = errno;
    const long fd = syscall(SYS_openat, AT_FDCWD, file, O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY);
    if (fd >= 0) {
        char line[64];
        size_t length = 0;
        Append(line, sizeof line, length, setting);
        Append(line, sizeof line, length, "\n");
        if (syscall(SYS_write, fd, line, length) < 0) {
            // The check after the run finds the line missing.
        }
        syscall(SYS_close, fd);
    }
    errno = saved;
}

// Raises the signal of a fault that fires, once noted.
void RaiseFired(const char* setting, int signalNumber)
{
    NoteFired(setting);
    raise(signalNumber);
}

bool Tracked(int fd) { return fd >= 0 && fd < k_trackedDescriptors; }

template <class Function>
Function Next(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

// The address space the process has now, from /proc/self/statm (pages); 0 when unknown.
long AddressSpace()
{
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    if (statm == nullptr) return 0;
    long pages = 0;
    if (std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
    std::fclose(statm);
    return pages * sysconf(_SC_PAGESIZE);
}

// Applies VE_FAULT_AS_ROOM once, at the first access to a concerned file.
void LimitAddressSpaceAt(int fd)
{
    static bool limited = false;
    if (limited || Setting("VE_FAULT_AS_ROOM") <= 0 || fd <= 2 || !ConcernsDescriptor(fd)) return;
    limited = true;
    const long size = AddressSpace();
    if (size <= 0) return;
    const rlim_t limit = static_cast<rlim_t>(size + Setting("VE_FAULT_AS_ROOM"));
    const struct rlimit bounds = {limit, limit};
    NoteFired("VE_FAULT_AS_ROOM");
    setrlimit(RLIMIT_AS, &bounds);
}

// True when VE_FAULT_OPEN_ERRNO fails the opening or creation of that path (the
// count of VE_FAULT_OPEN_COUNT shared by every kind of call); errno is then set.
bool OpenFails(int folder, const char* name)
{
    static int failed = 0;
    const bool counted = std::getenv("VE_FAULT_OPEN_COUNT") != nullptr;
    static const char k_held[] = "/proc/self/fd/";
    if (Setting("VE_FAULT_OPEN_ERRNO") <= 0 || (counted && failed >= Setting("VE_FAULT_OPEN_COUNT")) ||
        (name != nullptr && std::strncmp(name, k_held, sizeof k_held - 1) == 0) || !ConcernsAt(folder, name))
        return false;
    ++failed;
    NoteFired("VE_FAULT_OPEN_ERRNO");
    errno = Setting("VE_FAULT_OPEN_ERRNO");
    return true;
}

mode_t ModeArgument(int flags, va_list arguments)
{
    return (flags & (O_CREAT | O_TMPFILE)) != 0 ? static_cast<mode_t>(va_arg(arguments, int)) : 0;
}

// Raises VE_FAULT_RENAME_SIGNAL before a rename whose target is concerned.
void BeforeRename(int folder, const char* to)
{
    if (Setting("VE_FAULT_RENAME_SIGNAL") > 0 && ConcernsAt(folder, to))
        RaiseFired("VE_FAULT_RENAME_SIGNAL", Setting("VE_FAULT_RENAME_SIGNAL"));
}

// Raises VE_FAULT_RENAMED_SIGNAL after a rename onto a concerned target
// succeeded (`result` 0); the call's result and errno are kept.
int AfterRename(int folder, const char* to, int result)
{
    if (result == 0 && Setting("VE_FAULT_RENAMED_SIGNAL") > 0 && ConcernsAt(folder, to)) {
        const int saved = errno;
        RaiseFired("VE_FAULT_RENAMED_SIGNAL", Setting("VE_FAULT_RENAMED_SIGNAL"));
        errno = saved;
    }
    return result;
}
}

extern "C" ssize_t read(int fd, void* data, size_t size)
{
    static const auto next = Next<ssize_t (*)(int, void*, size_t)>("read");
    static bool raised = false;
    LimitAddressSpaceAt(fd);
    const ssize_t result = next(fd, data, size);
    const int signalNumber = Setting("VE_FAULT_READ_END_SIGNAL");
    if (result == 0 && signalNumber > 0 && !raised && ConcernsDescriptor(fd)) {
        raised = true;
        RaiseFired("VE_FAULT_READ_END_SIGNAL", signalNumber);
    }
    return result;
}

extern "C" ssize_t write(int fd, const void* data, size_t size)
{
    static const auto next = Next<ssize_t (*)(int, const void*, size_t)>("write");
    LimitAddressSpaceAt(fd);
    if (fd <= 2 || !Tracked(fd) || !ConcernsDescriptor(fd)) return next(fd, data, size);
    const long room = Setting("VE_FAULT_WRITE_ROOM") - g_written[fd];
    if (Setting("VE_FAULT_WRITE_ERRNO") != 0) {
        if (room <= 0) {
            NoteFired("VE_FAULT_WRITE_ERRNO");
            errno = Setting("VE_FAULT_WRITE_ERRNO");
            return -1;
        }
        if (size > static_cast<size_t>(room)) size = static_cast<size_t>(room);
    }
    static bool reached = false;
    const long signalAt = reached ? 0 : Setting("VE_FAULT_WRITE_AT");
    const long before = g_written[fd];
    if (signalAt > before && size > static_cast<size_t>(signalAt - before)) size = static_cast<size_t>(signalAt - before);
    const ssize_t written = next(fd, data, size);
    if (written > 0) g_written[fd] += written;
    if (signalAt > 0 && g_written[fd] >= signalAt) {
        reached = true;
        RaiseFired("VE_FAULT_WRITE_AT", Setting("VE_FAULT_WRITE_AT_SIGNAL"));
    }
    return written;
}

extern "C" int close(int fd)
{
    static const auto next = Next<int (*)(int)>("close");
    const bool written = Tracked(fd) && g_written[fd] > 0;
    const int signalNumber = written && ConcernsDescriptor(fd) ? Setting("VE_FAULT_CLOSE_SIGNAL") : 0;
    if (Tracked(fd)) g_written[fd] = 0;
    const int result = next(fd);
    if (signalNumber > 0) RaiseFired("VE_FAULT_CLOSE_SIGNAL", signalNumber);
    return result;
}

extern "C" int fchown(int fd, uid_t owner, gid_t group)
{
    static const auto next = Next<int (*)(int, uid_t, gid_t)>("fchown");
    if (Setting("VE_FAULT_FCHOWN_ERRNO") > 0 && ConcernsDescriptor(fd)) {
        NoteFired("VE_FAULT_FCHOWN_ERRNO");
        errno = Setting("VE_FAULT_FCHOWN_ERRNO");
        return -1;
    }
    return next(fd, owner, group);
}

namespace
{
// VE_FAULT_CHMOD_ERRNO for a concerned file of that status, not a folder;
// errno is then set.
bool ChmodFailsFor(const struct stat& status)
{
    if (S_ISDIR(status.st_mode) || Setting("VE_FAULT_CHMOD_ERRNO") <= 0) return false;
    NoteFired("VE_FAULT_CHMOD_ERRNO");
    errno = Setting("VE_FAULT_CHMOD_ERRNO");
    return true;
}

bool ChmodFails(int folder, const char* name, int flags)
{
    struct stat status;
    return ConcernsAt(folder, name) && fstatat(folder, name, &status, flags & AT_SYMLINK_NOFOLLOW) == 0 &&
           ChmodFailsFor(status);
}
}

extern "C" int chmod(const char* path, mode_t mode)
{
    static const auto next = Next<int (*)(const char*, mode_t)>("chmod");
    return ChmodFails(AT_FDCWD, path, 0) ? -1 : next(path, mode);
}

extern "C" int fchmod(int fd, mode_t mode)
{
    static const auto next = Next<int (*)(int, mode_t)>("fchmod");
    struct stat status;
    return ConcernsDescriptor(fd) && fstat(fd, &status) == 0 && ChmodFailsFor(status) ? -1 : next(fd, mode);
}

extern "C" int fchmodat(int folder, const char* name, mode_t mode, int flags)
{
    static const auto next = Next<int (*)(int, const char*, mode_t, int)>("fchmodat");
    return ChmodFails(folder, name, flags) ? -1 : next(folder, name, mode, flags);
}

namespace
{
// VE_FAULT_FLOCK_LATE: the clock is read at the first flock call on such a
// file; a later call that comes after a reading of the process past the bound
// is noted, once.
void NoteLateLockTry(int fd)
{
    const long bound = Setting("VE_FAULT_FLOCK_LATE");
    if (bound <= 0 || !ConcernsDescriptor(fd)) return;
    static long long firstTry = -1;
    static bool noted = false;
    if (firstTry < 0) {
        struct timespec now;
        const int saved = errno;
        if (clock_gettime(CLOCK_MONOTONIC, &now) == 0) firstTry = g_lastReading;
        errno = saved;
    } else if (!noted && g_lastReading >= firstTry + bound * 1000000000LL) {
        noted = true;
        NoteFired("VE_FAULT_FLOCK_LATE");
    }
}
}

extern "C" int flock(int fd, int operation)
{
    static const auto next = Next<int (*)(int, int)>("flock");
    static bool raised = false;
    if (!raised && Setting("VE_FAULT_FLOCK_SIGNAL") > 0 && ConcernsDescriptor(fd)) {
        raised = true;
        RaiseFired("VE_FAULT_FLOCK_SIGNAL", Setting("VE_FAULT_FLOCK_SIGNAL"));
    }
    NoteLateLockTry(fd);
    return next(fd, operation);
}

extern "C" int open(const char* path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = ModeArgument(flags, arguments);
    va_end(arguments);
    if (OpenFails(AT_FDCWD, path)) return -1;
    static const auto next = Next<int (*)(const char*, int, ...)>("open");
    return next(path, flags, mode);
}

// The same function under its large-file name.
extern "C" int open64(const char* path, int flags, ...) __attribute__((alias("open")));

extern "C" int openat(int folder, const char* path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = ModeArgument(flags, arguments);
    va_end(arguments);
    if (OpenFails(folder, path)) return -1;
    static const auto next = Next<int (*)(int, const char*, int, ...)>("openat");
    return next(folder, path, flags, mode);
}

extern "C" int openat64(int folder, const char* path, int flags, ...) __attribute__((alias("openat")));

// The checked forms that a build with _FORTIFY_SOURCE calls for openings that
// create nothing.
extern "C" int __open_2(const char* path, int flags) { return open(path, flags); }
extern "C" int __open64_2(const char* path, int flags) { return open(path, flags); }
extern "C" int __openat_2(int folder, const char* path, int flags) { return openat(folder, path, flags); }
extern "C" int __openat64_2(int folder, const char* path, int flags) { return openat(folder, path, flags); }

extern "C" int link(const char* from, const char* to)
{
    static const auto next = Next<int (*)(const char*, const char*)>("link");
    return OpenFails(AT_FDCWD, to) ? -1 : next(from, to);
}

extern "C" int linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags)
{
    static const auto next = Next<int (*)(int, const char*, int, const char*, int)>("linkat");
    return OpenFails(toFolder, to) ? -1 : next(fromFolder, from, toFolder, to, flags);
}

extern "C" int rename(const char* from, const char* to)
{
    static const auto next = Next<int (*)(const char*, const char*)>("rename");
    BeforeRename(AT_FDCWD, to);
    return AfterRename(AT_FDCWD, to, next(from, to));
}

extern "C" int renameat(int fromFolder, const char* from, int toFolder, const char* to)
{
    static const auto next = Next<int (*)(int, const char*, int, const char*)>("renameat");
    BeforeRename(toFolder, to);
    return AfterRename(toFolder, to, next(fromFolder, from, toFolder, to));
}

extern "C" int renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned int flags)
{
    static const auto next = Next<int (*)(int, const char*, int, const char*, unsigned int)>("renameat2");
    BeforeRename(toFolder, to);
    return AfterRename(toFolder, to, next(fromFolder, from, toFolder, to, flags));
}

// CLOCK_MONOTONIC n times as fast (VE_FAULT_CLOCK_SPEED=n), from the first
// reading of the process on; the reading is kept for VE_FAULT_FLOCK_LATE.
extern "C" int clock_gettime(clockid_t clock, struct timespec* time)
{
    static const auto next = Next<int (*)(clockid_t, struct timespec*)>("clock_gettime");
    const int result = next(clock, time);
    if (result != 0 || clock != CLOCK_MONOTONIC) return result;
    const long speed = Setting("VE_FAULT_CLOCK_SPEED");
    static long long start = -1;   // nanoseconds; set by the first reading
    const long long now = static_cast<long long>(time->tv_sec) * 1000000000LL + time->tv_nsec;
    if (start < 0) start = now;
    const long long given = speed <= 1 ? now : start + (now - start) * speed;
    time->tv_sec = static_cast<time_t>(given / 1000000000LL);
    time->tv_nsec = static_cast<long>(given % 1000000000LL);
    g_lastReading = given;
    return result;
}

// The wall clock stopped at VE_FAULT_WALL_CLOCK=s.
extern "C" int gettimeofday(struct timeval* time, void* zone)
{
    static const auto next = Next<int (*)(struct timeval*, void*)>("gettimeofday");
    static bool noted = false;
    const int seconds = Setting("VE_FAULT_WALL_CLOCK");
    if (seconds <= 0) return next(time, zone);
    if (!noted) {
        noted = true;
        NoteFired("VE_FAULT_WALL_CLOCK");
    }
    time->tv_sec = static_cast<time_t>(seconds);
    time->tv_usec = 0;
    return 0;
}

namespace
{
bool g_faultedInLibrary = false;

// The library is not to be called again once it faulted: a second fault, as a
// library left midway would give, that no handler can take.
[[noreturn]] void FaultAgain(const char* routine)
{
    char line[128];
    size_t length = 0;
    Append(line, sizeof line, length, "VeTestFaultShim: netCDF called after its fault: ");
    Append(line, sizeof line, length, routine);
    Append(line, sizeof line, length, "\n");
    if (write(STDERR_FILENO, line, length) < 0) {
        // The fault follows all the same.
    }
    signal(SIGSEGV, SIG_DFL);
    sigset_t segv;
    sigemptyset(&segv);
    sigaddset(&segv, SIGSEGV);
    sigprocmask(SIG_UNBLOCK, &segv, nullptr);   // a handler left by a throw keeps it blocked
    raise(SIGSEGV);
    _exit(128 + SIGSEGV);
}

int NetCdfCall(const char* routine, int (*next)(int), int ncid)
{
    if (g_faultedInLibrary) FaultAgain(routine);
    const char* faulting = std::getenv("VE_FAULT_SEGV_IN");
    if (faulting != nullptr && std::strcmp(faulting, routine) == 0) {
        g_faultedInLibrary = true;
        RaiseFired("VE_FAULT_SEGV_IN", SIGSEGV);
    }
    return next(ncid);
}
}

#define VE_SHIM_NETCDF(routine)                                                                                        \
    extern "C" int routine(int ncid)                                                                                   \
    {                                                                                                                  \
        static const auto next = Next<int (*)(int)>(#routine);                                                         \
        return NetCdfCall(#routine, next, ncid);                                                                       \
    }
VE_SHIM_NETCDF(nc_enddef)
VE_SHIM_NETCDF(nc_redef)
VE_SHIM_NETCDF(nc_sync)
VE_SHIM_NETCDF(nc_close)
VE_SHIM_NETCDF(nc_abort)
#undef VE_SHIM_NETCDF

__attribute__((constructor)) static void LeaveStaleErrno()
{
    if (Setting("VE_FAULT_STALE_ERRNO") <= 0) return;
    NoteFired("VE_FAULT_STALE_ERRNO");
    errno = Setting("VE_FAULT_STALE_ERRNO");
}
