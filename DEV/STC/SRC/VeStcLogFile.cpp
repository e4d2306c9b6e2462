// @(#) VELMORAN VeStcLogFile.cpp 1.3 08/10/24
#include "VeStcLogFile.h"

#include "VeStcError.h"
#include "VeStcNamedFile.h"
#include "VeStcTools.h"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

[[maybe_unused]] static const char* const VeStcLogFile_sccsId = "@(#) VELMORAN VeStcLogFile.cpp 1.3 08/10/24";

static const VeStcUnit k_unit(4, "VeStcLogFile 1.3");

namespace
{
// The longest a run waits for the log's lock, in all its records: nanoseconds.
const long long k_lockWait = 3000000000LL;

// The monotonic clock in nanoseconds; -1 when it cannot be read.
long long MonotonicNanoseconds()
{
    timespec now;
    if (clock_gettime(CLOCK_MONOTONIC, &now) != 0) return -1;
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}
}

VeStcLogFile::VeStcLogFile(const std::string& fileName)
    : bad(1), name(fileName), descriptor(-1), handlePresent(0), lockWaitLeft(k_lockWait)
{
    const bool usable = k_unit.Guard(91, 302, [&] {
        const int check = folder.Enter(name) ? OpenForAppend(O_WRONLY) : -1;
        if (check < 0) k_unit.RaiseFailedCall(72, 301, name);
        close(check);
    });
    bad = usable ? 0 : 1;
}

VeStcLogFile::~VeStcLogFile()
{
    // Open only where an exception that is not the system's own cut a record's append short.
    if (descriptor >= 0) close(descriptor);
}

int VeStcLogFile::IsBad() const { return bad; }

void VeStcLogFile::AddMessage(const std::string& text)
{
    k_unit.Trace(179, 303, [&] {
        Open();
        // A record that an earlier append left cut (a full disk, a file-size
        // limit, in this run or another) has no line end: this one starts on a
        // line of its own all the same. The look at the log's end and the append
        // are made under the lock that every run takes for them, so that the end
        // of a record that another run is appending at that moment is not taken
        // for a cut one.
        LockForAppend();
        const bool written = EndsWithLineEnd() ? WriteWhole(text) : WriteWhole("\n" + text);
        {
            // A failed write loses this record only (a full disk for a moment):
            // the log is closed all the same, and the next record opens it again.
            const VeStcKeepErrno keep;
            Close();
        }
        if (!written) {
            bad = 1;
            k_unit.RaiseFailedCall(161, 307);
        }
    });
}

bool VeStcLogFile::WriteWhole(const std::string& text) const
{
    // The runs of a processing chain share one log: a record goes in one write to
    // a descriptor opened for appending, so that another run's record cannot land
    // inside it. A regular file takes less only when the disk is full or a limit
    // was hit; the rest is then written again, which reports the cause. A write
    // that a signal interrupted fails the record, as any failed write does.
    return VeStcTools_WriteAll(descriptor, text.data(), text.size(), false);
}

void VeStcLogFile::LockForAppend()
{
    // Held for one append only, and released when the descriptor is closed.
    // Whoever may open the log may take it too and keep it (another user who
    // may read it, a run that is stopped), and a file system may have no
    // locks: a run waits for it 3 s in all, not for each record. Once they are
    // spent, a record goes unlocked unless the lock is free at once.
    const timespec pause = {0, 1000000};
    const long long start = MonotonicNanoseconds();
    long long waited = 0;
    while (flock(descriptor, LOCK_EX | LOCK_NB) != 0 && (errno == EWOULDBLOCK || errno == EINTR) && start >= 0 &&
           waited < lockWaitLeft) {
        nanosleep(&pause, nullptr);
        const long long now = MonotonicNanoseconds();
        waited = now < 0 ? lockWaitLeft : now - start;
    }
    lockWaitLeft -= std::min(waited, lockWaitLeft);
}

bool VeStcLogFile::EndsWithLineEnd() const
{
    struct stat status;
    char last = '\n';
    if (fstat(descriptor, &status) != 0 || status.st_size == 0) return true;
    // A log that may be appended to but not read is taken as it is.
    if (pread(descriptor, &last, 1, status.st_size - 1) != 1) return true;
    return last == '\n';
}

void VeStcLogFile::Open()
{
    k_unit.Trace(237, 305, [&] {
        if (handlePresent) k_unit.Raise(214, 304);
        // Read as well, for the last byte of the log (EndsWithLineEnd).
        descriptor = OpenForAppend(O_RDWR);
        if (descriptor < 0 && errno == EACCES) descriptor = OpenForAppend(O_WRONLY);
        if (descriptor < 0) {
            // Nothing is held: the next record tries again.
            bad = 1;
            k_unit.RaiseFailedCall(225, 301);
        }
        handlePresent = 1;
    });
}

int VeStcLogFile::OpenForAppend(int access) const
{
    // A log that exists is opened without O_CREAT: in a folder that every user
    // may write (sticky, as /tmp), the kernel's fs.protected_regular refuses
    // O_CREAT on a file that neither the process nor the folder's owner owns,
    // even when the file lets everyone write it. A link at its name is followed
    // by the link rule, and only a regular file is taken (or the null device,
    // which throws the records away on purpose): a FIFO or another device would
    // block the run or swallow its records. Records are appended in place: a
    // hard link in a shared folder is refused.
    //
    // The log's folder is the one held since start-up, so that the records of a
    // run go to one place whatever its working folder is meanwhile.
    const int flags = access | O_APPEND;
    const int options = VeStcNamedFile_k_inPlace | VeStcNamedFile_k_nullDevice;
    VeStcNamedFile file;
    int fd = file.LocateAndOpen(folder.Name(), flags, options, folder.Folder());
    if (fd >= 0 || errno != ENOENT || file.Folder() < 0) return fd;
    // Missing: created (the file a permitted link names, when one stands
    // there), unless another run created it in the meantime.
    fd = file.CreateNew(flags, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
    return file.LocateAndOpen(folder.Name(), flags, options, folder.Folder());
}

void VeStcLogFile::Close()
{
    k_unit.Trace(290, 310, [&] {
        if (!handlePresent) k_unit.Raise(272, 309);
        if (descriptor >= 0) close(descriptor);
        descriptor = -1;
        handlePresent = 0;
    });
}
