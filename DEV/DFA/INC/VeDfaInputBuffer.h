// @(#) VELMORAN VeDfaInputBuffer.h 1.1 26/12/12
//
// Stream buffer of a file read by the line file. Unlike the standard file
// buffer, a read interrupted by a signal that waits for its safe point ends the
// input (end of file) instead of being retried, so that a run blocked on a slow
// input (a pipe, a FIFO) still reaches the safe point and ends as the signal asks.
#ifndef VEDFAINPUTBUFFER_H
#define VEDFAINPUTBUFFER_H

#include <streambuf>
#include <string>

class VeDfaInputBuffer : public std::streambuf
{
public:
    VeDfaInputBuffer();
    ~VeDfaInputBuffer() override;

    // 1 when the file could be opened for reading.
    int Open(const std::string& path);
    void Close();
    int IsOpen() const { return fd_ >= 0 ? 1 : 0; }

protected:
    int_type underflow() override;

private:
    VeDfaInputBuffer(const VeDfaInputBuffer&) = delete;
    VeDfaInputBuffer& operator=(const VeDfaInputBuffer&) = delete;

    int fd_;
    char buffer_[8192];
};

#endif
