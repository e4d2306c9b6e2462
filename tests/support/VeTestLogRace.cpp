#include "VeTestLogRace.h"

#include "VeTestChild.h"

#include <cerrno>
#include <chrono>
#include <gtest/gtest.h>
#include <iostream>
#include <poll.h>
#include <unistd.h>

void VeTestRaceAtTheLogsName(const VeTestRuns& runs, const std::string& log,
                             const std::function<bool(long turn)>& plant)
{
    // A second user's process marks itself ready on `ready`, then plants, waits and unlinks until
    // the parent signals on `stop`, and returns its count of plants as text that Stop hands back.
    VeTestUserProcess planter(runs.Attacker(), runs.Attacker(), [&](int stop, int ready) {
        long planted = 0;
        if (write(ready, "r", 1) != 1) return std::string("not ready");
        struct pollfd ended = {stop, POLLIN, 0};
        // poll with a timeout of 0 never blocks; the loop ends as soon as stop reports any event.
        for (long turn = 0; poll(&ended, 1, 0) == 0; ++turn) {
            if (plant(turn)) ++planted;
            // The wait cycles from 0 to 199 µs, so each run meets a different window.
            usleep(static_cast<useconds_t>(turn % 200));
            unlink(log.c_str());
        }
        return std::to_string(planted);
    });
    ASSERT_TRUE(planter.Ready());

    int runsMade = 0, refused = 0;
    const auto start = std::chrono::steady_clock::now();
    // At most 200 runs or 20 s, whichever comes first; a run that starts late can still take up to
    // its 15 s limit.
    while (runsMade < 200 && std::chrono::steady_clock::now() - start < std::chrono::seconds(20)) {
        const VeTestRun run = runs.Fail(VeTestKillAfter(15));
        ++runsMade;
        EXPECT_EQ(run.status, 255) << run.err;
        // The first unexpected status ends the runs; the failure is already recorded.
        if (run.status != 255) break;
        for (const VeTestRecord& record : VeTestParseRecords(run.err))
            if (record.number == 301 && record.errnoValue == EACCES) ++refused;
    }
    const std::string planted = planter.Stop();
    std::cout << runsMade << " runs, " << planted << " planted, " << refused << " refused" << std::endl;
    // An empty count would make std::stol throw, so the test stops here first.
    ASSERT_NE(planted, "");
    EXPECT_GT(std::stol(planted), 0);
    EXPECT_GT(refused, 0) << "no run met what was planted";
}
