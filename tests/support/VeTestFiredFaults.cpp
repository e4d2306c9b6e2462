/*
 * Gives each record a temporary folder with a "fired" file that the fault library appends names
 * to, one line per firing. Settings adds that file as VE_FAULT_FIRED, Fired rereads it on every
 * call, and Check compares it with the fault names taken from the settings.
 */
#include "VeTestFiredFaults.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Names that FaultNames skips although they carry the prefix; VE_FAULT_FIRED is here so the
// record's own setting never counts as a fault.
const char* const k_shaping[] = {"VE_FAULT_PATH", "VE_FAULT_WRITE_ROOM", "VE_FAULT_OPEN_COUNT",
                                 "VE_FAULT_WRITE_AT_SIGNAL", "VE_FAULT_CLOCK_SPEED", "VE_FAULT_FIRED"};

bool Contains(const std::vector<std::string>& names, const std::string& name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

std::string Joined(const std::vector<std::string>& names)
{
    std::string text;
    // Gives "a b" for two names and "none" for an empty list.
    for (const std::string& name : names) text += (text.empty() ? "" : " ") + name;
    return text.empty() ? "none" : text;
}
}

VeTestFiredFaults::VeTestFiredFaults(const std::vector<std::string>& faults, const std::vector<std::string>& notFiring)
    : settings_(faults), faults_(FaultNames(faults)), notFiring_(notFiring)
{
    // A notFiring name that is not a fault fails the test but is kept.
    for (const std::string& name : notFiring_)
        EXPECT_TRUE(Contains(faults_, name)) << name << " is said not to fire but is not a fault of the run";
    // Runs as another user append to it too.
    chmod(dir_.Path().c_str(), 0755);
    // The folder at 0755 and the file at 0666 let a run under another user reach the file and
    // append to it; the chmod results are not checked.
    chmod(dir_.Write("fired", "").c_str(), 0666);
}

std::vector<std::string> VeTestFiredFaults::Settings() const
{
    std::vector<std::string> settings = settings_;
    settings.push_back("VE_FAULT_FIRED=" + dir_.File("fired"));
    return settings;
}

std::vector<std::string> VeTestFiredFaults::Fired() const
{
    std::vector<std::string> fired;
    std::istringstream lines(VeTestReadFile(dir_.File("fired")));
    for (std::string line; std::getline(lines, line);) fired.push_back(line);
    return fired;
}

bool VeTestFiredFaults::WaitUntilFired(const std::string& name) const
{
    // 20000 tries, each failed one followed by a 1 ms sleep: about 20 s plus the time spent
    // reading the file.
    for (int tries = 0; tries < 20000; ++tries, usleep(1000))
        if (Contains(Fired(), name)) return true;
    return false;
}

void VeTestFiredFaults::Check() const
{
    const std::vector<std::string> fired = Fired();
    for (const std::string& name : faults_) {
        // A name listed in notFiring must be absent from the file; any other fault must appear at
        // least once.
        if (Contains(notFiring_, name)) {
            EXPECT_FALSE(Contains(fired, name)) << "the fault " << name << " fired, and must not have";
        } else {
            EXPECT_TRUE(Contains(fired, name)) << "the fault " << name << " never fired (fired: " << Joined(fired)
                                               << ")";
        }
    }
}

std::vector<std::string> VeTestFiredFaults::FaultNames(const std::vector<std::string>& settings)
{
    std::vector<std::string> names;
    for (const std::string& setting : settings) {
        // The name runs up to '=' (the whole setting when there is none):
        // "VE_FAULT_CLOSE_SIGNAL=3" counts, "VE_FAULT_PATH=/x" and "OTHER=1" do not, and a
        // repeated name is kept once.
        const std::string name = setting.substr(0, setting.find('='));
        if (name.compare(0, 9, "VE_FAULT_") != 0 || std::count(std::begin(k_shaping), std::end(k_shaping), name) != 0)
            continue;
        if (!Contains(names, name)) names.push_back(name);
    }
    return names;
}
