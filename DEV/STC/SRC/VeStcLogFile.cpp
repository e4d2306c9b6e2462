// @(#) VELMORAN VeStcLogFile.cpp 1.3 08/10/24
#include "VeStcLogFile.h"

#include "VeStcError.h"

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

[[maybe_unused]] static const char* const VeStcLogFile_sccsId = "@(#) VELMORAN VeStcLogFile.cpp 1.3 08/10/24";

static const VeStcUnit k_unit(4, "VeStcLogFile 1.3");

VeStcLogFile::VeStcLogFile(const std::string& fileName) : bad(1), name(fileName), descriptor(-1), handlePresent(0)
{
    const bool usable = k_unit.Guard(91, 302, [&] {
        std::FILE* check = std::fopen(name.c_str(), "ab");
        if (check == nullptr) k_unit.RaiseFailedCall(72, 301, name);
        std::fclose(check);
    });
    bad = usable ? 0 : 1;
}

VeStcLogFile::~VeStcLogFile()
{
    // A write that failed left its descriptor open (the stuck state).
    if (descriptor >= 0) close(descriptor);
}

int VeStcLogFile::IsBad() const { return bad; }

void VeStcLogFile::AddMessage(const std::string& text)
{
    k_unit.Trace(179, 303, [&] {
        Open();
        if (!WriteWhole(text)) {
            bad = 1;
            k_unit.RaiseFailedCall(161, 307);
        }
        Close();
    });
}

bool VeStcLogFile::WriteWhole(const std::string& text) const
{
    // The runs of a processing chain share one log: a record goes in one write to
    // a descriptor opened for appending, so that another run's record cannot land
    // inside it. A regular file takes less only when the disk is full or a limit
    // was hit; the rest is then written again, which reports the cause.
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t count = write(descriptor, text.data() + written, text.size() - written);
        if (count <= 0) return false;
        written += static_cast<std::size_t>(count);
    }
    return true;
}

void VeStcLogFile::Open()
{
    k_unit.Trace(237, 305, [&] {
        if (handlePresent) k_unit.Raise(214, 304);
        handlePresent = 1;
        descriptor = open(name.c_str(), O_WRONLY | O_APPEND | O_CREAT, 0666);
        if (descriptor < 0) {
            bad = 1;
            k_unit.RaiseFailedCall(225, 301);
        }
    });
}

void VeStcLogFile::Close()
{
    k_unit.Trace(290, 310, [&] {
        if (!handlePresent) k_unit.Raise(272, 309);
        if (descriptor >= 0) close(descriptor);
        descriptor = -1;
        handlePresent = 0;
    });
}
