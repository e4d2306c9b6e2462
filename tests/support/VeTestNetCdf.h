// Reading netCDF files back through the netCDF C library, independently of the
// system's own wrapper, for the tests of the data file access.
#ifndef VETESTNETCDF_H
#define VETESTNETCDF_H

#include <string>
#include <sys/stat.h>
#include <vector>

// One file opened read-only; every failing call fails the current test.
class VeTestNetCdf
{
public:
    explicit VeTestNetCdf(const std::string& path);
    ~VeTestNetCdf();
    bool IsOpen() const { return id_ >= 0; }

    std::vector<std::string> VarNames() const;
    std::vector<std::string> DimNames() const;
    long DimLength(const std::string& dim) const;
    std::vector<std::string> VarDimNames(const std::string& var) const;
    int VarType(const std::string& var) const;

    // Attributes of a variable ("" for the global ones).
    std::vector<std::string> AttNames(const std::string& var) const;
    bool HasAtt(const std::string& var, const std::string& att) const;
    int AttType(const std::string& var, const std::string& att) const;
    std::string AttText(const std::string& var, const std::string& att) const;
    double AttNumber(const std::string& var, const std::string& att) const;   // first value, as double

    // One element; a scalar takes no index.
    double Double(const std::string& var, std::vector<unsigned long> index = {}) const;
    float Float(const std::string& var, std::vector<unsigned long> index = {}) const;
    signed char Byte(const std::string& var, std::vector<unsigned long> index = {}) const;
    char Char(const std::string& var, std::vector<unsigned long> index = {}) const;

private:
    int VarId(const std::string& var) const;
    int id_;
};

// ncdump of a file (only its header when headerOnly), with the lines that vary
// from run to run masked: the file's name, date_update and history.
std::string VeTestMaskedDump(const std::string& path, bool headerOnly);

// Names of the entries of a folder ("." and ".." left out), in the system's order.
std::vector<std::string> VeTestFolderEntries(const std::string& dir);
// Those whose name begins with a dot: temporary files left behind.
std::vector<std::string> VeTestHiddenEntries(const std::string& dir);

// The status of a file (of a symbolic link itself unless followLinks); a
// failure fails the current test.
struct stat VeTestStatus(const std::string& path, bool followLinks = true);

#endif
