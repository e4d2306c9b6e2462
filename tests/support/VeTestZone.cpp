/*
 * Reports whether a zone file exists under the zone folder, and sets TZ for the life of a
 * VeTestZoneSetting. tzset runs after each change so the C library's time functions see it, and
 * the destructor restores the old value or unsets TZ.
 */
#include "VeTestZone.h"

#include <cstdlib>
#include <ctime>
#include <unistd.h>

const char* const VeTest_k_zoneFolder = "/usr/share/zoneinfo/";

std::string VeTestZoneUnavailable(const std::string& zone)
{
    if (access((VeTest_k_zoneFolder + zone).c_str(), R_OK) == 0) return "";
    return "no zone " + zone + " here: scripts/install-deps.sh installs the right/ zones";
}

VeTestZoneSetting::VeTestZoneSetting(const std::string& zone) : hadOld_(false)
{
    const char* const old = std::getenv("TZ");
    hadOld_ = old != nullptr;
    if (hadOld_) old_ = old;
    setenv("TZ", zone.c_str(), 1);
    tzset();
}

VeTestZoneSetting::~VeTestZoneSetting()
{
    if (hadOld_)
        setenv("TZ", old_.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}
