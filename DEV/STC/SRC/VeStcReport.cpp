// @(#) VELMORAN VeStcReport.cpp 1.10 08/10/24
#include "VeStcReport.h"

#include "VeStcCatManager.h"
#include "VeStcDirectory.h"
#include "VeStcError.h"
#include "VeStcNamedFile.h"
#include "VeStcTools.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <sys/time.h>
#include <unistd.h>

[[maybe_unused]] static const char* const VeStcReport_sccsId = "@(#) VELMORAN VeStcReport.cpp 1.10 08/10/24";

const char* const VeStc_k_xmlHeader = "<?xml version=\"1.0\"?>\n";
const char* const VeStc_k_reportTag = "velmoran_function_report";
const char* const VeStc_k_functionTag = "function";
const char* const VeStc_k_commentTag = "comment";
const char* const VeStc_k_dateTag = "date";
const char* const VeStc_k_warningTag = "warning";
const char* const VeStc_k_errorTag = "error";
const char* const VeStc_k_statusTag = "status";
const char* const VeStc_k_unnamedTag = "unnamed";
const char* const VeStc_k_statusOk = "ok";
const char* const VeStc_k_statusNok = "ko";
const char* const VeStc_k_dateFormat = "%d/%m/%Y %H:%M:%S";

static const VeStcUnit k_unit(4, "VeStcReport 1.10");

namespace
{
// Runs one step; true when it raised the system's error (its records are sent).
template <class Step>
bool RaisesError(Step&& step)
{
    try {
        step();
        return false;
    } catch (VeStc_e_Error&) {
        return true;
    }
}

// printf of one value into a text of whatever length it needs.
template <class Value>
std::string Format(const char* format, Value value)
{
    const int length = std::snprintf(nullptr, 0, format, value);
    if (length <= 0) return "";
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    std::snprintf(&text[0], text.size(), format, value);
    text.resize(static_cast<std::size_t>(length));
    return text;
}
}

VeStcReport::VeStcReport() : bad(1), file(nullptr), declared(0), statusWritten(0), holding(0), copyLost(0)
{
    bad = 0;
}

VeStcReport::~VeStcReport() { CloseFile(); }

void VeStcReport::CloseFile()
{
    if (file != nullptr) std::fclose(file);
    file = nullptr;
}

std::string VeStcReport::MakeFileName(const std::string& directory, const std::string& programPath,
                                      const VeTime& time, long microseconds, long processId)
{
    const std::string name = VeStcDirectory::GetName(programPath);
    const std::string base = name.substr(0, name.find('.'));
    return directory + "/" + base + "." + time.Format("%Y%m%d%H%M%S") + Format("%03ld", microseconds / 1000) + "." +
           Format("%ld", processId) + ".xml";
}

void VeStcReport::Initialize(const std::string& directory, const std::string& programPath)
{
    k_unit.Trace(__LINE__, 1104, [&] {
        if (!tags.empty()) k_unit.Raise(__LINE__, 1102);
        // One clock reading gives both the time and its milliseconds.
        timeval now;
        gettimeofday(&now, nullptr);
        path = MakeFileName(directory, programPath, VeTime::FromUnix(now.tv_sec), now.tv_usec, getpid());
        CloseFile();
        // Created, never opened: a file or a link already under a name is
        // left as it is, and the next name tried.
        int fd = CreateAtFreeName(path);
        file = fd >= 0 ? fdopen(fd, "wb") : nullptr;
        if (file == nullptr) {
            VeStcNamedFile::Close(fd);
            k_unit.RaiseFailedCall(__LINE__, 1103, path);
        }
    });
}

void VeStcReport::Begin(const std::string& function, const std::string& comment, const VeTime& time)
{
    k_unit.Trace(__LINE__, 1105, [&] {
        if (!tags.empty()) k_unit.Raise(__LINE__, 1102);
        // A report file that refuses a piece is given up (Print); the pieces
        // after it still go to standard output, whose copy stays whole.
        const std::string declaration = VeStc_k_xmlHeader;
        declared = 1;   // from here on the report has begun, on standard output at least
        statusWritten = 0;
        bool fileFailed = RaisesError([&] { Print(declaration); });
        fileFailed |= RaisesError([&] { IncrementLevel(VeStc_k_reportTag); });
        fileFailed |= RaisesError([&] { AddValue(VeStc_k_functionTag, function); });
        fileFailed |= RaisesError([&] { AddValue(VeStc_k_commentTag, comment); });
        fileFailed |= RaisesError([&] {
            AddValue(VeStc_k_dateTag, (time.IsValid() ? time : VeTime()).Format(VeStc_k_dateFormat));
        });
        if (fileFailed) throw VeStc_e_Error(-1);
    });
}

