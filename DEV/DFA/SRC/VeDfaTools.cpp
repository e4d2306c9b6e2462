// @(#) VELMORAN VeDfaTools.cpp 1.1 08/10/24
#include "VeDfaTools.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

[[maybe_unused]] static const char* const VeDfaTools_sccsId = "@(#) VELMORAN VeDfaTools.cpp 1.1 08/10/24";

namespace
{
// Registered temporary files. Allocated once and never freed, so that it is
// still there when the exit handler runs after static destruction has begun.
std::vector<std::string>& Registered()
{
    static std::vector<std::string>* files = new std::vector<std::string>();
    return *files;
}

extern "C" void RemoveRegisteredFiles()
{
    // Only unlink: this also runs on the terminate handler's way out, in any state.
    for (const std::string& file : Registered()) unlink(file.c_str());
}

void Register(const std::string& file)
{
    static int handlerInstalled = 0;
    if (!handlerInstalled) {
        std::atexit(&RemoveRegisteredFiles);
        std::at_quick_exit(&RemoveRegisteredFiles);   // the terminate handler's way out
        handlerInstalled = 1;
    }
    Registered().push_back(file);
}

void Unregister(const std::string& file)
{
    std::vector<std::string>& files = Registered();
    files.erase(std::remove(files.begin(), files.end(), file), files.end());
}

// The permissions a replaced file keeps, or those a new file gets.
mode_t PermissionsFor(const std::string& path)
{
    struct stat status;
    if (stat(path.c_str(), &status) == 0) return status.st_mode & 07777;
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}
}

std::string VeDfaTools_CreateTemporaryFile(const std::string& path)
{
    struct stat status;
    if (stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
        errno = EISDIR;
        return "";
    }
    const std::string::size_type slash = path.rfind('/');
    const std::string directory = path.substr(0, slash + 1);   // "" or ending with '/'
    const std::string name = path.substr(slash + 1);
    std::string pattern = directory + "." + name + ".XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    const int fd = mkstemp(buffer.data());
    if (fd < 0) return "";
    const std::string temporary(buffer.data());
    fchmod(fd, PermissionsFor(path));
    close(fd);
    Register(temporary);
    return temporary;
}

int VeDfaTools_PublishTemporaryFile(const std::string& temporaryPath, const std::string& path)
{
    if (std::rename(temporaryPath.c_str(), path.c_str()) != 0) return -1;
    Unregister(temporaryPath);
    return 0;
}

void VeDfaTools_RemoveTemporaryFile(const std::string& temporaryPath)
{
    unlink(temporaryPath.c_str());
    Unregister(temporaryPath);
}
