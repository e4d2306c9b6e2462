// @(#) VELMORAN VeDfaNetCdfFile.cpp 1.10 08/10/24
#include "VeDfaNetCdfFile.h"

#include "VeDfaStagedFile.h"
#include "VeStcCatManager.h"
#include "VeStcError.h"
#include "VeStcReport.h"
#include "VeStcSignal.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <netcdf.h>
#include <sys/stat.h>
#include <type_traits>
#include <unistd.h>

[[maybe_unused]] static const char* const VeDfaNetCdfFile_sccsId = "@(#) VELMORAN VeDfaNetCdfFile.cpp 1.10 08/10/24";

static const VeStcUnit k_unit(6, "VeDfaNetCdfFile 1.10");

const std::string VeDfa_k_replace = "Replace";
const std::string VeDfa_k_read = "Read";
const std::string VeDfa_k_write = "Write";

namespace
{
// The netCDF type that holds values of the wrapper's value type T.
template <class T> int TypeOf();
template <> int TypeOf<unsigned char>() { return NC_BYTE; }
template <> int TypeOf<char>() { return NC_CHAR; }
template <> int TypeOf<short>() { return NC_SHORT; }
template <> int TypeOf<int>() { return NC_INT; }
template <> int TypeOf<float>() { return NC_FLOAT; }
template <> int TypeOf<double>() { return NC_DOUBLE; }

// The four index arguments of an operation as one list.
struct Indices
{
    long at[4];
    Indices(long i0, long i1, long i2, long i3) : at{i0, i1, i2, i3} {}
};

// The system error number of a failed library call, for its record: the
// library's positive statuses are system errors, whatever it left in errno.
void SetErrnoOf(int status) { errno = status > 0 ? status : 0; }

// 1 once a fault interrupted a library call (see VeDfaNetCdfFile::Library).
int g_libraryAbandoned = 0;

std::string TrimTrailingBlanks(std::string text)
{
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}
}

// ---------------------------------------------------------------- life cycle

// The library looks for its configuration files once per process, when it
// starts (at its first creation or opening, or here), each by a blocking
// opening that follows links: a FIFO that another user put at such a name
// would hold the run for ever, and a file of theirs there would be read. A
// local classic file needs none of them. NCRCENV_IGNORE, set before the start,
// stops the .ncrc, .daprc and .dodsrc files; no variable stops the .aws ones,
// whose openings, under a home folder that is no folder (/dev/null), fail at
// once without opening anything. The home folder is put back as it was, unset
// where it was unset; later calls read nothing more.
void VeDfaNetCdfFile::StartLibrary()
{
    const char* const home = std::getenv("HOME");
    const bool homeSet = home != nullptr;
    const std::string homeBefore = homeSet ? home : "";
    if (setenv("NCRCENV_IGNORE", "1", 1) != 0 || setenv("HOME", "/dev/null", 1) != 0)
        k_unit.RaiseFailedCall(__LINE__, 106, "setenv");
    const int status = nc_initialize();
    if (homeSet ? setenv("HOME", homeBefore.c_str(), 1) != 0 : unsetenv("HOME") != 0)
        k_unit.RaiseFailedCall(__LINE__, 106, "setenv");
    if (status == NC_NOERR) return;
    SetErrnoOf(status);
    k_unit.RaiseFailedCall(__LINE__, 106, std::string("nc_initialize: ") + nc_strerror(status));
}

VeDfaNetCdfFile::VeDfaNetCdfFile() : handle(-1), bad(0), failed(0), destroying(0) {}

VeDfaNetCdfFile::VeDfaNetCdfFile(const std::string& path, const std::string& mode)
    : handle(-1), bad(1), failed(0), destroying(0)
{
    bad = !k_unit.Guard(__LINE__, 101, [&] { Open(path, mode); });
}

// A staged file that was never closed belongs to a run that failed: it is
// dropped, and the output path keeps what it held.
VeDfaNetCdfFile::~VeDfaNetCdfFile()
{
    destroying = 1;
    Release(0);
}

void VeDfaNetCdfFile::Open(const std::string& path, const std::string& mode) { OpenNamed(path, mode, 0); }

void VeDfaNetCdfFile::OpenStaged(const std::string& path) { OpenNamed(path, VeDfa_k_replace, 1); }

