// Runs an operation that must fail with VeStc_e_Error and gives back the error
// records it sent, each as "<system id>/<number>:<text and detail>" (the
// catalogue texts are empty in unit tests, so this is the detail alone).
#ifndef VETESTFAILURE_H
#define VETESTFAILURE_H

#include "VeStcError.h"
#include "VeTestSupport.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

template <class Body>
std::vector<std::string> VeTestFailure(Body body)
{
    VeTestStderrCapture capture;
    bool thrown = false;
    try {
        body();
    } catch (VeStc_e_Error&) {
        thrown = true;
    }
    const std::string text = capture.Stop();
    EXPECT_TRUE(thrown) << "the operation did not raise VeStc_e_Error";
    std::vector<std::string> records;
    for (const VeTestRecord& r : VeTestParseRecords(text))
        records.push_back(std::to_string(r.systemId) + "/" + std::to_string(r.number) + ":" + r.textAndDetail);
    return records;
}

using VeTestRecords = std::vector<std::string>;

#endif
