// @(#) VELMORAN VeStcLogFile.h 1.3 08/10/24
// Log file (placeholder until the log file lands).
#ifndef VESTCLOGFILE_H
#define VESTCLOGFILE_H

#include <string>

class VeStcLogFile
{
public:
    explicit VeStcLogFile(const std::string& name) : name_(name) {}
    virtual ~VeStcLogFile() {}
    int IsBad() const { return 0; }
    void AddMessage(const std::string&) {}

private:
    std::string name_;
};

#endif