void VeDfaNetCdfFile::OpenNamed(const std::string& path, const std::string& mode, int staged)
{
    try {
        Close();
        temporaryNote.clear();
        if (staged)
            Stage(path);
        else if (!OpenLibrary(path, mode))
            throw VeStc_e_Error(-1);
        filePath = path;
        failed = 0;
    } catch (VeStc_e_Error&) {
        k_unit.SendFailedCall(__LINE__, 102, mode + " " + path + temporaryNote);
        throw;
    }
}

int VeDfaNetCdfFile::CheckOutput(const std::string& path)
{
    checked.reset();
    std::unique_ptr<VeDfaStagedFile> file(new VeDfaStagedFile);
    const VeDfaStagedFile_e_check result = file->CheckOutput(path);
    if (result == VeDfaStagedFile_k_outputNotRegular) return 0;
    if (result == VeDfaStagedFile_k_outputRefused) k_unit.RaiseFailedCall(__LINE__, 102, VeDfa_k_replace + " " + path);
    if (result == VeDfaStagedFile_k_outputNeedsProc) k_unit.Raise(__LINE__, 5236, path);
    checked = std::move(file);
    checkedPath = path;
    return 1;
}

int VeDfaNetCdfFile::IsCheckedOutput(const std::string& path) const { return checked && checked->IsOutput(path); }

void VeDfaNetCdfFile::Stage(const std::string& path)
{
    // The output checked before, when it is this one: its folder is not looked for again.
    std::unique_ptr<VeDfaStagedFile> file = std::move(checked);
    if (!file || checkedPath != path) {
        file.reset(new VeDfaStagedFile);
        if (file->CheckOutput(path) != VeDfaStagedFile_k_outputChecked) throw VeStc_e_Error(-1);
    }
    if (!CreateTemporary(*file)) {
        if (!file->MustStageElsewhere(errno)) throw VeStc_e_Error(-1);
        // The records of this file name its temporary file too: the temporary
        // folder is the user's to mend when it is missing or full.
        file->UseTemporaryFolder();
        if (!CreateTemporary(*file)) throw VeStc_e_Error(-1);
    }
    staged = std::move(file);
}

int VeDfaNetCdfFile::CreateTemporary(VeDfaStagedFile& file)
{
    const int created = file.Create();
    if (file.IsElsewhere()) temporaryNote = ", temporary file " + file.TemporaryPath();
    if (!created) return 0;
    // The library opens the file the run holds through its descriptor's path
    // in /proc (truncating what is still empty): it never sees a name that
    // another user could change.
    const int status = Library(nc_create, file.LibraryPath().c_str(), NC_CLOBBER, &handle);
    if (status == NC_NOERR) {
        file.NoteLibraryFile();
        return 1;
    }
    handle = -1;
    SetErrnoOf(status);
    file.Discard();
    return 0;
}

int VeDfaNetCdfFile::OpenLibrary(const std::string& path, const std::string& mode)
{
    int status;
    if (mode == VeDfa_k_replace)
        status = Library(nc_create, path.c_str(), NC_CLOBBER, &handle);
    else
        status = Library(nc_open, path.c_str(), mode == VeDfa_k_write ? NC_WRITE : NC_NOWRITE, &handle);
    if (status == NC_NOERR) return 1;
    handle = -1;
    SetErrnoOf(status);   // for the record of the failed opening (102)
    return 0;
}

void VeDfaNetCdfFile::Close()
{
    if (handle >= 0 && !failed) {
        WriteHeldValues();
        // The library's close does not report a failing write of the values it
        // still holds: a kept file is written out, checked, first.
        Flush();
    }
    Release(1);
}

void VeDfaNetCdfFile::Release(int publish)
{
    if (handle >= 0) {
        // A file whose call failed is not closed again, and none is closed by a
        // library that a fault left in an unknown state: the file is abandoned.
        if (!failed && !g_libraryAbandoned) Check("nc_close", CloseLibrary());
        handle = -1;
    }
    // A staged file that is not published is removed when it is dropped.
    const std::unique_ptr<VeDfaStagedFile> file = std::move(staged);
    if (file && publish) Publish(*file);
}

int VeDfaNetCdfFile::CloseLibrary()
{
    const int status = Library(nc_close, handle);
    if (status == NC_NOERR && staged) staged->LibraryClosed();
    return status;
}

