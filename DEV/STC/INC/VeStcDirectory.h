// @(#) VELMORAN VeStcDirectory.h 1.3 08/10/24
//
// Path helpers of the toolkit. Paths are plain strings with "/" as the only
// separator; nothing is normalised or made absolute.
#ifndef VESTCDIRECTORY_H
#define VESTCDIRECTORY_H

#include <string>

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
};

#endif
