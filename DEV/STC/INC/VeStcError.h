// @(#) VELMORAN VeStcError.h 1.6 08/10/24
//
// The error channel, the system's one exception type, and the one way every
// class writes the error convention: detect -> send a record -> throw; each
// handler on the way up sends its own trace record and throws again.
#ifndef VESTCERROR_H
#define VESTCERROR_H

#include <cerrno>
#include <cstdint>
#include <string>

class VeStcLogFile;

// The only exception type the system raises; always thrown by value as -1.
struct VeStc_e_Error
{
    std::int32_t value;
    explicit VeStc_e_Error(std::int32_t v = -1) : value(v) {}
};

class VeStcError
{
public:
    VeStcError();
    virtual ~VeStcError();

    // Composes, delivers and offers one error record; never raises. With
    // alsoPrint 1 the record also goes to standard error when a log file takes
    // it: for a failure that the operator must see even where the log is not read.
    void Send(int systemId, const std::string& location, int number, const std::string& detail,
              int alsoPrint = 0);
    void SetLogFile(VeStcLogFile* logFile);

    static void Print(const std::string& text);
    static std::string GetDate();
    [[noreturn]] static void HandleNoCatch();

    // The record as Send composes it, for the given date and catalogue text.
    static std::string ComposeRecord(const std::string& date, const std::string& location, int systemId,
                                     int number, const std::string& text, const std::string& detail,
                                     int errnoValue);

    int IsBad() const { return bad; }

private:
    // Hands the record to the log file (or standard error); 1 when it was taken.
    int Deliver(const std::string& record);
    // Offers the first error of the process to the run report; 1 unless the report failed.
    int Offer(const std::string& textAndDetail);

    int bad;
    VeStcLogFile* logFile;
    int errorReported;
    int delivering;   // 1 while a record is being appended to the log file
};

extern VeStcError VeStc_g_error;

// Keeps the system error number of its scope: clean-up after a failure (a
// file removed, a catalogue looked up for the failure's record) must not put
// its own outcome into the "Errno" line of the failure's record.
class VeStcKeepErrno
{
public:
    VeStcKeepErrno() : saved(errno) {}
    ~VeStcKeepErrno() { errno = saved; }
    VeStcKeepErrno(const VeStcKeepErrno&) = delete;
    VeStcKeepErrno& operator=(const VeStcKeepErrno&) = delete;

private:
    int saved;
};

// The sending unit of a source file: its system id and location prefix
// ("<unit name> <version>"). Every class states its numbers through one of these:
//   static const VeStcUnit k_unit(4, "VeStcLogFile 1.3");
//   k_unit.Raise(__LINE__, 304);                            // detection
//   k_unit.RaiseFailedCall(__LINE__, 301, name);            // detection after a failed call
//   return k_unit.Trace(__LINE__, 308, [&] { ... });         // handler of a method
//   bad = !k_unit.Guard(__LINE__, 309, [&] { ... });         // handler of a constructor
class VeStcUnit
{
public:
    VeStcUnit(int systemId, const char* prefix) : systemId_(systemId), prefix_(prefix) {}

    // Line of a unit whose prefix already ends with its version date (the helper functions).
    static const int k_noLine = -1;

    int SystemId() const { return systemId_; }
    // "<prefix> <line>", or the prefix alone for k_noLine.
    std::string Location(int line) const;

    // Sends one record without raising, for a failure that no failed system or
    // library call causes (a check of the program's own, a trace): a system error
    // number that an earlier call left behind is cleared first, so that the
    // record carries no "Errno" line that a reader would take for its cause.
    void Send(int line, int number, const std::string& detail = "") const;
    // The same for a failure that a system or library call has just caused: the
    // record carries the system error number as that call left it.
    void SendFailedCall(int line, int number, const std::string& detail = "") const;
    // Detection: sends the record, then throws VeStc_e_Error.
    [[noreturn]] void Raise(int line, int number, const std::string& detail = "") const;
    [[noreturn]] void RaiseFailedCall(int line, int number, const std::string& detail = "") const;

    // Handler of a method: runs the body; a VeStc_e_Error leaving it gets the
    // trace record (empty detail) and is thrown again.
    template <class Body>
    auto Trace(int line, int number, Body&& body) const -> decltype(body())
    {
        try {
            return body();
        } catch (VeStc_e_Error&) {
            Send(line, number);
            throw;
        }
    }

    // Handler of a constructor: runs the body; a VeStc_e_Error leaving it gets the
    // trace record and is not thrown again. Returns true when the body ended normally.
    template <class Body>
    bool Guard(int line, int number, Body&& body) const
    {
        try {
            body();
            return true;
        } catch (VeStc_e_Error&) {
            Send(line, number);
            return false;
        }
    }

private:
    int systemId_;
    const char* prefix_;
};

#endif