void VeDfaNetCdfFile::AbortLibrary() const
{
    // The abort closes the library's descriptor of the staged file; where it
    // fails, the staged file's removal closes it.
    if (!staged || handle < 0 || g_libraryAbandoned) return;
    const VeStcKeepErrno keep;
    if (nc_abort(handle) == NC_NOERR) staged->LibraryClosed();
}

void VeDfaNetCdfFile::Publish(VeDfaStagedFile& file)
{
    const std::string target = file.OutputPath();
    // A copy from the temporary folder waits for the output's lock before the
    // commit point, while an end-of-application signal can still end the run.
    if (!file.Prepare()) k_unit.RaiseFailedCall(__LINE__, 5230, target);
    VeStcSignal::DeliverPendingThenHold();
    const VeDfaStagedFile_e_publication published = file.Publish();
    if (published == VeDfaStagedFile_k_published) return;
    if (published == VeDfaStagedFile_k_replaced) k_unit.RaiseFailedCall(__LINE__, 102, VeDfa_k_replace + " " + target);
    if (published == VeDfaStagedFile_k_publishedInPart || published == VeDfaStagedFile_k_publishedUnsynced) {
        // A copy that failed keeps the staged file, the only sure copy: a
        // hang-up waits until the record names it.
        const int cut = published == VeDfaStagedFile_k_publishedInPart;
        k_unit.SendFailedCall(__LINE__, cut ? 5234 : 5237, target + ", " + file.TemporaryPath());
        file.ReleaseHangup();
        throw VeStc_e_Error(-1);
    }
    k_unit.RaiseFailedCall(__LINE__, 5230, target);
}

void VeDfaNetCdfFile::Flush()
{
    if (handle < 0) return;
    EnterDataMode();
    Check("nc_sync", Library(nc_sync, handle));
}

// ---------------------------------------------------------------- library calls

// Nothing that the library does throws: an exception leaving one of its calls
// comes from the fault-signal handler (an instruction that faulted inside the
// library, on memory that ran out under it for one), which raised the run's
// error there. The library then stopped midway, and neither its memory nor its
// list of open files can be trusted: it is never called again in the process.
// Its open files are abandoned, not closed (their temporary files are removed
// all the same), and any further call raises the error again without a record.
template <class... Parameters, class... Arguments>
int VeDfaNetCdfFile::Library(int (*routine)(Parameters...), Arguments... arguments) const
{
    if (g_libraryAbandoned) throw VeStc_e_Error(-1);
    try {
        return routine(arguments...);
    } catch (...) {
        g_libraryAbandoned = 1;
        throw;
    }
}

void VeDfaNetCdfFile::Fail(const char* routine, int status) const
{
    failed = 1;
    EndAsNotedSignal();
    const std::string message = nc_strerror(status);
    AbortLibrary();
    VeStcError::Print(std::string(routine) + ": ncid " + std::to_string(handle) + ": " + message + "\n");
    // The record and the report's end may fail in turn: the status stays 3.
    try {
        SetErrnoOf(status);
        k_unit.SendFailedCall(__LINE__, 106, std::string(routine) + ": " + message + ", " + filePath + temporaryNote);
        VeStc_g_report.EndAsFailed();   // as the converter's handler would end it
    } catch (...) {
    }
    std::exit(3);
}

// A call that fails once a fatal signal was noted (a write beyond the file-size
// limit raises SIGXFSZ and then fails) fails because of that signal.
void VeDfaNetCdfFile::EndAsNotedSignal() const
{
    try {
        VeStcSignal::DeliverPending();   // the signal's handler raises the run's error
    } catch (VeStc_e_Error&) {
        if (!destroying) throw;
        // Nothing may leave a destructor: the run ends here as the handlers on
        // the way up would have ended it.
        VeStc_g_report.EndAsFailed();   // as the converter's handler would end it
        std::exit(255);
    }
}

void VeDfaNetCdfFile::Check(const char* routine, int status) const
{
    if (status != NC_NOERR) Fail(routine, status);
}

// The classic interface needs define mode for definitions and data mode for
// values; either call is harmless when the file is already in that mode.
void VeDfaNetCdfFile::EnterDefineMode()
{
    const int status = Library(nc_redef, handle);
    if (status != NC_EINDEFINE) Check("nc_redef", status);
}

void VeDfaNetCdfFile::EnterDataMode()
{
    const int status = Library(nc_enddef, handle);
    if (status != NC_ENOTINDEFINE) Check("nc_enddef", status);
}