void VeStcReport::End()
{
    k_unit.Trace(__LINE__, 1107, [&] {
        if (tags.empty()) k_unit.Raise(__LINE__, 1106);
        // As in Begin: after a piece the file refused, the closing lines still
        // reach standard output.
        bool fileFailed = false;
        while (!tags.empty()) fileFailed |= RaisesError([this] { DecrementLevel(); });
        if (holding) ReleaseHeldEnd();
        declared = 0;
        if (fileFailed) throw VeStc_e_Error(-1);
    });
}

void VeStcReport::EndAsFailed()
{
    RaisesError([this] { AddStatus(0); });
    if (!tags.empty()) RaisesError([this] { End(); });
}

void VeStcReport::ReleaseHeldEnd()
{
    // The file first: an end it refuses never reaches standard output, where the
    // run's failure then writes "ko" in place of "ok".
    if (file != nullptr && !WriteToFile(heldEnd)) {
        DropHeldEnd();
        GiveUpFile(__LINE__);
    }
    CopyToStandardOutput(heldEnd);
    holding = 0;
    statusWritten = 1;
    heldEnd.clear();
    tagsAtOk.clear();
}

void VeStcReport::DropHeldEnd() noexcept
{
    if (!holding) return;
    tags.swap(tagsAtOk);
    tagsAtOk.clear();
    heldEnd.clear();
    holding = 0;
}

void VeStcReport::IncrementLevel(const std::string& name)
{
    k_unit.Trace(__LINE__, 1108, [&] {
        const std::string element = ElementName(name);
        const std::string line = Indentation(tags.size()) + "<" + element + ">\n";
        // Open before its line is printed: a line that reached standard output
        // but not the file it was refused by is an open element all the same.
        tags.reserve(tags.size() + 1);
        tags.push_back(element);
        Print(line);
    });
}

void VeStcReport::DecrementLevel()
{
    k_unit.Trace(__LINE__, 1110, [&] {
        if (tags.empty()) k_unit.Raise(__LINE__, 1109);
        // Composed before the element leaves the open ones: a composition that
        // fails (memory exhausted) leaves it open for EndAfterFatalError to close.
        const std::string line = Indentation(tags.size() - 1) + "</" + tags.back() + ">\n";
        tags.pop_back();
        Print(line);
    });
}

std::string VeStcReport::Escape(const std::string& value)
{
    const std::string text = VeStcTools_ToXmlText(value);
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&': escaped += "&amp;"; break;
        case '<': escaped += "&lt;"; break;
        case '>': escaped += "&gt;"; break;
        default: escaped += c;
        }
    }
    return escaped;
}

std::string VeStcReport::ElementName(const std::string& name)
{
    const std::string utf8 = VeStcTools_ToUtf8(name);
    return VeStcTools_IsXmlName(utf8) ? utf8 : VeStc_k_unnamedTag;
}

void VeStcReport::AddValue(const std::string& name, const std::string& value)
{
    k_unit.Trace(__LINE__, 1112, [&] {
        if (tags.empty()) k_unit.Raise(__LINE__, 1111);
        const std::string element = ElementName(name);
        const std::string line = Indentation(tags.size()) + "<" + element + ">" + Escape(value) + "</" + element + ">\n";
        if (!holding && element == VeStc_k_statusTag) statusWritten = 1;
        Print(line);
    });
}

void VeStcReport::AddValue(const std::string& name, int value)
{
    k_unit.Trace(__LINE__, 1112, [&] { AddValue(name, Format("%d", value)); });
}

void VeStcReport::AddValue(const std::string& name, double value)
{
    k_unit.Trace(__LINE__, 1112, [&] { AddValue(name, Format("%lf", value)); });
}

void VeStcReport::AddWarning(const std::string& text)
{
    k_unit.Trace(__LINE__, 1113, [&] { AddValue(VeStc_k_warningTag, text); });
}

void VeStcReport::AddError(const std::string& text)
{
    k_unit.Trace(__LINE__, 1114, [&] {
        DropHeldEnd();
        if (!tags.empty()) AddValue(VeStc_k_errorTag, text);
    });
}

void VeStcReport::AddStatus(int status)
{
    k_unit.Trace(__LINE__, 1115, [&] {
        if (status != 1) {
            DropHeldEnd();
        } else if (!holding && !tags.empty()) {
            std::vector<std::string> open = tags;
            heldEnd.clear();
            heldEnd.reserve(4096);
            tagsAtOk.swap(open);
            holding = 1;
        }
        AddValue(VeStc_k_statusTag, status == 1 ? VeStc_k_statusOk : VeStc_k_statusNok);
    });
}

void VeStcReport::Print(const std::string& text)
{
    k_unit.Trace(__LINE__, 1116, [&] {
        if (holding) {
            heldEnd += text;
            return;
        }
        CopyToStandardOutput(text);
        if (file != nullptr && !WriteToFile(text)) GiveUpFile(__LINE__);
    });
}

