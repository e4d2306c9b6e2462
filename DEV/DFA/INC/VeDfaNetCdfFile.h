// @(#) VELMORAN VeDfaNetCdfFile.h 1.10 08/10/24
//
// One classic-format netCDF file behind names: dimensions, variables and
// attributes are defined, written and read by name and index. Every operation
// passes straight to the netCDF library. A library call that fails on the open
// file writes one line on standard error ("routine: ncid N: message"), sends
// error 106, closes the run report with status "ko" and ends the process with
// status 3; only a failed opening is an ordinary error (102). When a fatal
// signal waits for its safe point, a failing call ends the run as that signal
// does instead. A fault signal from inside the library ends the run as that
// signal does, and the library is not called again: the open file is abandoned.
//
// Index convention of every value operation: the first index belongs to the
// variable's first dimension, only as many indices as the variable has
// dimensions are used, and within those the first -1 ends the list (it and every
// later index count as 0).
#ifndef VEDFANETCDFFILE_H
#define VEDFANETCDFFILE_H

#include "VeDfaStagedFile.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

// Mode texts of Open (compared exactly; any other text opens read-only).
extern const std::string VeDfa_k_replace;   // "Replace": create, replacing any existing file
extern const std::string VeDfa_k_read;      // "Read": open read-only
extern const std::string VeDfa_k_write;     // "Write": open for reading and writing

// Value types of variables; the values are the library's type codes.
enum VeDfa_e_ncType
{
    VeDfa_k_ncByte = 1,     // unsigned char
    VeDfa_k_ncChar = 2,     // char, and text along the last dimension
    VeDfa_k_ncShort = 3,    // short
    VeDfa_k_ncInt = 4,      // int
    VeDfa_k_ncFloat = 5,    // float
    VeDfa_k_ncDouble = 6    // double
};

// The library's description of one attribute (of a variable, or global when
// varId is -1); a plain value, nothing to release.
struct VeDfaNetCdfAttribute
{
    int varId = -1;
    std::string name;
    int type = 0;
    long length = 0;
};

class VeDfaNetCdfFile
{
public:
    VeDfaNetCdfFile();
    // Opens at once; a failure leaves the object bad (102, then 101).
    VeDfaNetCdfFile(const std::string& path, const std::string& mode);
    virtual ~VeDfaNetCdfFile();

    VeDfaNetCdfFile(const VeDfaNetCdfFile&) = delete;
    VeDfaNetCdfFile& operator=(const VeDfaNetCdfFile&) = delete;

    int IsBad() const { return bad; }

    // Starts the library, once, at the process's start-up, before any file is
    // opened, so that it reads none of its own configuration files (.ncrc,
    // .daprc and .dodsrc in the home folder and in the working folder, or in
    // /tmp where there is no home folder or the working folder's path cannot
    // be had; .aws/credentials and .aws/config in the home folder). Error 106
    // when it cannot be started.
    static void StartLibrary();

    // Life cycle.
    void Open(const std::string& path, const std::string& mode);
    void Close();
    void Flush();
    // Checks, before anything is written, the output that a later replacing
    // Open of the same path creates anew: finds it (links by the link rule of
    // VeStcNamedFile), holds its folder and, when it exists, the file, without
    // opening it, checks that the process may write it, and keeps all of it for
    // that Open. Error 102 when it cannot; 0 (nothing sent) when a folder, a
    // FIFO or a device stands at its name; 1 otherwise.
    int CheckOutput(const std::string& path);
    // 1 when the output held by CheckOutput exists and is the file at `path`.
    int IsCheckedOutput(const std::string& path) const;

