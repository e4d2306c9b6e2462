// @(#) VELMORAN VeStcDirectory.cpp 1.3 08/10/24
#include "VeStcDirectory.h"

#include "VeStcTools.h"

#include "VeStcError.h"

#include <cstring>
#include <dirent.h>
#include <sys/stat.h>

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