int VeDfaNetCdfFile::VarId(const std::string& var) const
{
    int id;
    Check("nc_inq_varid", Library(nc_inq_varid, handle, var.c_str(), &id));
    return id;
}

int VeDfaNetCdfFile::VarDims(int varId) const
{
    int n;
    Check("nc_inq_varndims", Library(nc_inq_varndims, handle, varId, &n));
    return n;
}

int VeDfaNetCdfFile::VarType(int varId) const
{
    nc_type type;
    Check("nc_inq_vartype", Library(nc_inq_vartype, handle, varId, &type));
    return type;
}

std::vector<int> VeDfaNetCdfFile::VarDimIds(int varId) const
{
    std::vector<int> ids(VarDims(varId) + 1);
    Check("nc_inq_vardimid", Library(nc_inq_vardimid, handle, varId, ids.data()));
    ids.pop_back();
    return ids;
}

std::vector<std::size_t> VeDfaNetCdfFile::Positions(const char* routine, int varId, int n, const long* indices) const
{
    const std::vector<int> dims = VarDimIds(varId);
    int unlimited;
    Check("nc_inq_unlimdim", Library(nc_inq_unlimdim, handle, &unlimited));
    std::vector<std::size_t> positions(n, 0);
    for (int k = 0; k < n && indices[k] != -1; ++k) {
        if (indices[k] < 0) Fail(routine, NC_EINVALCOORDS);
        if (dims.at(k) != unlimited) {
            std::size_t length;
            Check("nc_inq_dimlen", Library(nc_inq_dimlen, handle, dims.at(k), &length));
            if (static_cast<std::size_t>(indices[k]) >= length) Fail(routine, NC_EINVALCOORDS);
        }
        positions[k] = indices[k];
    }
    // One more element than the library reads keeps the array valid for a scalar.
    positions.push_back(0);
    return positions;
}

// ---------------------------------------------------------------- definitions

void VeDfaNetCdfFile::AddDim(const std::string& name, long size)
{
    EnterDefineMode();
    int id;
    Check("nc_def_dim", Library(nc_def_dim, handle, name.c_str(), size == 0 ? NC_UNLIMITED : size, &id));
}

void VeDfaNetCdfFile::AddVar(const std::string& name, VeDfa_e_ncType type, const std::string& dim)
{
    EnterDefineMode();
    int dimId, id;
    Check("nc_inq_dimid", Library(nc_inq_dimid, handle, dim.c_str(), &dimId));
    Check("nc_def_var", Library(nc_def_var, handle, name.c_str(), type, 1, &dimId, &id));
}

void VeDfaNetCdfFile::AddVar(const std::string& name, VeDfa_e_ncType type, const std::string& dim0,
                             const std::string& dim1)
{
    EnterDefineMode();
    int dimIds[2], id;
    Check("nc_inq_dimid", Library(nc_inq_dimid, handle, dim0.c_str(), &dimIds[0]));
    Check("nc_inq_dimid", Library(nc_inq_dimid, handle, dim1.c_str(), &dimIds[1]));
    Check("nc_def_var", Library(nc_def_var, handle, name.c_str(), type, 2, dimIds, &id));
}

void VeDfaNetCdfFile::PutAtt(int varId, const std::string& name, int type, std::size_t length, const void* value)
{
    EnterDefineMode();
    Check("nc_put_att", Library(nc_put_att, handle, varId, name.c_str(), type, length, value));
}

void VeDfaNetCdfFile::AddAtt(const std::string& name, const std::string& text)
{
    PutAtt(NC_GLOBAL, name, NC_CHAR, text.size(), text.data());
}

void VeDfaNetCdfFile::AddVarAtt(const std::string& var, const std::string& name, const std::string& text)
{
    PutAtt(VarId(var), name, NC_CHAR, text.size(), text.data());
}

void VeDfaNetCdfFile::AddVarAtt(const std::string& var, const std::string& name, char value)
{
    PutAtt(VarId(var), name, NC_CHAR, 1, &value);
}

void VeDfaNetCdfFile::AddVarAtt(const std::string& var, const std::string& name, unsigned char value)
{
    PutAtt(VarId(var), name, NC_BYTE, 1, &value);
}

void VeDfaNetCdfFile::AddVarAtt(const std::string& var, const std::string& name, int value)
{
    PutAtt(VarId(var), name, NC_INT, 1, &value);
}

void VeDfaNetCdfFile::AddVarAtt(const std::string& var, const std::string& name, float value)
{
    PutAtt(VarId(var), name, NC_FLOAT, 1, &value);
}

