// @(#) VELMORAN VeStcReport.cpp 1.10 08/10/24
#include "VeStcReport.h"

#include "VeStcDirectory.h"
#include "VeStcError.h"
#include "VeStcTools.h"

#include <cerrno>
#include <cstring>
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

VeStcReport::VeStcReport() : bad(1), file(nullptr) { bad = 0; }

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
        file = std::fopen(path.c_str(), "wb");
        if (file == nullptr) k_unit.Raise(__LINE__, 1103, path);
    });
}

void VeStcReport::Begin(const std::string& function, const std::string& comment, const VeTime& time)
{
    k_unit.Trace(__LINE__, 1105, [&] {
        if (!tags.empty()) k_unit.Raise(__LINE__, 1102);
        Print(VeStc_k_xmlHeader);
        IncrementLevel(VeStc_k_reportTag);
        AddValue(VeStc_k_functionTag, function);
        AddValue(VeStc_k_commentTag, comment);
        AddValue(VeStc_k_dateTag, (time.IsValid() ? time : VeTime()).Format(VeStc_k_dateFormat));
    });
}

void VeStcReport::End()
{
    k_unit.Trace(__LINE__, 1107, [&] {
        if (tags.empty()) k_unit.Raise(__LINE__, 1106);
        while (!tags.empty()) DecrementLevel();
    });
}

void VeStcReport::IncrementLevel(const std::string& name)
{
    k_unit.Trace(__LINE__, 1108, [&] {
        const std::string element = ElementName(name);
        tags.reserve(tags.size() + 1);   // an element printed is always among the open ones
        Print(Indentation(tags.size()) + "<" + element + ">\n");
        tags.push_back(element);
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
        Print(Indentation(tags.size()) + "<" + element + ">" + Escape(value) + "</" + element + ">\n");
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
        if (!tags.empty()) AddValue(VeStc_k_errorTag, text);
    });
}

void VeStcReport::AddStatus(int status)
{
    k_unit.Trace(__LINE__, 1115, [&] {
        AddValue(VeStc_k_statusTag, status == 1 ? VeStc_k_statusOk : VeStc_k_statusNok);
    });
}

void VeStcReport::Print(const std::string& text)
{
    k_unit.Trace(__LINE__, 1116, [&] {
        std::cout << text << std::flush;
        if (file == nullptr) return;
        const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
        if (std::fflush(file) == 0 && written) return;
        // Given up before the record is sent, so that the error element the
        // channel may offer goes to standard output instead of failing again.
        CloseFile();
        VeStc_g_error.Send(k_unit.SystemId(), k_unit.Location(__LINE__), 1117, path, 1);
        throw VeStc_e_Error(-1);
    });
}

namespace
{
// Writes the whole text to the descriptor, as far as it takes it.
void WriteAll(int fd, const char* text, std::size_t length) noexcept
{
    while (length > 0) {
        const ssize_t written = write(fd, text, length);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;
        text += written;
        length -= static_cast<std::size_t>(written);
    }
}
}

void VeStcReport::WriteRaw(const char* text, std::size_t length) const noexcept
{
    WriteAll(STDOUT_FILENO, text, length);
    if (file != nullptr) WriteAll(fileno(file), text, length);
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

void VeStcReport::EndAfterFatalError(const char* error, std::size_t length) const noexcept
{
    if (tags.empty()) return;
    // Every piece of text written so far was flushed at once (Print), so plain
    // writes follow it in order.
    const auto element = [this](const char* name, const char* value, std::size_t valueLength) {
        WriteRawIndentation(tags.size());
        WriteRaw("<", 1);
        WriteRaw(name, std::strlen(name));
        WriteRaw(">", 1);
        WriteRaw(value, valueLength);
        WriteRaw("</", 2);
        WriteRaw(name, std::strlen(name));
        WriteRaw(">\n", 2);
    };
    if (error != nullptr) element(VeStc_k_errorTag, error, length);
    element(VeStc_k_statusTag, VeStc_k_statusNok, std::strlen(VeStc_k_statusNok));
    for (std::size_t level = tags.size(); level > 0; --level) {
        const std::string& name = tags[level - 1];
        WriteRawIndentation(level - 1);
        WriteRaw("</", 2);
        WriteRaw(name.data(), name.size());
        WriteRaw(">\n", 2);
    }
}
