// Fault injection for end-to-end runs, preloaded into the program (LD_PRELOAD).
// The environment names the faults; each concerns the files whose path
// contains the text of VE_FAULT_PATH:
//   VE_FAULT_CLOSE_SIGNAL=n   raises signal n right after such a file, once
//                             written to, is closed (the library's close)
//   VE_FAULT_RENAME_SIGNAL=n  raises signal n just before such a file is the
//                             target of a rename (the publication)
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
//   VE_FAULT_OPEN_ERRNO=n     fails open of such a path with errno n (only the
//   VE_FAULT_OPEN_COUNT=k     first k such openings, when that is set)
//   VE_FAULT_AS_ROOM=n        at the first read or write of such a file, limits
//                             the process's address space (RLIMIT_AS) to its
//                             current size plus n bytes: memory runs out soon after
//   VE_FAULT_STALE_ERRNO=n    (any file) leaves the system error number at n
//                             when the library is loaded, as a call that failed
//                             harmlessly during start-up leaves it
//   VE_FAULT_SEGV_IN=routine  raises SIGSEGV inside the first call of that netCDF
//                             routine (nc_enddef, nc_redef, nc_sync, nc_close or
//                             nc_abort), as a fault in the library does; a later
//                             call of any of them is a second fault, which ends
//                             the process by SIGSEGV whatever its disposition (a
//                             line on standard error tells it)
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace
{
// Bytes written to concerned files, by descriptor, since they were opened.
long g_written[4096];

int Setting(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? std::atoi(value) : 0;
}

bool Concerns(const char* path)
{
    const char* pattern = std::getenv("VE_FAULT_PATH");
    return pattern != nullptr && *pattern != '\0' && std::strstr(path, pattern) != nullptr;
}

bool ConcernsDescriptor(int fd)
{
    char link[64], path[PATH_MAX];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t length = readlink(link, path, sizeof path - 1);
    if (length <= 0) return false;
    path[length] = '\0';
    return Concerns(path);
}

bool Tracked(int fd) { return fd >= 0 && fd < static_cast<int>(sizeof g_written); }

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
    setrlimit(RLIMIT_AS, &bounds);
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
        raise(signalNumber);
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
        raise(Setting("VE_FAULT_WRITE_AT_SIGNAL"));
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
    if (signalNumber > 0) raise(signalNumber);
    return result;
}

extern "C" int fchown(int fd, uid_t owner, gid_t group)
{
    static const auto next = Next<int (*)(int, uid_t, gid_t)>("fchown");
    if (Setting("VE_FAULT_FCHOWN_ERRNO") > 0 && ConcernsDescriptor(fd)) {
        errno = Setting("VE_FAULT_FCHOWN_ERRNO");
        return -1;
    }
    return next(fd, owner, group);
}

namespace
{
int OpenPath(const char* path, int flags, va_list arguments)
{
    const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) != 0 ? static_cast<mode_t>(va_arg(arguments, int)) : 0;
    static int failed = 0;
    const bool counted = std::getenv("VE_FAULT_OPEN_COUNT") != nullptr;
    if (Setting("VE_FAULT_OPEN_ERRNO") > 0 && Concerns(path) && (!counted || failed < Setting("VE_FAULT_OPEN_COUNT"))) {
        ++failed;
        errno = Setting("VE_FAULT_OPEN_ERRNO");
        return -1;
    }
    static const auto next = Next<int (*)(const char*, int, ...)>("open");
    return next(path, flags, mode);
}
}

extern "C" int open(const char* path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const int fd = OpenPath(path, flags, arguments);
    va_end(arguments);
    return fd;
}

// The same function under its large-file name.
extern "C" int open64(const char* path, int flags, ...) __attribute__((alias("open")));

extern "C" int rename(const char* from, const char* to)
{
    static const auto next = Next<int (*)(const char*, const char*)>("rename");
    if (Concerns(to) && Setting("VE_FAULT_RENAME_SIGNAL") > 0) raise(Setting("VE_FAULT_RENAME_SIGNAL"));
    return next(from, to);
}

namespace
{
bool g_faultedInLibrary = false;

// The library is not to be called again once it faulted: a second fault, as a
// library left midway would give, that no handler can take.
[[noreturn]] void FaultAgain(const char* routine)
{
    char line[128];
    const int length =
        std::snprintf(line, sizeof line, "VeTestFaultShim: netCDF called after its fault: %s\n", routine);
    if (length > 0 && write(STDERR_FILENO, line, static_cast<size_t>(length)) < 0) {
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
        raise(SIGSEGV);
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
    if (Setting("VE_FAULT_STALE_ERRNO") > 0) errno = Setting("VE_FAULT_STALE_ERRNO");
}
