// @(#) VELMORAN VeStcTools.cpp 1.17 08/10/24
#include "VeStcTools.h"

#include "VeStcError.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <regex.h>
#include <sys/random.h>
#include <unistd.h>

[[maybe_unused]] static const char* const VeStcTools_sccsId = "@(#) VELMORAN VeStcTools.cpp 1.17 08/10/24";

const char* const VeStc_k_invalidCharMark = "?";

// The helpers' records carry the file's version date in place of a line.
static const VeStcUnit k_unit(4, "VeStcTools 1.17 08/10/24");

namespace
{
const double k_secondsPerDay = 86400.0;

// Bound of the rounds of VeStcTools_ReplaceAll: this many, plus this many per
// character of the text.
const std::size_t k_replaceAllRounds = 1024;
const std::size_t k_replaceAllRoundsPerCharacter = 16;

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

// The character of the strictly valid UTF-8 sequence that starts at byte i:
// its length in bytes, and its code point; length 0 when no valid sequence
// starts there (a stray continuation byte, an overlong form, an encoded
// surrogate, a code point above U+10FFFF, a cut sequence).
std::size_t DecodeUtf8(const std::string& text, std::size_t i, std::uint32_t& codePoint)
{
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    std::size_t length;
    std::uint32_t lowest;
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    }
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        lowest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        lowest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        lowest = 0x10000;
    } else {
        return 0;
    }
    codePoint = lead & (0x7Fu >> length);   // the lead's payload bits
    if (text.size() - i < length) return 0;
    for (std::size_t k = 1; k < length; ++k) {
        const unsigned char next = static_cast<unsigned char>(text[i + k]);
        if ((next & 0xC0) != 0x80) return 0;
        codePoint = (codePoint << 6) | (next & 0x3Fu);
    }
    if (codePoint < lowest || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) return 0;
    return length;
}

std::string Latin1ToUtf8(const std::string& text)
{
    std::string converted;
    converted.reserve(text.size() * 2);
    for (const char c : text) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            converted += c;
        } else {
            converted += static_cast<char>(0xC0 | (byte >> 6));
            converted += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    return converted;
}

// The characters of XML 1.0 (its production Char), surrogates aside: UTF-8 cannot hold them.
bool IsXmlChar(std::uint32_t c)
{
    if (c < 0x20) return c == 0x09 || c == 0x0A || c == 0x0D;
    return c != 0xFFFE && c != 0xFFFF;
}

struct CodeRange
{
    std::uint32_t first, last;
};

// The characters that may begin an XML 1.0 name (production NameStartChar) and
// the further ones that may follow (NameChar), the colon left out: parsers that
// know namespaces read it as the end of a prefix.
const CodeRange k_xmlNameStart[] = {
    {'A', 'Z'},       {'_', '_'},       {'a', 'z'},       {0xC0, 0xD6},     {0xD8, 0xF6},
    {0xF8, 0x2FF},    {0x370, 0x37D},   {0x37F, 0x1FFF},  {0x200C, 0x200D}, {0x2070, 0x218F},
    {0x2C00, 0x2FEF}, {0x3001, 0xD7FF}, {0xF900, 0xFDCF}, {0xFDF0, 0xFFFD}, {0x10000, 0xEFFFF},
};
const CodeRange k_xmlNameMore[] = {
    {'-', '-'}, {'.', '.'}, {'0', '9'}, {0xB7, 0xB7}, {0x300, 0x36F}, {0x203F, 0x2040},
};

template <std::size_t N>
bool InRanges(const CodeRange (&ranges)[N], std::uint32_t c)
{
    for (const CodeRange& r : ranges)
        if (c >= r.first && c <= r.last) return true;
    return false;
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
    // Each round replaces the first occurrence in the whole text. Nothing before a
    // replaced place changed, so the next first occurrence cannot start earlier
    // than the searched text's length less one before it: the search resumes
    // there and finds what a search from the first character would. A
    // replacement may keep forming new occurrences without end (one that holds
    // the searched text always does), so the rounds stop at a bound, 1024 plus
    // 16 per character of the text, and the text is returned as it stands then.
    // The bound leaves room for a round per occurrence the text holds, and for
    // many formed on the way, but it also cuts short a replacement that would
    // end after more rounds: one that moves characters across others can need
    // rounds that grow with the square of the length (200 "a" then 200 "b", with
    // "ab" replaced by "ba", needs 40,000 rounds; the bound allows 7,424).
    const std::size_t back = searched.size() - 1;
    const std::size_t bound = k_replaceAllRounds + k_replaceAllRoundsPerCharacter * text.size();
    std::size_t from = 0;
    for (std::size_t round = 0, at; round < bound && (at = result.find(searched, from)) != std::string::npos;
         ++round) {
        result.replace(at, searched.size(), replacement);
        from = at > back ? at - back : 0;
    }
    return result;
}

