// @(#) VELMORAN VeStcDirectory.cpp 1.3 08/10/24
#include "VeStcDirectory.h"

#include "VeStcTools.h"

#include "VeStcError.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <dirent.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

[[maybe_unused]] static const char* const VeStcDirectory_sccsId = "@(#) VELMORAN VeStcDirectory.cpp 1.3 08/10/24";

static const VeStcUnit k_unit(4, "VeStcDirectory 1.3");

std::string VeStcDirectory::GetPath(const std::string& path)
{
    return k_unit.Trace(__LINE__, 902, [&] {
        const std::string::size_type slash = path.rfind('/');
        if (slash == std::string::npos) return std::string(".");
        return path.substr(0, slash);
    });
}

std::string VeStcDirectory::GetName(const std::string& path)
{
    return k_unit.Trace(__LINE__, 903, [&] {
        const std::string::size_type slash = path.rfind('/');
        if (slash == std::string::npos) return path;
        return path.substr(slash + 1);
    });
}

int VeStcDirectory::Exists(const std::string& path)
{
    return k_unit.Trace(__LINE__, 904, [&] {
        struct stat status;
        return stat(path.c_str(), &status) == 0 ? 1 : 0;
    });
}

// The system's absolute path of an existing file or folder (realpath): 0 when
// the path names nothing.
static int ResolveExisting(const std::string& path, std::string& resolved)
{
    char* const result = realpath(path.c_str(), nullptr);
    if (result == nullptr) return 0;
    resolved = result;
    std::free(result);
    return 1;
}

// The path as the system resolves it; for a path that names nothing yet, its
// folder's resolution and its name; the path itself when its folder is missing too.
static std::string ResolvePath(const std::string& path)
{
    std::string resolved;
    if (ResolveExisting(path, resolved)) return resolved;
    const std::string folder = VeStcDirectory::GetPath(path);   // "" for the root
    if (ResolveExisting(folder.empty() ? "/" : folder, resolved))
        return (resolved == "/" ? "" : resolved) + "/" + VeStcDirectory::GetName(path);
    return path;
}

// ASCII letters in upper case, every other byte as it is.
static std::wstring ToUpperAscii(const std::string& text)
{
    std::wstring upper;
    for (const char c : text)
        upper += static_cast<wchar_t>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : static_cast<unsigned char>(c));
    return upper;
}

// The text in upper case, character by character: every letter that the
// C.UTF-8 locale knows, since file systems that ignore case ignore it beyond
// ASCII too; a byte that starts no UTF-8 character becomes a surrogate, which
// no character decodes to. ASCII letters only where that locale is missing.
static std::wstring ToUpperCase(const std::string& text)
{
    static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t());
    if (utf8 == locale_t()) return ToUpperAscii(text);
    const locale_t previous = uselocale(utf8);   // for mbrtowc
    std::wstring upper;
    std::mbstate_t state{};
    for (std::size_t i = 0; i < text.size();) {
        wchar_t c = 0;
        std::size_t length = std::mbrtowc(&c, text.data() + i, text.size() - i, &state);
        if (length == 0 || length > text.size() - i) {   // a NUL, or no UTF-8 character
            state = std::mbstate_t{};
            c = static_cast<wchar_t>(0xDC00 + static_cast<unsigned char>(text[i]));
            length = 1;
        }
        upper += static_cast<wchar_t>(towupper_l(static_cast<wint_t>(c), utf8));
        i += length;
    }
    uselocale(previous);
    return upper;
}

// The name that the path's last component leads to, the symbolic links there
// followed (those of its folders change no name): one look for a path that
// is no link.
static std::string FinalName(const std::string& path)
{
    std::string followed = path;
    std::vector<char> target(PATH_MAX);
    for (int links = 0; links < 40; ++links) {
        const ssize_t length = readlink(followed.c_str(), target.data(), target.size());
        if (length <= 0 || static_cast<std::size_t>(length) >= target.size()) break;
        const std::string next(target.data(), static_cast<std::size_t>(length));
        const std::string::size_type slash = followed.rfind('/');
        followed = next[0] == '/' || slash == std::string::npos ? next : followed.substr(0, slash + 1) + next;
    }
    const std::string::size_type slash = followed.rfind('/');
    return slash == std::string::npos ? followed : followed.substr(slash + 1);
}

int VeStcDirectory::IsSamePathIgnoringCase(const std::string& a, const std::string& b)
{
    // Names that differ whatever the case name different files: the paths are
    // resolved only for names that may be the same.
    if (ToUpperCase(FinalName(a)) != ToUpperCase(FinalName(b))) return 0;
    return ToUpperCase(ResolvePath(a)) == ToUpperCase(ResolvePath(b)) ? 1 : 0;
}

int VeStcDirectory::Match(const std::string& text, const std::string& expression, int caseSensitive)
{
    return VeStcTools_TryMatch(text, expression, caseSensitive);
}

// Entry names of a directory in the order the system returns them; none when
// it cannot be opened.
static std::vector<std::string> ReadEntryNames(const std::string& directory)
{
    std::vector<std::string> names;
    DIR* stream = opendir(directory.c_str());
    if (stream == nullptr) return names;
    while (const dirent* entry = readdir(stream)) names.push_back(entry->d_name);
    closedir(stream);
    return names;
}

// A file-name pattern as an extended regular expression: "*" and "?" stand for
// any run and any one character other than a slash or a backslash; the other special
// characters of an extended expression but "|" and the backslash stand for themselves.
static std::string PatternToExpression(const std::string& pattern)
{
    std::string expression;
    for (const char c : pattern) {
        if (c == '*') expression += "[^\\/]*";
        else if (c == '?') expression += "[^\\/]";
        else {
            if (std::strchr("$()+.[]^{}", c) != nullptr && c != '\0') expression += '\\';
            expression += c;
        }
    }
    return expression;
}

void VeStcDirectory::Scan(const std::string& pattern, std::vector<std::string*>& result)
{
    k_unit.Trace(__LINE__, 901, [&] {
        const std::string directory = GetPath(pattern);
        const std::string expression = PatternToExpression(GetName(pattern));
        for (const std::string& name : ReadEntryNames(directory)) {
            if (name.rfind('.', 0) == 0) continue;   // hidden names, "." and ".."
            if (Match(name, expression, 1) == 1) result.push_back(new std::string(directory + "/" + name));
        }
    });
}
