// @(#) VELMORAN VeDfaInputBuffer.cpp 1.1 26/12/12
#include "VeDfaInputBuffer.h"

#include "VeStcFile.h"
#include "VeStcSignal.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

[[maybe_unused]] static const char* const VeDfaInputBuffer_sccsId = "@(#) VELMORAN VeDfaInputBuffer.cpp 1.1 26/12/12";

VeDfaInputBuffer::VeDfaInputBuffer() : fd_(-1), error_(0), lineTooLong_(0), maxLineLength_(0), lineLength_(0) {}

VeDfaInputBuffer::~VeDfaInputBuffer() { Close(); }

int VeDfaInputBuffer::Open(const std::string& path, std::size_t maxLineLength)
{
    Close();
    fd_ = VeStcFile::OpenRegularFile(path);
    maxLineLength_ = maxLineLength;
    return IsOpen();
}

void VeDfaInputBuffer::Close()
{
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    error_ = 0;
    lineTooLong_ = 0;
    lineLength_ = 0;
    setg(buffer_, buffer_, buffer_);
}

VeDfaInputBuffer::int_type VeDfaInputBuffer::underflow()
{
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    while (fd_ >= 0 && error_ == 0 && lineTooLong_ == 0) {
        const ssize_t n = ::read(fd_, buffer_, sizeof buffer_);
        if (n > 0) {
            // The line still open at the end of this piece is too long as soon
            // as its length passes the limit: it is not held any further.
            const char* const lastFeed = static_cast<const char*>(memrchr(buffer_, '\n', static_cast<std::size_t>(n)));
            lineLength_ = lastFeed != nullptr ? static_cast<std::size_t>(buffer_ + n - lastFeed - 1)
                                              : lineLength_ + static_cast<std::size_t>(n);
            if (lineLength_ > maxLineLength_) {
                lineTooLong_ = 1;
                break;
            }
            setg(buffer_, buffer_, buffer_ + n);
            return traits_type::to_int_type(*gptr());
        }
        if (n == 0) break;
        if (errno != EINTR) error_ = errno;
        else if (VeStcSignal::HasPending()) break;
    }
    return traits_type::eof();
}