void VeStcReport::CopyToStandardOutput(const std::string& text)
{
    // The copy is the caller's: a standard output that refuses it (a full
    // disk, /dev/full) loses it alone. The report file, the records and the
    // exit status stay as the run makes them, and so does the error number
    // that a record may still take.
    const VeStcKeepErrno keep;
    errno = 0;
    std::cout << text << std::flush;
    if (std::cout || copyLost) return;
    copyLost = 1;
    const int cause = errno;
    VeStcError::Print(VeStc_g_catManager.GetError(k_unit.SystemId(), 1118) + (cause != 0 ? std::strerror(cause) : "") +
                      "\n");
}

bool VeStcReport::WriteToFile(const std::string& text)
{
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    return std::fflush(file) == 0 && written;
}

void VeStcReport::GiveUpFile(int line)
{
    // Given up before the record is sent, so that the error element the
    // channel may offer goes to standard output instead of failing again.
    CloseFile();
    VeStc_g_error.Send(k_unit.SystemId(), k_unit.Location(line), 1117, path, 1);
    throw VeStc_e_Error(-1);
}

void VeStcReport::WriteRaw(const char* text, std::size_t length) const noexcept
{
    // As far as each descriptor takes the text: nothing else can be done here.
    VeStcTools_WriteAll(STDOUT_FILENO, text, length);
    if (file != nullptr) VeStcTools_WriteAll(fileno(file), text, length);
}

void VeStcReport::WriteRawIndentation(std::size_t levels) const noexcept
{
    static const char k_spaces[] = "                                ";
    for (std::size_t left = 4 * levels; left > 0;) {
        const std::size_t piece = left < sizeof k_spaces - 1 ? left : sizeof k_spaces - 1;
        WriteRaw(k_spaces, piece);
        left -= piece;
    }
}

void VeStcReport::WriteRawTag(const char* start, const char* name, std::size_t nameLength,
                              std::size_t levels) const noexcept
{
    WriteRawIndentation(levels);
    WriteRaw(start, std::strlen(start));
    WriteRaw(name, nameLength);
    WriteRaw(">\n", 2);
}

void VeStcReport::WriteRawElement(std::size_t levels, const char* name, const char* value,
                                  std::size_t valueLength) const noexcept
{
    WriteRawIndentation(levels);
    WriteRaw("<", 1);
    WriteRaw(name, std::strlen(name));
    WriteRaw(">", 1);
    WriteRaw(value, valueLength);
    WriteRaw("</", 2);
    WriteRaw(name, std::strlen(name));
    WriteRaw(">\n", 2);
}

void VeStcReport::EndAfterFatalError(const char* error, std::size_t length) const noexcept
{
    if (!declared) return;
    // Every piece of text written so far was flushed at once (Print), so plain
    // writes follow it in order; an end held back since status "ok" is left out.
    const std::vector<std::string>& open = WrittenTags();
    const bool rootOpenedHere = open.empty();   // memory ran out between the declaration and the root
    if (rootOpenedHere) WriteRawTag("<", VeStc_k_reportTag, std::strlen(VeStc_k_reportTag), 0);
    const std::size_t levels = rootOpenedHere ? 1 : open.size();
    if (error != nullptr) WriteRawElement(levels, VeStc_k_errorTag, error, length);
    if (!statusWritten) WriteRawElement(levels, VeStc_k_statusTag, VeStc_k_statusNok, std::strlen(VeStc_k_statusNok));
    if (rootOpenedHere) WriteRawTag("</", VeStc_k_reportTag, std::strlen(VeStc_k_reportTag), 0);
    for (std::size_t level = open.size(); level > 0; --level)
        WriteRawTag("</", open[level - 1].data(), open[level - 1].size(), level - 1);
}

namespace
{
// Names tried after a taken one: the name with ".1" to ".100" before ".xml".
// Two runs never share a first name (the time to the millisecond and the
// process id); a taken one is a leftover or was planted, and another user
// who may write the folder can plant every suffix too. The bound only ends
// the run in a known time, with the failure of the first name.
const int k_maxSuffix = 100;

// `name` (ending in ".xml") with ".<suffix>" before its ".xml".
std::string WithSuffix(const std::string& name, int suffix)
{
    const std::string::size_type extension = name.size() - std::strlen(".xml");
    return name.substr(0, extension) + "." + Format("%d", suffix) + name.substr(extension);
}
}

int VeStcReport::CreateAtFreeName(std::string& name)
{
    int firstCause = 0;
    for (int suffix = 0; suffix <= k_maxSuffix; ++suffix) {
        const std::string tried = suffix == 0 ? name : WithSuffix(name, suffix);
        // A name taken by a file or by any link (EEXIST, or EACCES for a link
        // that the link rule refuses) leads to the next; any other failure ends the tries.
        bool taken = false;
        const int fd = VeStcNamedFile::CreateUnfollowed(tried, O_WRONLY, 0666, &taken);
        if (fd >= 0 || !taken) {
            name = tried;
            return fd;
        }
        if (suffix == 0) firstCause = errno;
    }
    errno = firstCause;
    return -1;
}