int VeStcTools_IsUtf8(const std::string& text)
{
    std::uint32_t codePoint;
    for (std::size_t i = 0, length; i < text.size(); i += length)
        if ((length = DecodeUtf8(text, i, codePoint)) == 0) return 0;
    return 1;
}

std::string VeStcTools_ToUtf8(const std::string& text)
{
    return VeStcTools_IsUtf8(text) ? text : Latin1ToUtf8(text);
}

std::string VeStcTools_ToXmlText(const std::string& text)
{
    const std::string utf8 = VeStcTools_ToUtf8(text);
    std::string kept;
    kept.reserve(utf8.size());
    std::uint32_t codePoint;
    for (std::size_t i = 0, length; i < utf8.size(); i += length) {
        length = DecodeUtf8(utf8, i, codePoint);
        // VeStcTools_ToUtf8 leaves no byte that starts no character; were one
        // left, it would be marked on its own and the walk would go on past it.
        if (length > 0 && IsXmlChar(codePoint))
            kept.append(utf8, i, length);
        else
            kept += VeStc_k_invalidCharMark;
        if (length == 0) length = 1;
    }
    return kept;
}

int VeStcTools_IsXmlName(const std::string& text)
{
    if (text.empty()) return 0;
    std::uint32_t codePoint;
    for (std::size_t i = 0, length; i < text.size(); i += length) {
        length = DecodeUtf8(text, i, codePoint);
        if (length == 0) return 0;
        if (!InRanges(k_xmlNameStart, codePoint) && (i == 0 || !InRanges(k_xmlNameMore, codePoint))) return 0;
    }
    return 1;
}

std::string VeStcTools_TruncIfNeeded(const std::string& text, unsigned int length)
{
    return text.size() > length ? text.substr(0, length) : text;
}

std::string VeStcTools_ToUpper(const std::string& text) { return MapCharacters(text, ::toupper); }

std::string VeStcTools_ToLower(const std::string& text) { return MapCharacters(text, ::tolower); }

namespace
{
template <class Piece>
void SplitInto(const std::string& text, char separator, std::vector<Piece>& pieces, int skipEmpty)
{
    pieces.clear();
    const char* start = text.data();
    const char* const end = start + text.size();
    for (const char* at = start; at != end; ++at) {
        if (*at != separator) continue;
        if (at > start || !skipEmpty) pieces.emplace_back(start, static_cast<std::size_t>(at - start));
        start = at + 1;
    }
    if (start != end) pieces.emplace_back(start, static_cast<std::size_t>(end - start));
}
}

void VeStcTools_Split(const std::string& text, char separator, std::vector<std::string>& pieces, int skipEmpty)
{
    SplitInto(text, separator, pieces, skipEmpty);
}

void VeStcTools_Split(const std::string& text, char separator, std::vector<std::string_view>& pieces, int skipEmpty)
{
    SplitInto(text, separator, pieces, skipEmpty);
}

double VeStcTools_Round(double value, double step)
{
    if (step == 0) return value;
    return std::rint(value / step) * step;
}

bool VeStcTools_RandomBytes(unsigned char* bytes, std::size_t size)
{
    if (getrandom(bytes, size, GRND_NONBLOCK) == static_cast<ssize_t>(size)) return true;
    const int fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const ssize_t got = read(fd, bytes, size);
    const bool whole = got == static_cast<ssize_t>(size);
    if (!whole && got >= 0) errno = EIO;
    const VeStcKeepErrno keep;
    close(fd);
    return whole;
}

bool VeStcTools_WriteAll(int fd, const char* data, std::size_t size, bool againWhenInterrupted) noexcept
{
    while (size > 0) {
        const ssize_t written = write(fd, data, size);
        if (written < 0 && errno == EINTR && againWhenInterrupted) continue;
        if (written <= 0) return false;
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

void VeStcTools_SortHandler(int traceNumber, const std::function<void()>& body)
{
    k_unit.Trace(VeStcUnit::k_noLine, traceNumber, body);
}
