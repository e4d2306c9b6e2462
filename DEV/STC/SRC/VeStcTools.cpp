// @(#) VELMORAN VeStcTools.cpp 1.17 08/10/24
#include "VeStcTools.h"

#include "VeStcError.h"

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <regex.h>

[[maybe_unused]] static const char* const VeStcTools_sccsId = "@(#) VELMORAN VeStcTools.cpp 1.17 08/10/24";

// The helpers' records carry the file's version date in place of a line.
static const VeStcUnit k_unit(4, "VeStcTools 1.17 08/10/24");

namespace
{
const double k_secondsPerDay = 86400.0;

// One printf conversion of the value; a text longer than the usual buffer is
// formatted again into a buffer of its own size, so nothing is cut or overrun.
template <class T>
std::string FormatValue(const std::string& format, T value)
{
    char buffer[256];
    const int length = std::snprintf(buffer, sizeof buffer, format.c_str(), value);
    if (length < 0) return "";
    if (static_cast<std::size_t>(length) < sizeof buffer) return std::string(buffer, length);
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    std::snprintf(&text[0], text.size(), format.c_str(), value);
    text.resize(static_cast<std::size_t>(length));
    return text;
}

template <class Convert>
std::string MapCharacters(const std::string& text, Convert convert)
{
    std::string result = text;
    for (char& c : result) c = static_cast<char>(convert(static_cast<unsigned char>(c)));
    return result;
}
}

std::string VeStcTools_ToString(int value, const std::string& format) { return FormatValue(format, value); }

std::string VeStcTools_ToString(double value, const std::string& format) { return FormatValue(format, value); }

std::string VeStcTools_ToString(const VeTime& time, const std::string& format) { return time.Format(format); }

double VeStcTools_ToJuld(const VeTime& time, const VeTime& reference)
{
    // Whole seconds first, exactly representable in a double, then one division.
    const std::uint32_t t = time.Seconds();
    const std::uint32_t ref = reference.Seconds();
    if (t >= ref) return static_cast<double>(t - ref) / k_secondsPerDay;
    return -(static_cast<double>(ref - t) / k_secondsPerDay);
}

VeTime VeStcTools_ToDate(double days, const VeTime& reference)
{
    if (!std::isfinite(days)) return VeTime(0u);
    // rint is symmetric, so rounding the magnitude is rounding either sign.
    const double seconds = std::rint(std::fabs(days) * k_secondsPerDay);
    if (seconds > 4294967295.0) return VeTime(0u);
    const std::int64_t shift = static_cast<std::int64_t>(seconds);
    const std::int64_t moved = static_cast<std::int64_t>(reference.Seconds()) + (days >= 0 ? shift : -shift);
    if (moved < 0 || moved > 0xFFFFFFFFLL) return VeTime(0u);
    return VeTime(static_cast<std::uint32_t>(moved));
}

int VeStcTools_TryMatch(const std::string& text, const std::string& pattern, int caseSensitive)
{
    regex_t compiled;
    const int flags = REG_EXTENDED | (caseSensitive ? 0 : REG_ICASE);
    if (regcomp(&compiled, pattern.c_str(), flags) != 0) return -1;
    regmatch_t match;
    const bool found = regexec(&compiled, text.c_str(), 1, &match, 0) == 0;
    regfree(&compiled);
    return found && match.rm_so == 0 && static_cast<std::size_t>(match.rm_eo) == text.size() ? 1 : 0;
}

int VeStcTools_Match(const std::string& text, const std::string& pattern, int caseSensitive)
{
    return k_unit.Trace(VeStcUnit::k_noLine, 1203, [&] {
        const int result = VeStcTools_TryMatch(text, pattern, caseSensitive);
        if (result < 0) k_unit.Raise(VeStcUnit::k_noLine, 1202);
        return result;
    });
}

std::string VeStcTools_ReplaceAll(const std::string& text, const std::string& searched,
                                  const std::string& replacement)
{
    std::string result = text;
    if (searched.empty()) return result;
    // A shorter replacement shortens the text at every step, so the search may start
    // again just before the replaced place: it finds what a search from the first
    // character would, occurrences formed with the text before included (ab -> b
    // turns aab into b), and it ends. An equal or longer replacement could form new
    // occurrences without end (one that holds the searched text always does), so the
    // search goes on after the inserted text and each occurrence is replaced once.
    const std::size_t back = searched.size() - 1;
    const bool shrinks = replacement.size() < searched.size();
    std::size_t from = 0;
    for (std::size_t at; (at = result.find(searched, from)) != std::string::npos;) {
        result.replace(at, searched.size(), replacement);
        if (shrinks)
            from = at > back ? at - back : 0;
        else
            from = at + replacement.size();
    }
    return result;
}

std::string VeStcTools_TruncIfNeeded(const std::string& text, unsigned int length)
{
    return text.size() > length ? text.substr(0, length) : text;
}

std::string VeStcTools_ToUpper(const std::string& text) { return MapCharacters(text, ::toupper); }

std::string VeStcTools_ToLower(const std::string& text) { return MapCharacters(text, ::tolower); }

void VeStcTools_Split(const std::string& text, char separator, std::vector<std::string>& pieces, int skipEmpty)
{
    pieces.clear();
    const char* start = text.data();
    const char* const end = start + text.size();
    for (const char* at = start; at != end; ++at) {
        if (*at != separator) continue;
        if (at > start || !skipEmpty) pieces.emplace_back(start, at);
        start = at + 1;
    }
    if (start != end) pieces.emplace_back(start, end);
}

double VeStcTools_Round(double value, double step)
{
    if (step == 0) return value;
    return std::rint(value / step) * step;
}

void VeStcTools_SortHandler(int traceNumber, const std::function<void()>& body)
{
    k_unit.Trace(VeStcUnit::k_noLine, traceNumber, body);
}
