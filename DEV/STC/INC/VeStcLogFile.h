// @(#) VELMORAN VeStcLogFile.h 1.3 08/10/24
//
// The system's append-only text log: opened for appending, written and closed
// again for every record, so no handle stays open between records.
#ifndef VESTCLOGFILE_H
#define VESTCLOGFILE_H

#include "VeStcNamedFile.h"

#include <string>

class VeStcLogFile
{
public:
    // Checks at once that the file can be appended to (creating it when
    // missing); never raises, a failure leaves the object bad.
    explicit VeStcLogFile(const std::string& name);
    virtual ~VeStcLogFile();

    virtual int IsBad() const;
    // Open for appending / close again; raise VeStc_e_Error on failure.
    virtual void Open();
    virtual void Close();

    // Appends the text unchanged; raises VeStc_e_Error on failure.
    void AddMessage(const std::string& text);

private:
    VeStcLogFile(const VeStcLogFile&) = delete;
    VeStcLogFile& operator=(const VeStcLogFile&) = delete;

    // Opens the log for appending with the access given (O_RDWR or O_WRONLY),
    // creating it when it does not exist; only a regular file (or the null
    // device) in the log's folder, reached by the link and hard-link rules of
    // VeStcNamedFile; -1 and errno as the opening left it.
    int OpenForAppend(int access) const;
    // Writes the whole text to the open descriptor; false when the file took less.
    bool WriteWhole(const std::string& text) const;
    // Takes the advisory lock under which every run appends its records,
    // waiting for it no longer than what is left of the run's wait.
    void LockForAppend();
    // True when the open log is empty or ends with a line end (or cannot be read).
    bool EndsWithLineEnd() const;

    int bad;
    std::string name;
    VeStcNamedFile folder;   // the log's folder, held from start-up, and the log's name in it
    int descriptor;   // opened for appending while a record is appended; -1 otherwise
    // 1 from an Open to its Close; a failed open sets nothing, and a failed
    // write closes the log again: the next record opens it anew.
    int handlePresent;
    long long lockWaitLeft;   // nanoseconds that the run may still wait for the log's lock
};

#endif
