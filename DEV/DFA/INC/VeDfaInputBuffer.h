// @(#) VELMORAN VeDfaInputBuffer.h 1.1 26/12/12
//
// Stream buffer of a file read by the line file. Unlike the standard file
// buffer, a read interrupted by a signal that waits for its safe point ends the
// input (end of file) instead of being retried, so that a run blocked on a slow
// input still reaches the safe point and ends as the signal asks. A read that
// fails, and a line that runs on past the length limit, also end the input; the
// buffer keeps why, so that its reader does not take either for the end of the file.
#ifndef VEDFAINPUTBUFFER_H
#define VEDFAINPUTBUFFER_H

#include <cstddef>
#include <streambuf>
#include <string>

class VeDfaInputBuffer : public std::streambuf
{
public:
    // The most characters one read of the file takes.
    static constexpr std::size_t k_pieceSize = 65536;

    VeDfaInputBuffer();
    ~VeDfaInputBuffer() override;

    // 1 when the file could be opened for reading; a path that is not a regular
    // file is refused with error 223 (VeStcFile::OpenRegularFile).
    int Open(const std::string& path, std::size_t maxLineLength);
    void Close();
    int IsOpen() const { return fd_ >= 0 ? 1 : 0; }
    // The system error number of the read that failed, 0 when none did.
    int GetError() const { return error_; }
    // 1 when a line longer than the limit was met.
    int IsLineTooLong() const { return lineTooLong_; }

protected:
    int_type underflow() override;

private:
    // Counts the lengths of the lines that a piece just read adds to; 1 when one
    // of them passes the limit.
    int AddsTooLongLine(std::size_t size);

    VeDfaInputBuffer(const VeDfaInputBuffer&) = delete;
    VeDfaInputBuffer& operator=(const VeDfaInputBuffer&) = delete;

    int fd_;
    int error_;
    int lineTooLong_;
    std::size_t maxLineLength_;
    std::size_t lineLength_;   // characters read since the last line feed
    char buffer_[k_pieceSize];
};

#endif
