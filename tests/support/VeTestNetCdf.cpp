/*
 * Reads netCDF files back in tests through the netCDF C API. Every call's status goes through
 * Expect, which records a non-fatal gtest failure with the library's message and lets the test go
 * on. VeTestNetCdf holds one read-only file id, and VarId maps a variable name to its id, or "" to
 * NC_GLOBAL, for every query. Helpers for listing folders, getting file status and a masked ncdump
 * are also defined here.
 */
#include "VeTestNetCdf.h"

#include "VeTestSupport.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <netcdf.h>
#include <regex>
#include <sstream>

namespace
{
void Expect(int status, const char* what)
{
    EXPECT_EQ(status, NC_NOERR) << what << ": " << nc_strerror(status);
}
}

VeTestNetCdf::VeTestNetCdf(const std::string& path) : id_(-1)
{
    int id;
    const int status = nc_open(path.c_str(), NC_NOWRITE, &id);
    Expect(status, path.c_str());
    // id_ stays -1 on failure, so IsOpen is false and the destructor closes nothing; later queries
    // on -1 fail through Expect.
    if (status == NC_NOERR) id_ = id;
}

VeTestNetCdf::~VeTestNetCdf()
{
    if (id_ >= 0) nc_close(id_);
}

int VeTestNetCdf::VarId(const std::string& var) const
{
    // "" selects the global attributes.
    if (var.empty()) return NC_GLOBAL;
    // v stays -1 when the name is unknown, so the caller's next library call fails too.
    int v = -1;
    Expect(nc_inq_varid(id_, var.c_str(), &v), var.c_str());
    return v;
}

namespace
{
// The names numbered 0 .. count - 1 by the library.
template <class NameOf> std::vector<std::string> Names(int count, NameOf nameOf)
{
    std::vector<std::string> names;
    // NC_MAX_NAME + 1 holds the longest name the library returns plus its terminator.
    char name[NC_MAX_NAME + 1];
    for (int i = 0; i < count; ++i) {
        Expect(nameOf(i, name), "name");
        names.push_back(name);
    }
    return names;
}
}

std::vector<std::string> VeTestNetCdf::VarNames() const
{
    int n = 0;
    Expect(nc_inq_nvars(id_, &n), "nvars");
    return Names(n, [&](int i, char* name) { return nc_inq_varname(id_, i, name); });
}

std::vector<std::string> VeTestNetCdf::DimNames() const
{
    int n = 0;
    Expect(nc_inq_ndims(id_, &n), "ndims");
    return Names(n, [&](int i, char* name) { return nc_inq_dimname(id_, i, name); });
}

long VeTestNetCdf::DimLength(const std::string& dim) const
{
    int d = -1;
    size_t length = 0;
    Expect(nc_inq_dimid(id_, dim.c_str(), &d), dim.c_str());
    Expect(nc_inq_dimlen(id_, d, &length), dim.c_str());
    return static_cast<long>(length);
}

std::vector<std::string> VeTestNetCdf::VarDimNames(const std::string& var) const
{
    int n = 0;
    const int v = VarId(var);
    Expect(nc_inq_varndims(id_, v, &n), "varndims");
    // The extra element keeps data() valid for a scalar, where n is 0.
    std::vector<int> dims(n + 1);
    Expect(nc_inq_vardimid(id_, v, dims.data()), "vardimid");
    return Names(n, [&](int i, char* name) { return nc_inq_dimname(id_, dims[i], name); });
}

int VeTestNetCdf::VarType(const std::string& var) const
{
    nc_type type = 0;
    Expect(nc_inq_vartype(id_, VarId(var), &type), "vartype");
    return type;
}

std::vector<std::string> VeTestNetCdf::AttNames(const std::string& var) const
{
    int n = 0;
    const int v = VarId(var);
    // Global attributes are counted with nc_inq_natts and a variable's with nc_inq_varnatts.
    Expect(v == NC_GLOBAL ? nc_inq_natts(id_, &n) : nc_inq_varnatts(id_, v, &n), "natts");
    return Names(n, [&](int i, char* name) { return nc_inq_attname(id_, v, i, name); });
}

bool VeTestNetCdf::HasAtt(const std::string& var, const std::string& att) const
{
    int a;
    // Not passed to Expect, so a missing attribute gives false without failing the test; an
    // unknown variable still fails in VarId.
    return nc_inq_attid(id_, VarId(var), att.c_str(), &a) == NC_NOERR;
}

