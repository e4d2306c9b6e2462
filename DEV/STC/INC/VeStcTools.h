// @(#) VELMORAN VeStcTools.h 1.17 08/10/24
//
// The toolkit's free helper functions: number and time formatting, day counts
// between times, whole-string pattern match, replace-all, truncation, case
// conversion, split, rounding to a step, the two stable insertion sorts of
// pointer lists, and the writing of a whole buffer to a descriptor. They keep
// no state.
#ifndef VESTCTOOLS_H
#define VESTCTOOLS_H

#include "VeTime.h"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// printf-style formatting of one value; the whole text, however long.
std::string VeStcTools_ToString(int value, const std::string& format = "%d");
std::string VeStcTools_ToString(double value, const std::string& format = "%lf");
// strftime-style formatting in the process reference zone; "" for the invalid time.
std::string VeStcTools_ToString(const VeTime& time, const std::string& format);

// Days from the reference to the time (negative when the time is earlier).
double VeStcTools_ToJuld(const VeTime& time, const VeTime& reference);
// The reference moved by that many days, rounded to the whole second; the
// invalid time when the day count is not finite or the result leaves the
// range of the time value.
VeTime VeStcTools_ToDate(double days, const VeTime& reference);

// 1 when the POSIX extended regular expression covers the whole text, else 0;
// caseSensitive 0 ignores case. A pattern that does not compile raises.
int VeStcTools_Match(const std::string& text, const std::string& pattern, int caseSensitive);
// The same whole-text match without error record: -1 when the pattern does not compile.
int VeStcTools_TryMatch(const std::string& text, const std::string& pattern, int caseSensitive);

// Replaces the first occurrence of searched, searching from the first character,
// again and again until there is none (so that ab -> b turns aab into b); a
// replacement that keeps forming occurrences stops at a bound of rounds that
// grows with the text's length, the text as it stands then (a replacement that
// would end only after more rounds stops there too). An empty searched text
// leaves the text unchanged.
std::string VeStcTools_ReplaceAll(const std::string& text, const std::string& searched,
                                  const std::string& replacement);
// Texts for readers that expect UTF-8 (the run report, netCDF attributes).
// 1 when the text is strictly valid UTF-8: no overlong form, no encoded surrogate,
// nothing above U+10FFFF.
int VeStcTools_IsUtf8(const std::string& text);
// Valid UTF-8 (ASCII among it) as it is; any other text is taken as Latin-1, the
// encoding of real MEDATLAS files, and written in UTF-8.
std::string VeStcTools_ToUtf8(const std::string& text);
// What an XML 1.0 element can hold: VeStcTools_ToUtf8, then every character XML
// excludes (controls below 0x20 but tab, line feed and carriage return; U+FFFE,
// U+FFFF) replaced by the visible mark VeStc_k_invalidCharMark.
std::string VeStcTools_ToXmlText(const std::string& text);
extern const char* const VeStc_k_invalidCharMark;   // "?"
// 1 when the UTF-8 text is a name XML 1.0 accepts for an element, without a
// colon (a namespace prefix to parsers that know namespaces).
int VeStcTools_IsXmlName(const std::string& text);

std::string VeStcTools_TruncIfNeeded(const std::string& text, unsigned int length);
std::string VeStcTools_ToUpper(const std::string& text);
std::string VeStcTools_ToLower(const std::string& text);
// Cuts the text at each separator into pieces (emptied first); an empty piece
// is dropped when skipEmpty is non-zero; an empty last piece is never kept.
void VeStcTools_Split(const std::string& text, char separator, std::vector<std::string>& pieces, int skipEmpty);
// The same pieces as views into the text, for readers that split many lines
// and copy nothing; they stay valid while the text is unchanged.
void VeStcTools_Split(const std::string& text, char separator, std::vector<std::string_view>& pieces, int skipEmpty);
// The multiple of step nearest to the value (halves to the even multiple); step 0: the value.
double VeStcTools_Round(double value, double step);

// Fills `bytes` with random bytes: from getrandom, or from /dev/urandom where
// that call is missing or refused (an older kernel, a container's profile) or
// the system's pool is not filled yet at boot (the bytes make names that no
// one can foresee, not keys). False (errno set) when neither gives them.
bool VeStcTools_RandomBytes(unsigned char* bytes, std::size_t size);

// Writes every byte of `data` to the descriptor, the rest again after a short
// write, and the same bytes again after a write that a signal interrupted
// before it wrote any (EINTR) unless `againWhenInterrupted` is false: true once
// all is written, false when a write fails (errno as it left it) or takes
// nothing. It calls write(2) alone, so that a signal handler may call it.
bool VeStcTools_WriteAll(int fd, const char* data, std::size_t size, bool againWhenInterrupted = true) noexcept;

// Comparator of the sorts: the element being placed, an element before it, the user data.
typedef int (*VeStcTools_Comparator)(void* element, void* before, void* userData);

// Runs a sort body under the sorts' error handler (trace number 1200 or 1201).
void VeStcTools_SortHandler(int traceNumber, const std::function<void()>& body);

// Stable insertion sort in place; an element moves towards the front while the
// comparator with its predecessor is negative (direction 1) or positive (-1).
template <class T>
void VeStcTools_InsertionSort(std::vector<T*>& list, VeStcTools_Comparator compare, void* userData, int direction)
{
    for (std::size_t i = 1; i < list.size(); ++i) {
        T* const element = list.at(i);
        std::size_t slot = i;   // j + 1 of the walk
        while (slot > 0) {
            const int order = compare(const_cast<void*>(static_cast<const void*>(element)),
                                      const_cast<void*>(static_cast<const void*>(list.at(slot - 1))), userData);
            if (!(direction > 0 ? order < 0 : order > 0)) break;
            --slot;
        }
        if (slot != i) std::rotate(list.begin() + slot, list.begin() + i, list.begin() + i + 1);
    }
}

// Increasing comparator order; equal elements keep their order. The list's
// elements are neither copied nor freed.
template <class T>
void VeStcTools_Sort(std::vector<T*>& list, VeStcTools_Comparator compare, void* userData)
{
    VeStcTools_SortHandler(1200, [&] { VeStcTools_InsertionSort(list, compare, userData, 1); });
}

// Decreasing comparator order; equal elements keep their order.
template <class T>
void VeStcTools_SortInv(std::vector<T*>& list, VeStcTools_Comparator compare, void* userData)
{
    VeStcTools_SortHandler(1201, [&] { VeStcTools_InsertionSort(list, compare, userData, -1); });
}

#endif
