// @(#) VELMORAN VeStcFile.cpp 1.6 08/10/24
#include "VeStcFile.h"

#include "VeStcDirectory.h"
#include "VeStcError.h"
#include "VeTime.h"

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <initializer_list>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

[[maybe_unused]] static const char* const VeStcFile_sccsId = "@(#) VELMORAN VeStcFile.cpp 1.6 08/10/24";

static const VeStcUnit k_unit(4, "VeStcFile 1.6");

static const std::string VeStc_k_systemCp = "/bin/cp";
static const std::string VeStc_k_systemUserChmod = "/bin/chmod u+w";
static const std::string VeStc_k_systemRcp = "/bin/rcp";
static const std::string VeStc_k_systemMv = "/bin/mv -f";
static const std::string VeStc_k_systemRm = "/bin/rm -f";
static const std::string VeStc_k_systemGroupChmod = "/bin/chmod g+w";
static const std::string VeStc_k_temporaryDirectory = "/tmp/";

// The command, "--" (so that a path beginning with "-" is not taken for an
// option), then each argument quoted for the shell so that it names exactly
// that path, blanks and shell characters included, and runs nothing else:
// 'argument' with every ' written as '\''.
static std::string BuildCommand(const std::string& command, std::initializer_list<std::string> arguments)
{
    std::string line = command + " --";
    for (const std::string& argument : arguments) {
        line += " '";
        for (const char c : argument) {
            if (c == '\'') line += "'\\''";
            else line += c;
        }
        line += "'";
    }
    return line;
}

