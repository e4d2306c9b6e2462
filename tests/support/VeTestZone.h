// Time zones for the tests of dates: the process's own TZ set for a while, and
// whether a zone of the system's zone folder can be used.
#ifndef VETESTZONE_H
#define VETESTZONE_H

#include <string>

// The zones' folder of the C library.
extern const char* const VeTest_k_zoneFolder;

// "" when the zone is in the zone folder; otherwise why not, for a test to skip with.
std::string VeTestZoneUnavailable(const std::string& zone);

// The process's TZ set to a zone for the object's life, then put back.
class VeTestZoneSetting
{
public:
    explicit VeTestZoneSetting(const std::string& zone);
    ~VeTestZoneSetting();
    VeTestZoneSetting(const VeTestZoneSetting&) = delete;
    VeTestZoneSetting& operator=(const VeTestZoneSetting&) = delete;

private:
    bool hadOld_;
    std::string old_;
};

#endif
