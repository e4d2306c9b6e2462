/*
 * Reads run reports as text by matching one-line child elements with a regex, without an XML
 * parser; whether the XML is well-formed is checked separately by running xmllint. Catalogue texts
 * come from the global catalogue manager, which is initialized the first time they are needed.
 */
#include "VeTestRunReport.h"

#include "VeStcCatManager.h"
#include "VeTestConverter.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <regex>
#include <sstream>

std::vector<std::pair<std::string, std::string>> VeTestReportElements(const std::string& report)
{
    // Requires exactly four leading spaces, and the backreference makes the closing tag match the
    // opening one. Elements with attributes, nested elements and multi-line elements are not
    // matched.
    static const std::regex element("    <([A-Za-z_0-9]+)>(.*)</\\1>");
    std::vector<std::pair<std::string, std::string>> elements;
    std::istringstream lines(report);
    std::smatch m;
    for (std::string line; std::getline(lines, line);)
        if (std::regex_match(line, m, element)) elements.emplace_back(m[1], m[2]);
    return elements;
}

std::string VeTestReportValue(const std::string& report, const std::string& name)
{
    std::vector<std::string> values;
    for (const auto& e : VeTestReportElements(report))
        if (e.first == name) values.push_back(e.second);
    // Both a missing element and a repeated one fail the test, and both return "".
    EXPECT_EQ(values.size(), 1u) << "element " << name << " in\n" << report;
    return values.size() == 1 ? values[0] : "";
}

std::vector<std::pair<std::string, std::string>> VeTestUndatedReportElements(const std::string& report)
{
    std::vector<std::pair<std::string, std::string>> elements = VeTestReportElements(report);
    // Removes every "date" element and keeps the others in their order.
    elements.erase(std::remove_if(elements.begin(), elements.end(), [](const auto& e) { return e.first == "date"; }),
                   elements.end());
    return elements;
}

std::string VeTestXmlComplaint(const std::string& text)
{
    static const char* const xmlParser = "/usr/bin/xmllint";   // Debian package libxml2-utils
    // The temporary folder holds the text as a file for xmllint; "--noout" makes it print only its
    // complaints.
    VeTestTempDir dir;
    const VeTestRun run = VeTestRunProgram(xmlParser, {"--noout", dir.Write("report.xml", text)});
    if (run.status == 0) return "";
    // A nonzero status with nothing on standard error still gives a non-empty complaint.
    return run.err.empty() ? "xmllint status " + std::to_string(run.status) : run.err;
}

void VeTestExpectWellFormedReport(const VeTestConverter& converter, const VeTestRun& run)
{
    const std::string report = converter.Report();
    // Stops this function when there is no report, because the comparisons below would be
    // meaningless.
    ASSERT_FALSE(report.empty());
    EXPECT_EQ(VeTestXmlComplaint(report), "") << report;
    EXPECT_EQ(run.out, report);
    EXPECT_EQ(VeTestXmlComplaint(run.out), "") << run.out;
}

namespace
{
VeStcCatManager& Catalogues()
{
    static bool initialized = false;
    // Loads the build's catalogues from VE_TEST_CAT_DIR in VE_TEST_CAT_LANG only on the first
    // call.
    if (!initialized) VeStc_g_catManager.Initialize(VE_TEST_CAT_DIR, VE_TEST_CAT_LANG);
    initialized = true;
    return VeStc_g_catManager;
}
}

std::string VeTestInfoText(int systemId, int number) { return Catalogues().GetInfo(systemId, number); }
std::string VeTestErrorText(int systemId, int number) { return Catalogues().GetError(systemId, number); }
