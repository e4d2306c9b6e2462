// @(#) VELMORAN VeStcFile.cpp 1.6 08/10/24
#include "VeStcFile.h"

#include "VeStcError.h"

#include <fstream>

[[maybe_unused]] static const char* const VeStcFile_sccsId = "@(#) VELMORAN VeStcFile.cpp 1.6 08/10/24";

static const VeStcUnit k_unit(4, "VeStcFile 1.6");

void VeStcFile::FileToString(const std::string& path, std::string& text)
{
    k_unit.Trace(__LINE__, 206, [&] {
        std::ifstream in(path.c_str(), std::ios::in | std::ios::binary);
        if (!in.good()) k_unit.Raise(__LINE__, 205, path);
        // Read into a scratch text so that a failing read (a directory, an I/O
        // error) leaves the caller's text as it was.
        std::string content;
        char chunk[8192];
        while (in.read(chunk, sizeof chunk) || in.gcount() > 0)
            content.append(chunk, static_cast<std::string::size_type>(in.gcount()));
        if (in.bad()) k_unit.Raise(__LINE__, 222, path);
        text.swap(content);
    });
}

void VeStcFile::StringToFile(const std::string& path, const std::string& text)
{
    k_unit.Trace(__LINE__, 207, [&] {
        std::ofstream out(path.c_str(), std::ios::out | std::ios::trunc | std::ios::binary);
        if (!out.good()) k_unit.Raise(__LINE__, 205, path);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        out.close();
        // A full disk or a failing close would otherwise leave a short file
        // behind a call that looked successful.
        if (!out.good()) k_unit.Raise(__LINE__, 221, path);
    });
}
