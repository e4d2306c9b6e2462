// What a run shows when it refuses a file that it opens by name (the output,
// the log): the records, the status and the report.
#ifndef VETESTREFUSAL_H
#define VETESTREFUSAL_H

#include "VeTestSupport.h"

#include <string>

// The run failed (status 255, report status "ko") with that error as the
// first record of the log's text, with that system error and text.
void VeTestExpectFailedFirst(const VeTestRun& run, const std::string& log, int number, int errnoValue,
                             const std::string& text);

// Start-up failed as the log could not be opened, with that system error:
// 301 (the log's name), 302, 15801 and 15803 on standard error, and no report.
void VeTestExpectLogRefusedAtStartUp(const VeTestRun& run, const std::string& log, int errnoValue);

#endif
