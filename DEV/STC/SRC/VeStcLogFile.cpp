// @(#) VELMORAN VeStcLogFile.cpp 1.3 08/10/24
#include "VeStcLogFile.h"

#include "VeStcError.h"

[[maybe_unused]] static const char* const VeStcLogFile_sccsId = "@(#) VELMORAN VeStcLogFile.cpp 1.3 08/10/24";

static const VeStcUnit k_unit(4, "VeStcLogFile 1.3");

VeStcLogFile::VeStcLogFile(const std::string& fileName) : bad(1), name(fileName), file(nullptr), handlePresent(0)
{
    const bool usable = k_unit.Guard(91, 302, [&] {
        std::FILE* check = std::fopen(name.c_str(), "ab");
        if (check == nullptr) k_unit.Raise(72, 301, name);
        std::fclose(check);
    });
    bad = usable ? 0 : 1;
}

VeStcLogFile::~VeStcLogFile()
{
    // A write that failed left its stream open (the stuck state).
    if (file != nullptr) std::fclose(file);
}

int VeStcLogFile::IsBad() const { return bad; }

void VeStcLogFile::AddMessage(const std::string& text)
{
    k_unit.Trace(179, 303, [&] {
        Open();
        std::fwrite(text.data(), 1, text.size(), file);
        // Flushed before the test: a full disk shows only when the buffer is written,
        // and the record must not be reported as appended when it was lost.
        if (std::fflush(file) != 0 || std::ferror(file) != 0) {
            bad = 1;
            k_unit.Raise(161, 307);
        }
        Close();
    });
}

void VeStcLogFile::Open()
{
    k_unit.Trace(237, 305, [&] {
        if (handlePresent) k_unit.Raise(214, 304);
        handlePresent = 1;
        file = std::fopen(name.c_str(), "a");
        if (file == nullptr) {
            bad = 1;
            k_unit.Raise(225, 301);
        }
    });
}

void VeStcLogFile::Close()
{
    k_unit.Trace(290, 310, [&] {
        if (!handlePresent) k_unit.Raise(272, 309);
        if (file != nullptr) std::fclose(file);
        file = nullptr;
        handlePresent = 0;
    });
}
