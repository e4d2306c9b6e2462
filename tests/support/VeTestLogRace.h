// Runs that race another user at the name of their log: that user keeps putting
// something at the name and taking away whatever stands there while the runs
// start, look at the log, create it and append their records.
#ifndef VETESTLOGRACE_H
#define VETESTLOGRACE_H

#include "VeTestUnprivilegedConverter.h"

#include <functional>
#include <string>

// Makes the runs' failing run (VeTestRuns::Fail) again and again, 200 times or
// 20 s at most, each killed after 15 s, while the attacker, in a process of its
// own, puts at the log's name what `plant` makes at each turn (true when it
// did), waits a little (0 to 199 µs) and removes whatever stands there. The
// test fails when a run ends otherwise than with status 255, when nothing was
// planted, or when no run refused the log (301 with Errno 13).
void VeTestRaceAtTheLogsName(const VeTestRuns& runs, const std::string& log,
                             const std::function<bool(long turn)>& plant);

#endif
