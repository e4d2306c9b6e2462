// @(#) VELMORAN VeStcDirectory.cpp 1.3 08/10/24
#include "VeStcDirectory.h"

#include "VeStcError.h"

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