// Runs one command line through the shell and returns its exit status (a
// command ended by a signal counts as failed). A shell that cannot be started
// is error 208 with the command line.
static int RunCommand(const std::string& command)
{
    const int status = std::system(command.c_str());
    if (status == -1) k_unit.RaiseFailedCall(__LINE__, 208, command);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

VeStcFile::VeStcFile(const std::string& path) : name(path), bad(1), status()
{
    const bool built = k_unit.Guard(__LINE__, 203, [&] {
        if (name.empty()) k_unit.Raise(__LINE__, 201);
        if (stat(name.c_str(), &status) != 0) k_unit.RaiseFailedCall(__LINE__, 202, name);
    });
    bad = built ? 0 : 1;
}

VeStcFile::~VeStcFile() {}

int VeStcFile::IsBad() const { return bad; }

void VeStcFile::FileName(std::string& out) const
{
    k_unit.Trace(__LINE__, 204, [&] { out = FileName(); });
}

std::string VeStcFile::FileName() const
{
    return k_unit.Trace(__LINE__, 204, [&] { return VeStcDirectory::GetName(name); });
}

int VeStcFile::IsReg() const { return !bad && (status.st_mode & S_IFMT) == S_IFREG ? 1 : 0; }
int VeStcFile::IsDir() const { return !bad && (status.st_mode & S_IFMT) == S_IFDIR ? 1 : 0; }
int VeStcFile::IsLink() const { return !bad && (status.st_mode & S_IFMT) == S_IFLNK ? 1 : 0; }
int VeStcFile::IsSock() const { return !bad && (status.st_mode & S_IFMT) == S_IFSOCK ? 1 : 0; }

int VeStcFile::Link() const { return bad ? 0 : static_cast<int>(status.st_nlink); }

long VeStcFile::Size() const { return bad ? 0 : static_cast<long>(status.st_size); }

std::string VeStcFile::LastModified() const
{
    // ctime's text, from the fields of the operating system's zone without leap seconds.
    std::tm fields;
    char text[64];
    if (bad || !VeTime::LocalFieldsFromUnix(status.st_atime, fields) || asctime_r(&fields, text) == nullptr)
        return "";
    return text;
}

VeTime* VeStcFile::LastAccessed() const
{
    // The modification time broken down in the operating system's zone, then
    // read back in the process reference zone.
    std::tm fields;
    if (bad || !VeTime::LocalFieldsFromUnix(status.st_mtime, fields)) return new VeTime(0u);
    return new VeTime(VeTime::FromUnix(VeTime::UnixFromFields(fields)));
}

long VeStcFile::Record(int header, int recordSize)
{
    if (bad || recordSize <= 0) return -1;
    const long records = (Size() - header) / recordSize;
    return records < 0 ? -1 : records;
}

int VeStcFile::OpenRegularFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat fileStatus;
    if (fstat(fd, &fileStatus) != 0 || !S_ISREG(fileStatus.st_mode)) {
        ::close(fd);
        k_unit.Raise(__LINE__, 223, path);
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

void VeStcFile::RefuseNotReplaceable(const std::string& path) { k_unit.Raise(__LINE__, 223, path); }

void VeStcFile::FileToString(const std::string& path, std::string& text)
{
    k_unit.Trace(__LINE__, 206, [&] {
        const int fd = OpenRegularFile(path);
        if (fd < 0) k_unit.RaiseFailedCall(__LINE__, 205, path);
        // Read into a scratch text so that a failing read leaves the caller's
        // text as it was; a file that grows past the limit while it is read is
        // refused like one that was too large from the start.
        std::string content;
        char chunk[8192];
        ssize_t n = 0;
        while (static_cast<long>(content.size()) <= k_maxTextSize && (n = ::read(fd, chunk, sizeof chunk)) != 0) {
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) break;
            content.append(chunk, static_cast<std::string::size_type>(n));
        }
        ::close(fd);
        if (n < 0) k_unit.RaiseFailedCall(__LINE__, 222, path);
        if (static_cast<long>(content.size()) > k_maxTextSize) k_unit.Raise(__LINE__, 224, path);
        text.swap(content);
    });
}

void VeStcFile::StringToFile(const std::string& path, const std::string& text)
{
    k_unit.Trace(__LINE__, 207, [&] {
        std::ofstream out(path.c_str(), std::ios::out | std::ios::trunc | std::ios::binary);
        if (!out.good()) k_unit.RaiseFailedCall(__LINE__, 205, path);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        out.close();
        // A full disk or a failing close would otherwise leave a short file
        // behind a call that looked successful.
        if (!out.good()) k_unit.RaiseFailedCall(__LINE__, 221, path);
    });
}

int VeStcFile::CopyFile(const std::string& source, const std::string& destination)
{
    return k_unit.Trace(__LINE__, 209, [&] {
        const int copied = RunCommand(BuildCommand(VeStc_k_systemCp, {source, destination}));
        RunCommand(BuildCommand(VeStc_k_systemUserChmod, {destination}));
        return copied;
    });
}

void VeStcFile::Copy(const std::string& source, const std::string& destination)
{
    CopyFile(source, destination);
}

void VeStcFile::RemoteCopy(const std::string& source, const std::string& destination)
{
    k_unit.Trace(__LINE__, 210, [&] { RunCommand(BuildCommand(VeStc_k_systemRcp, {source, destination})); });
}

void VeStcFile::Move(const std::string& source, const std::string& destination)
{
    k_unit.Trace(__LINE__, 211, [&] {
        // The source goes only when its copy is known to be there.
        const int copied = CopyFile(source, destination);
        if (copied != 0 || !VeStcDirectory::Exists(destination))
            k_unit.Raise(__LINE__, 220, BuildCommand(VeStc_k_systemCp, {source, destination}));
        Remove(source);
    });
}

void VeStcFile::Rename(const std::string& source, const std::string& destination)
{
    k_unit.Trace(__LINE__, 212, [&] {
        RunCommand(BuildCommand(VeStc_k_systemMv, {source, destination}));
        RunCommand(BuildCommand(VeStc_k_systemUserChmod, {destination}));
    });
}

void VeStcFile::Remove(const std::string& path)
{
    k_unit.Trace(__LINE__, 213, [&] { RunCommand(BuildCommand(VeStc_k_systemRm, {path})); });
}

void VeStcFile::MakeWritable(const std::string& path)
{
    k_unit.Trace(__LINE__, 214, [&] {
        RunCommand(BuildCommand(VeStc_k_systemUserChmod, {path}));
        RunCommand(BuildCommand(VeStc_k_systemGroupChmod, {path}));
    });
}

std::string VeStcFile::GetTemporaryFileName()
{
    return VeStc_k_temporaryDirectory + VeTime().Format("%Y%m%d%H%M%S") + ".ve";
}
