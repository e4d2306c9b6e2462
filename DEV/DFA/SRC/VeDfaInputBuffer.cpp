// @(#) VELMORAN VeDfaInputBuffer.cpp 1.1 26/12/12
#include "VeDfaInputBuffer.h"

#include "VeStcSignal.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

[[maybe_unused]] static const char* const VeDfaInputBuffer_sccsId = "@(#) VELMORAN VeDfaInputBuffer.cpp 1.1 26/12/12";

VeDfaInputBuffer::VeDfaInputBuffer() : fd_(-1) {}

VeDfaInputBuffer::~VeDfaInputBuffer() { Close(); }

int VeDfaInputBuffer::Open(const std::string& path)
{
    Close();
    fd_ = ::open(path.c_str(), O_RDONLY);
    struct stat status;
    if (fd_ >= 0 && (fstat(fd_, &status) != 0 || S_ISDIR(status.st_mode))) Close();   // a folder is no text
    setg(buffer_, buffer_, buffer_);
    return IsOpen();
}

void VeDfaInputBuffer::Close()
{
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    setg(buffer_, buffer_, buffer_);
}

VeDfaInputBuffer::int_type VeDfaInputBuffer::underflow()
{
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    while (fd_ >= 0) {
        const ssize_t n = ::read(fd_, buffer_, sizeof buffer_);
        if (n > 0) {
            setg(buffer_, buffer_, buffer_ + n);
            return traits_type::to_int_type(*gptr());
        }
        if (n == 0 || errno != EINTR || VeStcSignal::HasPending()) break;
    }
    return traits_type::eof();
}