    // Definitions (the file re-enters define mode as needed).
    void AddDim(const std::string& name, long size);   // size 0: the unlimited dimension
    void AddVar(const std::string& name, VeDfa_e_ncType type, const std::string& dim);
    void AddVar(const std::string& name, VeDfa_e_ncType type, const std::string& dim0, const std::string& dim1);
    void AddAtt(const std::string& name, const std::string& text);
    void AddVarAtt(const std::string& var, const std::string& name, const std::string& text);
    void AddVarAtt(const std::string& var, const std::string& name, char value);
    void AddVarAtt(const std::string& var, const std::string& name, unsigned char value);
    void AddVarAtt(const std::string& var, const std::string& name, int value);
    void AddVarAtt(const std::string& var, const std::string& name, float value);
    void AddVarAtt(const std::string& var, const std::string& name, double value);

    // Existence tests: 1 or 0.
    int CheckDimNameExistence(const std::string& name) const;
    int CheckAttNameExistence(const std::string& name) const;
    int CheckVarNameExistence(const std::string& name) const;
    int CheckVarAttNameExistence(const std::string& var, const std::string& name) const;

    // Single values: a value whose type is not the variable's writes nothing.
    void PutValue(const std::string& var, unsigned char value, long i0 = -1, long i1 = -1, long i2 = -1, long i3 = -1);
    void PutValue(const std::string& var, char value, long i0 = -1, long i1 = -1, long i2 = -1, long i3 = -1);
    void PutValue(const std::string& var, short value, long i0 = -1, long i1 = -1, long i2 = -1);
    void PutValue(const std::string& var, int value, long i0 = -1, long i1 = -1, long i2 = -1);
    void PutValue(const std::string& var, float value, long i0 = -1, long i1 = -1, long i2 = -1, long i3 = -1);
    void PutValue(const std::string& var, double value, long i0 = -1, long i1 = -1, long i2 = -1);
    // The text along the last dimension of the row the other indices name.
    void PutValue(const std::string& var, const std::string& text, long i0 = -1, long i1 = -1, long i2 = -1);

    // Blocks: counts e0..e3 then starts s0..s3; the last dimension varies fastest.
    void PutValues(const std::string& var, const unsigned char* values, long e0, long e1, long e2, long e3,
                   long s0, long s1, long s2, long s3);
    void PutValues(const std::string& var, const char* values, long e0, long e1, long e2, long e3, long s0,
                   long s1, long s2, long s3);
    void PutValues(const std::string& var, const short* values, long e0, long e1, long e2, long e3, long s0,
                   long s1, long s2, long s3);
    void PutValues(const std::string& var, const int* values, long e0, long e1, long e2, long e3, long s0,
                   long s1, long s2, long s3);
    void PutValues(const std::string& var, const float* values, long e0, long e1, long e2, long e3, long s0,
                   long s1, long s2, long s3);
    void PutValues(const std::string& var, const double* values, long e0, long e1, long e2, long e3, long s0,
                   long s1, long s2, long s3);
    void PutValues(const std::string& var, const std::vector<std::string>& texts, long e0, long e1, long s0, long s1);

    // Single values read back: 0 of the type when the type does not match.
    unsigned char GetUCharValue(const std::string& var, long i0 = -1, long i1 = -1, long i2 = -1, long i3 = -1);
    char GetCharValue(const std::string& var, long i0 = -1, long i1 = -1, long i2 = -1, long i3 = -1);
    short GetShortValue(const std::string& var, long i0 = -1, long i1 = -1, long i2 = -1, long i3 = -1);
    int GetIntValue(const std::string& var, long i0 = -1, long i1 = -1, long i2 = -1, long i3 = -1);
    float GetFloatValue(const std::string& var, long i0 = -1, long i1 = -1, long i2 = -1, long i3 = -1);
    double GetDoubleValue(const std::string& var, long i0 = -1, long i1 = -1, long i2 = -1, long i3 = -1);
    // The row's text up to its first NUL, trailing blanks removed.
    std::string GetStringValue(const std::string& var, long i0 = -1, long i1 = -1, long i2 = -1);

