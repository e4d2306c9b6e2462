// Run reports of end-to-end runs read back element by element, and the
// catalogue texts that the program writes into them.
#ifndef VETESTRUNREPORT_H
#define VETESTRUNREPORT_H

#include <string>
#include <utility>
#include <vector>

class VeTestConverter;
struct VeTestRun;

// (element name, value) of every one-line element inside the root element, in order.
std::vector<std::pair<std::string, std::string>> VeTestReportElements(const std::string& report);
// The value of the one element of that name ("" and a test failure when it is not there once).
std::string VeTestReportValue(const std::string& report, const std::string& name);
// The elements but the date, which differs from run to run: for comparing two runs' reports.
std::vector<std::pair<std::string, std::string>> VeTestUndatedReportElements(const std::string& report);

// What the XML parser says of the text as a document: empty when it is well-formed.
std::string VeTestXmlComplaint(const std::string& text);
// The run's report file and its echo on standard output parse, and they are the same text.
void VeTestExpectWellFormedReport(const VeTestConverter& converter, const VeTestRun& run);

// Texts of the build's compiled catalogues.
std::string VeTestInfoText(int systemId, int number);
std::string VeTestErrorText(int systemId, int number);

#endif