int VeTestNetCdf::AttType(const std::string& var, const std::string& att) const
{
    nc_type type = 0;
    Expect(nc_inq_atttype(id_, VarId(var), att.c_str(), &type), att.c_str());
    return type;
}

std::string VeTestNetCdf::AttText(const std::string& var, const std::string& att) const
{
    size_t length = 0;
    const int v = VarId(var);
    Expect(nc_inq_attlen(id_, v, att.c_str(), &length), att.c_str());
    // Attribute text carries no terminator, so the string is sized to the exact length. A
    // zero-length attribute skips the read and gives "".
    std::string text(length, '\0');
    if (length > 0) Expect(nc_get_att_text(id_, v, att.c_str(), &text[0]), att.c_str());
    return text;
}

double VeTestNetCdf::AttNumber(const std::string& var, const std::string& att) const
{
    size_t length = 0;
    const int v = VarId(var);
    Expect(nc_inq_attlen(id_, v, att.c_str(), &length), att.c_str());
    // All values are read into the vector, with room for at least one, and the first is returned.
    // An empty attribute leaves it at 0.
    std::vector<double> values(length + 1);
    Expect(nc_get_att_double(id_, v, att.c_str(), values.data()), att.c_str());
    return values[0];
}

namespace
{
std::vector<size_t> Index(std::vector<unsigned long> index)
{
    // The appended 0 keeps data() valid for a scalar's empty index. The nc_get_var1 functions read
    // only as many entries as the variable has dimensions.
    std::vector<size_t> at(index.begin(), index.end());
    at.push_back(0);
    return at;
}
}

double VeTestNetCdf::Double(const std::string& var, std::vector<unsigned long> index) const
{
    double value = 0;
    Expect(nc_get_var1_double(id_, VarId(var), Index(index).data(), &value), var.c_str());
    return value;
}

float VeTestNetCdf::Float(const std::string& var, std::vector<unsigned long> index) const
{
    float value = 0;
    Expect(nc_get_var1_float(id_, VarId(var), Index(index).data(), &value), var.c_str());
    return value;
}

signed char VeTestNetCdf::Byte(const std::string& var, std::vector<unsigned long> index) const
{
    signed char value = 0;
    Expect(nc_get_var1_schar(id_, VarId(var), Index(index).data(), &value), var.c_str());
    return value;
}

char VeTestNetCdf::Char(const std::string& var, std::vector<unsigned long> index) const
{
    char value = 0;
    Expect(nc_get_var1_text(id_, VarId(var), Index(index).data(), &value), var.c_str());
    return value;
}

std::vector<std::string> VeTestFolderEntries(const std::string& dir)
{
    std::vector<std::string> names;
    DIR* d = opendir(dir.c_str());
    if (d == nullptr) return names;
    // Entries are kept in readdir's order, without sorting.
    while (dirent* e = readdir(d))
        if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
    closedir(d);
    return names;
}

std::string VeTestMaskedDump(const std::string& path, bool headerOnly)
{
    const VeTestRun dump = VeTestRunProgram("/usr/bin/ncdump", headerOnly ? std::vector<std::string>{"-h", path}
                                                                          : std::vector<std::string>{path});
    EXPECT_EQ(dump.status, 0) << dump.err;
    // Matches the "netcdf <name> {" first line and lines made of two tabs, a colon and date_update
    // or history.
    static const std::regex varying("^(netcdf [^ ]+ \\{|\\t\\t:(date_update|history) = .*)$");
    std::string masked;
    std::istringstream lines(dump.out);
    for (std::string line; std::getline(lines, line);)
        masked += (std::regex_match(line, varying) ? std::string("<masked>") : line) + "\n";
    return masked;
}

std::vector<std::string> VeTestHiddenEntries(const std::string& dir)
{
    std::vector<std::string> hidden;
    for (const std::string& entry : VeTestFolderEntries(dir))
        if (entry[0] == '.') hidden.push_back(entry);
    return hidden;
}

struct stat VeTestStatus(const std::string& path, bool followLinks)
{
    // Zeroed so that a failed call returns an all-zero status.
    struct stat status = {};
    EXPECT_EQ(followLinks ? stat(path.c_str(), &status) : lstat(path.c_str(), &status), 0) << path;
    return status;
}