void VeDfaNetCdfFile::AddVarAtt(const std::string& var, const std::string& name, double value)
{
    PutAtt(VarId(var), name, NC_DOUBLE, 1, &value);
}

// ---------------------------------------------------------------- existence tests

namespace
{
template <class NameOf> int HasName(int count, const std::string& name, NameOf nameOf)
{
    for (int i = 0; i < count; ++i)
        if (nameOf(i) == name) return 1;
    return 0;
}
}

int VeDfaNetCdfFile::CheckDimNameExistence(const std::string& name) const
{
    return HasName(GetNumberOfDims(), name, [&](int i) { return GetDimName(i); });
}

int VeDfaNetCdfFile::CheckAttNameExistence(const std::string& name) const
{
    return HasName(GetNumberOfAtts(), name, [&](int i) { return GetAttName(i); });
}

int VeDfaNetCdfFile::CheckVarNameExistence(const std::string& name) const
{
    return HasName(GetNumberOfVars(), name, [&](int i) { return GetVarName(i); });
}

int VeDfaNetCdfFile::CheckVarAttNameExistence(const std::string& var, const std::string& name) const
{
    return HasName(GetNumberOfVarAtts(var), name, [&](int i) { return GetVarAttName(var, i); });
}

// ---------------------------------------------------------------- single values

template <class T> void VeDfaNetCdfFile::PutOne(const std::string& var, T value, const long* indices, int maxDims)
{
    const int id = VarId(var);
    const int n = VarDims(id);
    if (n > maxDims || VarType(id) != TypeOf<T>()) return;
    const std::vector<std::size_t> start = Positions("nc_put_vara", id, n, indices);
    const std::vector<std::size_t> count(start.size(), 1);
    EnterDataMode();
    Check("nc_put_vara", Library(nc_put_vara, handle, id, start.data(), count.data(), &value));
}

template <class T> T VeDfaNetCdfFile::GetOne(const std::string& var, const long* indices)
{
    T value = 0;
    const int id = VarId(var);
    const int n = VarDims(id);
    if (n > 4 || VarType(id) != TypeOf<T>()) return value;
    const std::vector<std::size_t> start = Positions("nc_get_vara", id, n, indices);
    const std::vector<std::size_t> count(start.size(), 1);
    EnterDataMode();
    Check("nc_get_vara", Library(nc_get_vara, handle, id, start.data(), count.data(), &value));
    return value;
}

void VeDfaNetCdfFile::PutValue(const std::string& var, unsigned char value, long i0, long i1, long i2, long i3)
{
    PutOne(var, value, Indices(i0, i1, i2, i3).at, 4);
}

void VeDfaNetCdfFile::PutValue(const std::string& var, char value, long i0, long i1, long i2, long i3)
{
    PutOne(var, value, Indices(i0, i1, i2, i3).at, 4);
}

void VeDfaNetCdfFile::PutValue(const std::string& var, short value, long i0, long i1, long i2)
{
    PutOne(var, value, Indices(i0, i1, i2, -1).at, 3);
}

void VeDfaNetCdfFile::PutValue(const std::string& var, int value, long i0, long i1, long i2)
{
    PutOne(var, value, Indices(i0, i1, i2, -1).at, 3);
}

void VeDfaNetCdfFile::PutValue(const std::string& var, float value, long i0, long i1, long i2, long i3)
{
    PutOne(var, value, Indices(i0, i1, i2, i3).at, 4);
}

void VeDfaNetCdfFile::PutValue(const std::string& var, double value, long i0, long i1, long i2)
{
    PutOne(var, value, Indices(i0, i1, i2, -1).at, 3);
}

void VeDfaNetCdfFile::PutValue(const std::string& var, const std::string& text, long i0, long i1, long i2)
{
    const int id = VarId(var);
    const int n = VarDims(id);
    if (n < 1 || n > 4 || VarType(id) != NC_CHAR) return;
    // The row named by the first n - 1 indices, from its position 0.
    std::vector<std::size_t> start = Positions("nc_put_vara_text", id, n - 1, Indices(i0, i1, i2, -1).at);
    std::vector<std::size_t> count(start.size(), 1);
    count[n - 1] = text.size();
    EnterDataMode();
    Check("nc_put_vara_text", Library(nc_put_vara_text, handle, id, start.data(), count.data(), text.data()));
}

