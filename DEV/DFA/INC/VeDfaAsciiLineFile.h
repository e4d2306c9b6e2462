// @(#) VELMORAN VeDfaAsciiLineFile.h 1.8 08/10/24
//
// Line-oriented ASCII file laid out in fixed columns: a file stream that also
// keeps its file name, the current line and a line counter. Reads and writes
// whole lines, takes text, integer and real fields out of the current line by
// 0-based column and length, and puts text into the current line at a column.
#ifndef VEDFAASCIILINEFILE_H
#define VEDFAASCIILINEFILE_H

#include "VeDfaInputBuffer.h"

#include <cstddef>
#include <fstream>
#include <string>

enum VeDfaAsciiLineFile_e_openMode
{
    VeDfaAsciiLineFile_k_read = 0,      // input only; the file must exist
    VeDfaAsciiLineFile_k_replace = 1,   // output, truncated to empty, created when missing
    VeDfaAsciiLineFile_k_append = 2     // output, appended at the end, created when missing
};

class VeDfaAsciiLineFile : public std::fstream
{
public:
    // Field length that runs up to the end of the line.
    static constexpr unsigned int k_toEnd = static_cast<unsigned int>(-1);
    // No fixed-column line comes near this length: a longer one (an endless
    // line of a damaged file) is refused before it is held in memory.
    static constexpr std::size_t k_maxLineLength = 1024 * 1024;

    explicit VeDfaAsciiLineFile(const std::string& fileName = "");
    virtual ~VeDfaAsciiLineFile();

    void SetFileName(const std::string& fileName);
    void Open(VeDfaAsciiLineFile_e_openMode mode);
    void Close();

    void ReadLine();
    void WriteLine(const std::string& tail, int strip);
    int CheckEof();

    const std::string& GetCurrentLine() const { return currentLine; }
    int GetCurrentLineNumber() const { return lineNumber; }

    std::string GetStringValue(unsigned int start, unsigned int length, int strip) const;
    std::string GetStringValueNoCheck(unsigned int start, unsigned int length, int strip) const;
    int GetIntValue(unsigned int start, unsigned int length) const;
    int GetIntValueNoCheck(unsigned int start, unsigned int length) const;
    double GetDoubleValue(unsigned int start, unsigned int length) const;
    double GetDoubleValueNoCheck(unsigned int start, unsigned int length) const;
    void SetStringValue(const std::string& value, unsigned int position, unsigned int length);

    std::string ExtractStringValue(const std::string& line, int check, unsigned int start, unsigned int length,
                                   int strip) const;
    int ExtractIntValue(const std::string& line, int check, unsigned int start, unsigned int length) const;
    double ExtractDoubleValue(const std::string& line, int check, unsigned int start, unsigned int length) const;
    void InsertStringValue(std::string& line, const std::string& value, unsigned int position,
                           unsigned int length);

protected:
    // Every look for the end of the input goes through this test first. A signal
    // noted meanwhile is delivered: its handler ends the read with an error of
    // its own, even where a read it cut short looks like the end of the file. A
    // read that failed is error 3120 and a line longer than k_maxLineLength
    // error 3121, never the end of the file.
    void CheckInput() const;

private:
    std::string fileName;
    std::string currentLine;
    int lineNumber;
    VeDfaInputBuffer input;   // the stream's buffer while the file is open for reading
};

#endif
