// @(#) VELMORAN VeStcFile.h 1.6 08/10/24
//
// Files of the toolkit:
// - whole-file text: a file's bytes read into a string and a string written
//   over a file, byte for byte (NUL included, no line-end or character-set
//   conversion);
// - the file object: the operating system's status of one path, read once when
//   the object is built (symbolic links followed), and questions about it;
// - file commands run through the shell (copy, move, rename, remove, make
//   writable), and temporary file names.
#ifndef VESTCFILE_H
#define VESTCFILE_H

#include "VeStcError.h"

#include <string>
#include <sys/stat.h>

class VeTime;

class VeStcFile
{
public:
    // Never throws: a failure leaves the object bad (IsBad() 1).
    explicit VeStcFile(const std::string& path);
    virtual ~VeStcFile();

    virtual int IsBad() const;
    // Last component of the path (also on a bad object).
    virtual void FileName(std::string& out) const;
    virtual std::string FileName() const;
    // Type of the file, or of a symbolic link's target; 0 on a bad object.
    virtual int IsReg() const;
    virtual int IsDir() const;
    virtual int IsLink() const;
    virtual int IsSock() const;
    // Hard links and size in bytes; 0 on a bad object.
    virtual int Link() const;
    virtual long Size() const;
    // ctime text (newline included) of the last access time; "" on a bad object.
    std::string LastModified() const;
    // New time value from the last modification time (the caller deletes it);
    // the invalid time on a bad object.
    VeTime* LastAccessed() const;
    // Whole records of recordSize bytes after header bytes; -1 when there are
    // fewer bytes than the header, for a record size not above 0 and on a bad object.
    long Record(int header, int recordSize);

    // Replaces text by the file's bytes; on failure text is left unchanged. Only
    // a regular file of at most k_maxTextSize bytes is read (errors 223 and 224).
    static void FileToString(const std::string& path, std::string& text);
    static const long k_maxTextSize = 16L * 1024 * 1024;

    // Opens a file for reading and returns its descriptor, or -1 (errno set)
    // when it cannot be opened. Anything but a regular file (a folder, a device
    // such as /dev/zero, a FIFO) may never end and is refused with error 223 and
    // the path; the open does not wait for a FIFO's writer.
    static int OpenRegularFile(const std::string& path);
    // Error 223 with the path: the file at an output's path is not a regular
    // file (a folder, a device, a FIFO), and an output is never put in its place.
    [[noreturn]] static void RefuseNotReplaceable(const std::string& path);
    // Creates or truncates the file and writes every byte of text.
    static void StringToFile(const std::string& path, const std::string& text);

    // Shell commands; only a shell that cannot be started is an error, except
    // for Move, which removes the source only after a copy that succeeded.
    static void Copy(const std::string& source, const std::string& destination);
    static void RemoteCopy(const std::string& source, const std::string& destination);
    static void Move(const std::string& source, const std::string& destination);
    static void Rename(const std::string& source, const std::string& destination);
    static void Remove(const std::string& path);
    static void MakeWritable(const std::string& path);

    // "/tmp/" + the current time as %Y%m%d%H%M%S + ".ve"; no file is created and
    // calls within one second give the same name.
    static std::string GetTemporaryFileName();

private:
    // Copy with its handler; returns the exit status of the copy command.
    static int CopyFile(const std::string& source, const std::string& destination);

    std::string name;
    int bad;
    struct stat status;
};

#endif
