/*
 * Prepares a process for the fuzz targets: an escaped exception aborts, the time zone is UTC, the
 * message catalogues must load, and a private temporary folder is created and removed at exit. Its
 * log file is attached to the error channel for the process's life. VeFuzzSetUp must run first,
 * because the other functions use the folder and file paths it fills in. VeFuzzWriteInput then
 * empties the log and rewrites the input before each input.
 */
#include "VeFuzzSupport.h"

#include "VeStcCatManager.h"
#include "VeStcError.h"
#include "VeStcLogFile.h"
#include "VeStcTools.h"
#include "VeTime.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fcntl.h>
#include <ftw.h>
#include <unistd.h>

namespace
{
std::string g_folder;
std::string g_input;
std::string g_log;

int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) { return std::remove(path); }

// FTW_DEPTH visits a folder's entries before the folder itself, so the folder is empty when it is
// removed; FTW_PHYS removes links without following them.
void RemoveFolder() { nftw(g_folder.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS); }

// The production handler ends the process quietly with status 255; under the
// fuzzer an escaped exception is a finding.
[[noreturn]] void AbortOnUncaught()
{
    std::fputs("fuzz target: uncaught exception\n", stderr);
    std::abort();
}

void Fail(const char* what)
{
    std::perror(what);
    std::abort();
}

void WriteFile(const std::string& path, const std::uint8_t* data, std::size_t size)
{
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) Fail(path.c_str());
    if (!VeStcTools_WriteAll(fd, reinterpret_cast<const char*>(data), size)) Fail(path.c_str());
    close(fd);
}
}

void VeFuzzSetUp()
{
    std::set_terminate(&AbortOnUncaught);
    VeTime::SetReferenceZoneUtc();
    VeStc_g_catManager.Initialize(VE_FUZZ_CAT_DIR, VE_FUZZ_CAT_LANG);
    // Records without their texts would hide the formatting of real runs.
    if (VeStc_g_catManager.GetError(6, 10600).empty()) {
        std::fputs("fuzz target: no message catalogues in " VE_FUZZ_CAT_DIR "\n", stderr);
        std::abort();
    }

    const char* const tmp = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset.
    std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/ve_fuzz_XXXXXX";
    // mkdtemp replaces the XXXXXX in place, so pattern then holds the folder's path.
    if (mkdtemp(&pattern[0]) == nullptr) Fail("mkdtemp");
    g_folder = pattern;
    std::atexit(&RemoveFolder);
    g_input = g_folder + "/input";
    g_log = g_folder + "/log";

    // Lent to the error channel for the whole process, as the program does.
    static VeStcLogFile log(g_log);
    if (log.IsBad()) Fail(g_log.c_str());
    VeStc_g_error.SetLogFile(&log);
}

std::string VeFuzzWriteInput(const std::uint8_t* data, std::size_t size)
{
    if (truncate(g_log.c_str(), 0) != 0) Fail(g_log.c_str());
    WriteFile(g_input, data, size);
    return g_input;
}

// The held descriptor lets the destructor return with fchdir, without needing the old folder's
// path.
VeFuzzInPrivateFolder::VeFuzzInPrivateFolder() : saved_(open(".", O_RDONLY | O_DIRECTORY))
{
    if (saved_ < 0 || chdir(g_folder.c_str()) != 0) Fail(g_folder.c_str());
}

VeFuzzInPrivateFolder::~VeFuzzInPrivateFolder()
{
    if (fchdir(saved_) != 0) Fail("fchdir");
    close(saved_);
}