unsigned char VeDfaNetCdfFile::GetUCharValue(const std::string& var, long i0, long i1, long i2, long i3)
{
    return GetOne<unsigned char>(var, Indices(i0, i1, i2, i3).at);
}

char VeDfaNetCdfFile::GetCharValue(const std::string& var, long i0, long i1, long i2, long i3)
{
    return GetOne<char>(var, Indices(i0, i1, i2, i3).at);
}

short VeDfaNetCdfFile::GetShortValue(const std::string& var, long i0, long i1, long i2, long i3)
{
    return GetOne<short>(var, Indices(i0, i1, i2, i3).at);
}

int VeDfaNetCdfFile::GetIntValue(const std::string& var, long i0, long i1, long i2, long i3)
{
    return GetOne<int>(var, Indices(i0, i1, i2, i3).at);
}

float VeDfaNetCdfFile::GetFloatValue(const std::string& var, long i0, long i1, long i2, long i3)
{
    return GetOne<float>(var, Indices(i0, i1, i2, i3).at);
}

double VeDfaNetCdfFile::GetDoubleValue(const std::string& var, long i0, long i1, long i2, long i3)
{
    return GetOne<double>(var, Indices(i0, i1, i2, i3).at);
}

std::string VeDfaNetCdfFile::GetStringValue(const std::string& var, long i0, long i1, long i2)
{
    const int id = VarId(var);
    const int n = VarDims(id);
    if (n < 1 || n > 4 || VarType(id) != NC_CHAR) return "";
    std::size_t length;
    Check("nc_inq_dimlen", Library(nc_inq_dimlen, handle, VarDimIds(id).at(n - 1), &length));
    std::vector<std::size_t> start = Positions("nc_get_vara_text", id, n - 1, Indices(i0, i1, i2, -1).at);
    std::vector<std::size_t> count(start.size(), 1);
    count[n - 1] = length;
    std::vector<char> row(length + 1, '\0');
    EnterDataMode();
    Check("nc_get_vara_text", Library(nc_get_vara_text, handle, id, start.data(), count.data(), row.data()));
    return TrimTrailingBlanks(row.data());
}

// ---------------------------------------------------------------- blocks

// P is a pointer to the values: to const values for a write, else for a read.
template <class P>
void VeDfaNetCdfFile::Block(const std::string& var, P values, const long* counts, const long* starts)
{
    using Value = std::remove_const_t<std::remove_pointer_t<P>>;
    const int id = VarId(var);
    const int n = VarDims(id);
    if (n < 1 || n > 4 || VarType(id) != TypeOf<Value>()) return;
    constexpr bool write = std::is_const_v<std::remove_pointer_t<P>>;
    const char* const routine = write ? "nc_put_vara" : "nc_get_vara";
    const std::vector<std::size_t> start = Positions(routine, id, n, starts);
    std::vector<std::size_t> count(start.size(), 1);
    for (int k = 0; k < n; ++k) {
        if (counts[k] < 0) Fail(routine, NC_EEDGE);
        count[k] = counts[k];
    }
    EnterDataMode();
    if constexpr (write)
        Check(routine, Library(nc_put_vara, handle, id, start.data(), count.data(), values));
    else
        Check(routine, Library(nc_get_vara, handle, id, start.data(), count.data(), values));
}

#define VE_DFA_BLOCK(Operation, Pointer)                                                                            \
    void VeDfaNetCdfFile::Operation(const std::string& var, Pointer values, long e0, long e1, long e2, long e3,       \
                                    long s0, long s1, long s2, long s3)                                              \
    {                                                                                                                \
        Block(var, values, Indices(e0, e1, e2, e3).at, Indices(s0, s1, s2, s3).at);                                  \
    }
VE_DFA_BLOCK(PutValues, const unsigned char*)
VE_DFA_BLOCK(PutValues, const char*)
VE_DFA_BLOCK(PutValues, const short*)
VE_DFA_BLOCK(PutValues, const int*)
VE_DFA_BLOCK(PutValues, const float*)
VE_DFA_BLOCK(PutValues, const double*)
VE_DFA_BLOCK(GetValues, unsigned char*)
VE_DFA_BLOCK(GetValues, char*)
VE_DFA_BLOCK(GetValues, short*)
VE_DFA_BLOCK(GetValues, int*)
VE_DFA_BLOCK(GetValues, float*)
VE_DFA_BLOCK(GetValues, double*)
#undef VE_DFA_BLOCK

