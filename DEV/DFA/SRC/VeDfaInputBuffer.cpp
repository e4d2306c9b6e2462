// @(#) VELMORAN VeDfaInputBuffer.cpp 1.1 26/12/12
#include "VeDfaInputBuffer.h"

#include "VeStcFile.h"
#include "VeStcSignal.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

// A std::streambuf that fills its get area from a regular file, one read() of a buffer's size at a
// time, and counts the line left open across pieces so that a line longer than the limit given to
// Open ends input. A read error, a too-long line, or an interrupted read with a signal pending
// also ends it. The error and too-long states last until Close, which Open calls first.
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

int VeDfaInputBuffer::AddsTooLongLine(std::size_t size)
{
    // Only the line that runs on from the pieces before, and the one left open
    // at the end of this piece, can be longer than a piece; the limit is far
    // above the piece's size.
    const char* const firstFeed = static_cast<const char*>(std::memchr(buffer_, '\n', size));
    if (firstFeed == nullptr) {
        lineLength_ += size;
        return lineLength_ > maxLineLength_ ? 1 : 0;
    }
    // Example: 30 bytes carried over and the first feed at offset 20 finish a line of 50.
    const std::size_t ended = lineLength_ + static_cast<std::size_t>(firstFeed - buffer_);
    const char* const lastFeed = static_cast<const char*>(memrchr(buffer_, '\n', size));
    // The bytes after the last feed open the next line; a piece ending in a feed leaves 0.
    lineLength_ = static_cast<std::size_t>(buffer_ + size - lastFeed - 1);
    return ended > maxLineLength_ || lineLength_ > maxLineLength_ ? 1 : 0;
}

VeDfaInputBuffer::int_type VeDfaInputBuffer::underflow()
{
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    while (fd_ >= 0 && error_ == 0 && lineTooLong_ == 0) {
        const ssize_t n = ::read(fd_, buffer_, sizeof buffer_);
        if (n > 0) {
            // The piece that makes a line too long never reaches the get area.
            if (AddsTooLongLine(static_cast<std::size_t>(n))) {
                lineTooLong_ = 1;
                break;
            }
            setg(buffer_, buffer_, buffer_ + n);
            return traits_type::to_int_type(*gptr());
        }
        if (n == 0) break;
        // An interrupted read is retried unless a signal is pending.
        if (errno != EINTR) error_ = errno;
        else if (VeStcSignal::HasPending()) break;
    }
    return traits_type::eof();
}
