// The faults that fired in a run with the fault library (tests/shim): the run is
// given VE_FAULT_FIRED, a file that any user may append to, and the library
// notes there each fault that fires. After the run every fault of its settings
// must have fired, so that a fault that no longer reaches the program (a call or
// a path that changed) fails the test instead of passing it unseen. The settings
// that only shape other faults (VE_FAULT_PATH, VE_FAULT_WRITE_ROOM,
// VE_FAULT_OPEN_COUNT, VE_FAULT_WRITE_AT_SIGNAL, VE_FAULT_CLOCK_SPEED) are not
// faults of their own.
#ifndef VETESTFIREDFAULTS_H
#define VETESTFIREDFAULTS_H

#include "VeTestSupport.h"

#include <string>
#include <vector>

class VeTestFiredFaults
{
public:
    // `faults` are the run's "NAME=value" settings; `notFiring` names those of
    // them that the test expects not to fire (a call the program must not make).
    explicit VeTestFiredFaults(const std::vector<std::string>& faults,
                               const std::vector<std::string>& notFiring = {});

    // The run's settings: the faults and "VE_FAULT_FIRED=<file>".
    std::vector<std::string> Settings() const;
    // The names of the faults noted so far, one for each firing.
    std::vector<std::string> Fired() const;
    // Waits (20 s at most) until the fault has fired, as a run that goes on in
    // the background notes it; false when it did not.
    bool WaitUntilFired(const std::string& name) const;
    // Fails the current test for each fault that did not fire as expected.
    void Check() const;

    // The names of the settings that are faults ("VE_FAULT_CLOSE_SIGNAL"...).
    static std::vector<std::string> FaultNames(const std::vector<std::string>& settings);

private:
    VeTestTempDir dir_;
    std::vector<std::string> settings_;
    std::vector<std::string> faults_;
    std::vector<std::string> notFiring_;
};

#endif
