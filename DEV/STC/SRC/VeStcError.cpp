// @(#) VELMORAN VeStcError.cpp 1.6 08/10/24
#include "VeStcError.h"

#include "VeStcCatManager.h"
#include "VeStcLogFile.h"
#include "VeStcReport.h"
#include "VeTime.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <unistd.h>

[[maybe_unused]] static const char* const VeStcError_sccsId = "@(#) VELMORAN VeStcError.cpp 1.6 08/10/24";

// Static initialisation order of the toolkit's global objects: catalogue manager,
// error channel, run report (all three live in this translation unit so that the
// order is the order of definition).
VeStcCatManager VeStc_g_catManager;
VeStcError VeStc_g_error;
VeStcReport VeStc_g_report;

VeStcError::VeStcError() : bad(1), logFile(nullptr), errorReported(0), delivering(0)
{
    std::set_terminate(&VeStcError::HandleNoCatch);
    bad = 0;
}

VeStcError::~VeStcError() {}

void VeStcError::SetLogFile(VeStcLogFile* file) { logFile = file; }

void VeStcError::Print(const std::string& text)
{
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

std::string VeStcError::GetDate()
{
    // The operating system's own zone: the process reference zone of the time
    // values (UTC in a run) does not apply to the records' dates.
    std::tm fields;
    char text[64];
    if (!VeTime::LocalFieldsFromUnix(time(nullptr), fields) ||
        strftime(text, sizeof text, "%d/%m/%Y %H:%M:%S", &fields) == 0)
        return "";
    return text;
}

void VeStcError::HandleNoCatch()
{
    // Reached also when memory has run out (an allocation that nothing catches,
    // or no memory left to throw with): nothing here allocates. The report gets
    // the line as its error, unless the run's error was offered already, then
    // status "ko" and the closing of its open elements.
    static const char k_line[] = "[VeStcError 1.6 407] Fatal error : no catch for an exeption\n";
    const std::size_t length = sizeof k_line - 1;
    if (write(STDERR_FILENO, k_line, length) < 0) {
        // Nothing else can take it.
    }
    VeStc_g_report.EndAfterFatalError(VeStc_g_error.errorReported ? nullptr : k_line, length - 1);
    // quick_exit runs only the handlers registered for it (removal of a
    // half-written output), not the static destructors: the process may be in
    // any state here.
    std::quick_exit(255);
}

std::string VeStcError::ComposeRecord(const std::string& date, const std::string& location, int systemId,
                                      int number, const std::string& text, const std::string& detail,
                                      int errnoValue)
{
    char header[128];
    std::snprintf(header, sizeof header, "--- %19s --------------------------------------------------------\n",
                  date.c_str());
    char prefix[32];
    std::snprintf(prefix, sizeof prefix, "%03d%05d ", systemId, number);
    std::string record = header;
    record += location + "\n";
    record += prefix + text + detail + "\n";
    if (errnoValue != 0) record += "Errno : " + std::to_string(errnoValue) + "\n";
    record += "\n";
    return record;
}

void VeStcError::Send(int systemId, const std::string& location, int number, const std::string& detail,
                      int alsoPrint)
{
    const std::string text = VeStc_g_catManager.GetError(systemId, number);
    const int errnoValue = errno;   // as the catalogue lookup left it
    const std::string record = ComposeRecord(GetDate(), location, systemId, number, text, detail, errnoValue);
    if (delivering) {
        // A record sent by the log file while a record is being appended to it:
        // it must not take the same path again (a log file that fails on every
        // append would otherwise report into itself without end).
        Print(record);
        return;
    }
    const int delivered = Deliver(record);
    if (delivered && alsoPrint && logFile != nullptr) Print(record);
    const int offered = Offer(text + detail);
    if (delivered && offered) errno = 0;
}

int VeStcError::Deliver(const std::string& record)
{
    if (logFile == nullptr) {
        Print(record);
        return 1;
    }
    delivering = 1;
    try {
        logFile->AddMessage(record);
    } catch (VeStc_e_Error&) {
        delivering = 0;
        // The log could not take the record: it still reaches standard error whole.
        Print(record);
        Print("[VeStcError 1.6 330] Method Send failed\n");
        return 0;
    }
    delivering = 0;
    return 1;
}

int VeStcError::Offer(const std::string& textAndDetail)
{
    if (errorReported) return 1;
    // Set before the offer: a report that fails while taking the error reports
    // that failure through this channel, which must not offer it again.
    errorReported = 1;
    try {
        VeStc_g_report.AddError(textAndDetail);
    } catch (VeStc_e_Error&) {
        Print("[VeStcError 1.6 330] Method Send failed\n");
        return 0;
    }
    return 1;
}

std::string VeStcUnit::Location(int line) const
{
    if (line == k_noLine) return prefix_;
    return std::string(prefix_) + " " + std::to_string(line);
}

void VeStcUnit::Send(int line, int number, const std::string& detail) const
{
    errno = 0;
    SendFailedCall(line, number, detail);
}

void VeStcUnit::SendFailedCall(int line, int number, const std::string& detail) const
{
    VeStc_g_error.Send(systemId_, Location(line), number, detail);
}

void VeStcUnit::Raise(int line, int number, const std::string& detail) const
{
    Send(line, number, detail);
    throw VeStc_e_Error(-1);
}

void VeStcUnit::RaiseFailedCall(int line, int number, const std::string& detail) const
{
    SendFailedCall(line, number, detail);
    throw VeStc_e_Error(-1);
}
