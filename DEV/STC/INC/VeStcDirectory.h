// @(#) VELMORAN VeStcDirectory.h 1.3 08/10/24
//
// Path helpers of the toolkit. Paths are plain strings with "/" as the only
// separator; nothing is normalised or made absolute, except by the comparison
// of two paths ignoring case.
#ifndef VESTCDIRECTORY_H
#define VESTCDIRECTORY_H

#include <string>
#include <vector>

class VeStcDirectory
{
public:
    // Everything before the last "/": "." when there is none, "" when the only
    // "/" is the first character.
    static std::string GetPath(const std::string& path);
    // Everything after the last "/": the whole path when there is none.
    static std::string GetName(const std::string& path);
    // 1 when the path (symbolic links followed) names an existing file of any kind.
    static int Exists(const std::string& path);
    // 1 when both paths name the same place once the system has resolved them
    // (made absolute, symbolic links, "." and ".." followed; for a path that
    // names nothing yet, its folder resolved and its name appended) and every
    // letter's case is ignored. The paths decide, not the files: a file system
    // that ignores case may give each spelling of a file or folder its own
    // inode number. Raises nothing.
    static int IsSamePathIgnoringCase(const std::string& a, const std::string& b);

    // Whole-text match of a POSIX extended regular expression, case ignored when
    // caseSensitive is 0: 1 match, 0 no match (or only a part), -1 the expression
    // does not compile. Raises nothing.
    static int Match(const std::string& text, const std::string& expression, int caseSensitive);
    // Appends "<directory>/<name>" for every entry of the pattern's directory
    // part whose name matches the pattern's last component ("*" any run and "?"
    // any one character other than a slash or a backslash); names beginning with "." are
    // skipped. The list is not emptied first; the caller deletes the new strings.
    static void Scan(const std::string& pattern, std::vector<std::string*>& result);
};

#endif