    // As the getters, after testing that the variable exists (error 103).
    void GetValue(const std::string& var, unsigned char& out, long i0 = -1, long i1 = -1, long i2 = -1, long i3 = -1);
    void GetValue(const std::string& var, char& out, long i0 = -1, long i1 = -1, long i2 = -1, long i3 = -1);
    void GetValue(const std::string& var, short& out, long i0 = -1, long i1 = -1, long i2 = -1, long i3 = -1);
    void GetValue(const std::string& var, int& out, long i0 = -1, long i1 = -1, long i2 = -1, long i3 = -1);
    void GetValue(const std::string& var, float& out, long i0 = -1, long i1 = -1, long i2 = -1, long i3 = -1);
    void GetValue(const std::string& var, double& out, long i0 = -1, long i1 = -1, long i2 = -1, long i3 = -1);
    void GetValue(const std::string& var, std::string& out, long i0 = -1, long i1 = -1, long i2 = -1);

    void GetValues(const std::string& var, unsigned char* values, long e0, long e1, long e2, long e3, long s0,
                   long s1, long s2, long s3);
    void GetValues(const std::string& var, char* values, long e0, long e1, long e2, long e3, long s0, long s1,
                   long s2, long s3);
    void GetValues(const std::string& var, short* values, long e0, long e1, long e2, long e3, long s0, long s1,
                   long s2, long s3);
    void GetValues(const std::string& var, int* values, long e0, long e1, long e2, long e3, long s0, long s1,
                   long s2, long s3);
    void GetValues(const std::string& var, float* values, long e0, long e1, long e2, long e3, long s0, long s1,
                   long s2, long s3);
    void GetValues(const std::string& var, double* values, long e0, long e1, long e2, long e3, long s0, long s1,
                   long s2, long s3);
    void GetValues(const std::string& var, std::vector<std::string>& texts, long e0, long e1, long s0, long s1);

    // The first element of a variable; a missing variable is a report warning.
    void CheckAndGetValue(const std::string& var, char& out);
    void CheckAndGetValue(const std::string& var, float& out);
    void CheckAndGetValue(const std::string& var, double& out);
    void CheckAndGetValue(const std::string& var, std::string& out);

    // Names, counts and descriptors (the library's numbers serve as descriptors).
    int GetNumberOfDims() const;
    int GetNumberOfVars() const;
    int GetNumberOfAtts() const;
    std::string GetDimName(int i) const;
    std::string GetVarName(int i) const;
    std::string GetAttName(int i) const;
    int GetNumberOfVarDims(const std::string& var) const;
    int GetNumberOfVarAtts(const std::string& var) const;
    std::string GetVarAttName(const std::string& var, int i) const;
    long GetVarDimSize(const std::string& var, int i) const;
    // Checks a cursor position as every write would (the library then takes
    // the position with each call).
    void SetCur(const std::string& var, long c0 = -1, long c1 = -1, long c2 = -1, long c3 = -1) const;
    int GetDim(int i) const;
    int GetDim(const std::string& name) const;
    int GetVar(int i) const;
    int GetVar(const std::string& name) const;
    VeDfaNetCdfAttribute GetAtt(int i) const;
    VeDfaNetCdfAttribute GetVarAtt(const std::string& var, int i) const;
    int GetVarDim(const std::string& var, int i) const;

protected:
    // Creates `path` anew as a staged file that the run holds, beside the file
    // it replaces (for a symbolic link, the file the link
    // names, when the link rule of VeStcNamedFile lets it be followed; a
    // refused link fails with EACCES): Close moves the finished file into
    // place, while destruction without Close (a run that failed) removes it, so
    // the file only ever holds a complete version. The finished file takes over
    // the owner, group, ACL and permission bits of the file it replaces; a new
    // file gets what a file the user created there gets. An existing file that
    // the process may not write is refused. An existing file that the folder
    // does not let the run replace gets the finished file's bytes by a copy at
    // Close instead, from a file in the temporary folder when none may be
    // made beside it; copies into one output take turns under its
    // exclusive lock, waited for a bounded time (see VeDfaStagedFile).
    void OpenStaged(const std::string& path);
    // The value the library fills the variable's unwritten cells with (its
    // _FillValue attribute, else the library's default for its type), stored
    // into `value` as the variable's type.
    void GetVarFill(const std::string& var, void* value) const;
    // Close (a new Open too) calls it on an open file before it closes it: a
    // file that holds values back writes them here, so that they reach the file
    // whichever way it is closed. The wrapper holds none.
    virtual void WriteHeldValues() {}

private:
    // Open and OpenStaged; the error record names `path` and `mode`.
    void OpenNamed(const std::string& path, const std::string& mode, int staged);
    // Creates the temporary file of OpenStaged (beside the file it replaces, or
    // in the temporary folder when that file must receive it by a copy); sets
    // staged.
    void Stage(const std::string& path);
    // Creates the staged file of `file` and the library's file in it; 1 on
    // success, 0 (errno set) otherwise.
    int CreateTemporary(VeDfaStagedFile& file);
    // The library's close of the open file.
    int CloseLibrary();
    // The library's abort of a staged file, which is then removed; errno is kept.
    void AbortLibrary() const;
    // 1 when the library opened or created the file, 0 otherwise.
    int OpenLibrary(const std::string& path, const std::string& mode);
    // Closes the file; a staged file is published when `publish` is 1 and
    // removed otherwise.
    void Release(int publish);
    // Delivers a signal noted while the file was written (the replaced file
    // stays untouched), else commits the run and puts the file in place.
    void Publish(VeDfaStagedFile& file);

