// Reads any text as a MEDATLAS time-series file, as the converter does after the check.
#include "VeDatProfile.h"
#include "VeFuzzMedatlas.h"

#include <vector>

namespace
{
// A read that ends normally hands its profiles and their records over; one that
// fails has deleted those it made and hands none over. The receiver frees what
// it gets, here when the read is over, whichever way it ended.
class ReceivedProfiles
{
public:
    explicit ReceivedProfiles(const VeDfaMedatlasTimeSeriesLevelFile& file) : file_(file) {}
    ~ReceivedProfiles()
    {
        std::vector<VeDatProfile*> profiles;
        file_.GetProfiles(profiles);
        for (VeDatProfile* profile : profiles) {
            profile->DeleteAllRecords();
            delete profile;
        }
    }

private:
    const VeDfaMedatlasTimeSeriesLevelFile& file_;
};
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    VeFuzzSetUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    VeFuzzMedatlasPass(data, size, [](VeDfaMedatlasTimeSeriesLevelFile& file) {
        const ReceivedProfiles received(file);
        file.ReadContent();
    });
    return 0;
}