namespace
{
// Calls visit(k, i0, i1) for every text of a text block: one text in a
// one-dimensional variable, e0 rows in two, e0 x e1 rows in three; a start of
// -1 counts as 0.
template <class Visit> void ForEachText(int n, long e0, long e1, long s0, long s1, Visit visit)
{
    if (s0 == -1) s0 = 0;
    if (s1 == -1) s1 = 0;
    if (n == 1) visit(0, -1, -1);
    if (n == 2)
        for (long k = 0; k < e0; ++k) visit(k, s0 + k, -1);
    if (n == 3)
        for (long k = 0; k < e0; ++k)
            for (long l = 0; l < e1; ++l) visit(k * e1 + l, s0 + k, s1 + l);
}
}

void VeDfaNetCdfFile::PutValues(const std::string& var, const std::vector<std::string>& texts, long e0, long e1,
                                long s0, long s1)
{
    ForEachText(GetNumberOfVarDims(var), e0, e1, s0, s1,
                [&](long k, long i0, long i1) { PutValue(var, texts.at(k), i0, i1, -1); });
}

void VeDfaNetCdfFile::GetValues(const std::string& var, std::vector<std::string>& texts, long e0, long e1,
                                long s0, long s1)
{
    ForEachText(GetNumberOfVarDims(var), e0, e1, s0, s1, [&](long k, long i0, long i1) {
        if (texts.size() <= static_cast<std::size_t>(k)) texts.resize(k + 1);
        GetValue(var, texts.at(k), i0, i1, -1);
    });
}

// ---------------------------------------------------------------- checked reads

template <class Read> void VeDfaNetCdfFile::GetChecked(const std::string& var, Read read)
{
    k_unit.Trace(__LINE__, 104, [&] {
        if (!CheckVarNameExistence(var)) k_unit.Raise(__LINE__, 103, var);
        read();
    });
}

void VeDfaNetCdfFile::GetValue(const std::string& var, unsigned char& out, long i0, long i1, long i2, long i3)
{
    GetChecked(var, [&] { out = GetUCharValue(var, i0, i1, i2, i3); });
}

void VeDfaNetCdfFile::GetValue(const std::string& var, char& out, long i0, long i1, long i2, long i3)
{
    GetChecked(var, [&] { out = GetCharValue(var, i0, i1, i2, i3); });
}

void VeDfaNetCdfFile::GetValue(const std::string& var, short& out, long i0, long i1, long i2, long i3)
{
    GetChecked(var, [&] { out = GetShortValue(var, i0, i1, i2, i3); });
}

void VeDfaNetCdfFile::GetValue(const std::string& var, int& out, long i0, long i1, long i2, long i3)
{
    GetChecked(var, [&] { out = GetIntValue(var, i0, i1, i2, i3); });
}

void VeDfaNetCdfFile::GetValue(const std::string& var, float& out, long i0, long i1, long i2, long i3)
{
    GetChecked(var, [&] { out = GetFloatValue(var, i0, i1, i2, i3); });
}

void VeDfaNetCdfFile::GetValue(const std::string& var, double& out, long i0, long i1, long i2, long i3)
{
    GetChecked(var, [&] { out = GetDoubleValue(var, i0, i1, i2, i3); });
}

void VeDfaNetCdfFile::GetValue(const std::string& var, std::string& out, long i0, long i1, long i2)
{
    GetChecked(var, [&] { out = GetStringValue(var, i0, i1, i2); });
}

template <class T> void VeDfaNetCdfFile::CheckAndGet(const std::string& var, T& out)
{
    k_unit.Trace(__LINE__, 105, [&] {
        if (CheckVarNameExistence(var))
            GetValue(var, out);
        else
            VeStc_g_report.AddWarning(VeStc_g_catManager.GetInfo(6, 102) + var);
    });
}

void VeDfaNetCdfFile::CheckAndGetValue(const std::string& var, char& out) { CheckAndGet(var, out); }

void VeDfaNetCdfFile::CheckAndGetValue(const std::string& var, float& out) { CheckAndGet(var, out); }

void VeDfaNetCdfFile::CheckAndGetValue(const std::string& var, double& out) { CheckAndGet(var, out); }

void VeDfaNetCdfFile::CheckAndGetValue(const std::string& var, std::string& out)
{
    out = "";
    CheckAndGet(var, out);
}