    // Calls the library routine: every call into the library passes here, but
    // for the lookup of its message texts. After a fault inside the library, no
    // call is made any more (see the source).
    template <class... Parameters, class... Arguments>
    int Library(int (*routine)(Parameters...), Arguments... arguments) const;
    [[noreturn]] void Fail(const char* routine, int status) const;
    // Ends the run as a noted fatal signal does, when one is noted.
    void EndAsNotedSignal() const;
    void Check(const char* routine, int status) const;
    void EnterDefineMode();
    void EnterDataMode();

    int VarId(const std::string& var) const;
    int VarDims(int varId) const;
    int VarType(int varId) const;
    std::vector<int> VarDimIds(int varId) const;
    // The first n positions of an index list under the index convention; an
    // index below -1 or beyond a fixed dimension is refused like a failing call,
    // so that nothing is ever written anywhere else.
    std::vector<std::size_t> Positions(const char* routine, int varId, int n, const long* indices) const;
    VeDfaNetCdfAttribute DescribeAtt(int varId, int i) const;
    void PutAtt(int varId, const std::string& name, int type, std::size_t length, const void* value);

    template <class T> void PutOne(const std::string& var, T value, const long* indices, int maxDims);
    template <class T> T GetOne(const std::string& var, const long* indices);
    template <class P> void Block(const std::string& var, P values, const long* counts, const long* starts);
    template <class Read> void GetChecked(const std::string& var, Read read);
    template <class T> void CheckAndGet(const std::string& var, T& out);

    // The library keeps no cursor between calls: every write or read passes its
    // own position, so the wrapper holds the file id and nothing else of it.
    int handle;                 // the library's file id; -1 when no file is open
    int bad;
    mutable int failed;         // 1 once a library call failed: the file is not closed again
    int destroying;             // 1 in the destructor, where nothing may be thrown
    std::string filePath;       // the path given to Open or OpenStaged
    std::unique_ptr<VeDfaStagedFile> staged;   // the temporary file of OpenStaged, none otherwise
    std::unique_ptr<VeDfaStagedFile> checked;  // the output of CheckOutput, until OpenStaged takes it
    std::string checkedPath;                   // its path as given
    // ", temporary file <path>" when the temporary file lies in the temporary
    // folder, for the records of a failed opening or library call; "" otherwise.
    std::string temporaryNote;
};

#endif
