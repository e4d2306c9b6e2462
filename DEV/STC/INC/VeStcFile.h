// @(#) VELMORAN VeStcFile.h 1.6 08/10/24
//
// Whole-file text of the toolkit: a file's bytes read into a string and a
// string written over a file, byte for byte (NUL included, no line-end or
// character-set conversion).
#ifndef VESTCFILE_H
#define VESTCFILE_H

#include "VeStcError.h"

#include <string>

class VeStcFile
{
public:
    // Replaces text by the file's bytes; on failure text is left unchanged.
    static void FileToString(const std::string& path, std::string& text);
    // Creates or truncates the file and writes every byte of text.
    static void StringToFile(const std::string& path, const std::string& text);
};

#endif
