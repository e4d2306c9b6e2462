// @(#) VELMORAN VeStcReport.h 1.5 08/10/24
// XML run report (placeholder until the run report lands: writes nothing).
#ifndef VESTCREPORT_H
#define VESTCREPORT_H

#include <string>

class VeStcReport
{
public:
    VeStcReport() {}
    virtual ~VeStcReport() {}
    void AddError(const std::string&) {}
};

extern VeStcReport VeStc_g_report;

#endif