// ---------------------------------------------------------------- names, counts, descriptors

int VeDfaNetCdfFile::GetNumberOfDims() const
{
    int n;
    Check("nc_inq_ndims", Library(nc_inq_ndims, handle, &n));
    return n;
}

int VeDfaNetCdfFile::GetNumberOfVars() const
{
    int n;
    Check("nc_inq_nvars", Library(nc_inq_nvars, handle, &n));
    return n;
}

int VeDfaNetCdfFile::GetNumberOfAtts() const
{
    int n;
    Check("nc_inq_natts", Library(nc_inq_natts, handle, &n));
    return n;
}

std::string VeDfaNetCdfFile::GetDimName(int i) const
{
    char name[NC_MAX_NAME + 1];
    Check("nc_inq_dimname", Library(nc_inq_dimname, handle, i, name));
    return name;
}

std::string VeDfaNetCdfFile::GetVarName(int i) const
{
    char name[NC_MAX_NAME + 1];
    Check("nc_inq_varname", Library(nc_inq_varname, handle, i, name));
    return name;
}

std::string VeDfaNetCdfFile::GetAttName(int i) const { return DescribeAtt(NC_GLOBAL, i).name; }

int VeDfaNetCdfFile::GetNumberOfVarDims(const std::string& var) const { return VarDims(VarId(var)); }

int VeDfaNetCdfFile::GetNumberOfVarAtts(const std::string& var) const
{
    int n;
    Check("nc_inq_varnatts", Library(nc_inq_varnatts, handle, VarId(var), &n));
    return n;
}

std::string VeDfaNetCdfFile::GetVarAttName(const std::string& var, int i) const
{
    return DescribeAtt(VarId(var), i).name;
}

int VeDfaNetCdfFile::GetVarDim(const std::string& var, int i) const
{
    const std::vector<int> dims = VarDimIds(VarId(var));
    if (i < 0 || i >= static_cast<int>(dims.size())) Fail("nc_inq_vardimid", NC_EBADDIM);
    return dims[i];
}

void VeDfaNetCdfFile::GetVarFill(const std::string& var, void* value) const
{
    int noFill;
    Check("nc_inq_var_fill", Library(nc_inq_var_fill, handle, VarId(var), &noFill, value));
}

long VeDfaNetCdfFile::GetVarDimSize(const std::string& var, int i) const
{
    std::size_t length;
    Check("nc_inq_dimlen", Library(nc_inq_dimlen, handle, GetVarDim(var, i), &length));
    return static_cast<long>(length);
}

void VeDfaNetCdfFile::SetCur(const std::string& var, long c0, long c1, long c2, long c3) const
{
    const int id = VarId(var);
    const int n = VarDims(id);
    const Indices cursor(c0, c1, c2, c3);
    const long* end = std::find(cursor.at, cursor.at + 4, -1L);
    if (end - cursor.at > n) Fail("SetCur", NC_EINVALCOORDS);
    Positions("SetCur", id, n, cursor.at);
}

int VeDfaNetCdfFile::GetDim(int i) const
{
    GetDimName(i);
    return i;
}

int VeDfaNetCdfFile::GetDim(const std::string& name) const
{
    int id;
    Check("nc_inq_dimid", Library(nc_inq_dimid, handle, name.c_str(), &id));
    return id;
}

int VeDfaNetCdfFile::GetVar(int i) const
{
    GetVarName(i);
    return i;
}

int VeDfaNetCdfFile::GetVar(const std::string& name) const { return VarId(name); }

VeDfaNetCdfAttribute VeDfaNetCdfFile::DescribeAtt(int varId, int i) const
{
    char name[NC_MAX_NAME + 1];
    Check("nc_inq_attname", Library(nc_inq_attname, handle, varId, i, name));
    nc_type type;
    std::size_t length;
    Check("nc_inq_att", Library(nc_inq_att, handle, varId, name, &type, &length));
    VeDfaNetCdfAttribute att;
    att.varId = varId;
    att.name = name;
    att.type = type;
    att.length = static_cast<long>(length);
    return att;
}

VeDfaNetCdfAttribute VeDfaNetCdfFile::GetAtt(int i) const { return DescribeAtt(NC_GLOBAL, i); }

VeDfaNetCdfAttribute VeDfaNetCdfFile::GetVarAtt(const std::string& var, int i) const
{
    return DescribeAtt(VarId(var), i);
}
