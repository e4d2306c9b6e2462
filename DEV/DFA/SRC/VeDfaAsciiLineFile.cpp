// @(#) VELMORAN VeDfaAsciiLineFile.cpp 1.8 08/10/24
#include "VeDfaAsciiLineFile.h"

#include "VeStcSignal.h"

#include "VeStcError.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

[[maybe_unused]] static const char* const VeDfaAsciiLineFile_sccsId =
    "@(#) VELMORAN VeDfaAsciiLineFile.cpp 1.8 08/10/24";

static const VeStcUnit k_unit(6, "VeDfaAsciiLineFile 1.8");

namespace
{
// The file stream's open mode for an open mode of the line file. Only the
// output modes open the stream: input goes through the line file's own buffer.
std::ios_base::openmode StreamMode(VeDfaAsciiLineFile_e_openMode mode)
{
    // Only the output modes reach this function, since Open sends read mode to the line file's own
    // buffer. Replace truncates the file and append writes at its end; any other mode falls back
    // to input.
    switch (mode) {
    case VeDfaAsciiLineFile_k_replace: return std::ios_base::out | std::ios_base::trunc;
    case VeDfaAsciiLineFile_k_append: return std::ios_base::out | std::ios_base::app;
    default: return std::ios_base::in;
    }
}
}

// lineNumber counts the lines read or written so far, so it starts at 0.
VeDfaAsciiLineFile::VeDfaAsciiLineFile(const std::string& name) : fileName(name), currentLine(), lineNumber(0) {}

VeDfaAsciiLineFile::~VeDfaAsciiLineFile() {}

void VeDfaAsciiLineFile::SetFileName(const std::string& name) { fileName = name; }

void VeDfaAsciiLineFile::Open(VeDfaAsciiLineFile_e_openMode mode)
{
    k_unit.Trace(__LINE__, 3101, [&] {
        if (mode == VeDfaAsciiLineFile_k_read) {
            // Input goes through a buffer that gives way to a noted signal.
            clear();
            if (input.Open(fileName, k_maxLineLength)) {
                std::ios::rdbuf(&input);
            } else {
                // Setting failbit sends a failed opening of the buffer to the same raise as a
                // failed stream opening.
                setstate(std::ios_base::failbit);
            }
        } else {
            open(fileName.c_str(), StreamMode(mode));
        }
        if (bad() || fail()) k_unit.RaiseFailedCall(__LINE__, 3100, fileName);
        currentLine = "";
        lineNumber = (mode == VeDfaAsciiLineFile_k_read) ? 0 : 1;
    });
}

void VeDfaAsciiLineFile::Close()
{
    k_unit.Trace(__LINE__, 3102, [&] {
        if (input.IsOpen()) {
            input.Close();
            // Puts back the fstream's own buffer so that a later output Open writes through the
            // file. clear drops the end-of-file and fail flags that reading left.
            std::ios::rdbuf(std::fstream::rdbuf());
            clear();
        } else {
            close();
        }
        currentLine = "";
        lineNumber = 0;
    });
}

void VeDfaAsciiLineFile::ReadLine()
{
    k_unit.Trace(__LINE__, 3119, [&] {
        CheckInput();
        // A stream that failed for another reason than the end of the file is
        // taken as ended too: it would otherwise give empty lines without end.
        if (eof() || fail()) k_unit.Raise(__LINE__, 3118, "");
        // Read into the current line itself, whose room serves every line.
        std::getline(*this, currentLine);
        // Checks again after getline, so a read error or a too-long line found during this read is
        // raised with its place in the file.
        CheckInput();
        // Failing at the end of the file is allowed here. A last line with no line end sets only
        // eofbit and is kept.
        if (bad() || (fail() && !eof())) k_unit.Raise(__LINE__, 3118, "");
        const std::string::size_type last = currentLine.find_last_not_of('\r');
        // Drops every trailing carriage return, so "AB\r\r" becomes "AB" and a line of only "\r"
        // becomes empty.
        currentLine.erase(last == std::string::npos ? 0 : last + 1);
        ++lineNumber;
    });
}

void VeDfaAsciiLineFile::WriteLine(const std::string& tail, int strip)
{
    // With strip 1, trailing spaces are cut before the line is sent. The caller's `tail`, such as
    // a line end, is written unchanged.
    if (strip == 1) {
        const std::string::size_type last = currentLine.find_last_not_of(' ');
        currentLine.erase(last == std::string::npos ? 0 : last + 1);
    }
    *this << currentLine << tail;
    currentLine = "";
    ++lineNumber;
}

int VeDfaAsciiLineFile::CheckEof()
{
    return k_unit.Trace(__LINE__, 3110, [&] {
        CheckInput();
        if (eof() || fail()) return 1;
        get();
        CheckInput();
        if (eof()) return 1;
        unget();
        return 0;
    });
}

void VeDfaAsciiLineFile::CheckInput() const
{
    // Pending noted signals are delivered first, so their handlers run between reads even when the
    // input has no error.
    VeStcSignal::DeliverPending();
    if (input.GetError() == 0 && !input.IsLineTooLong()) return;
    // The line being read is the one after the last line read.
    const std::string where = fileName + " (line : " + std::to_string(lineNumber + 1) + ")";
    if (input.GetError() != 0) {
        // The buffer keeps the failed read's errno, so strerror names that failure even if later
        // calls changed errno.
        errno = input.GetError();   // the failed read's own, whatever ran since
        k_unit.RaiseFailedCall(__LINE__, 3120, where + " : " + std::strerror(errno));
    }
    k_unit.Raise(__LINE__, 3121, where);
}

std::string VeDfaAsciiLineFile::GetStringValue(unsigned int start, unsigned int length, int strip) const
{
    return k_unit.Trace(__LINE__, 3103, [&] { return ExtractStringValue(currentLine, 1, start, length, strip); });
}

std::string VeDfaAsciiLineFile::GetStringValueNoCheck(unsigned int start, unsigned int length, int strip) const
{
    return k_unit.Trace(__LINE__, 3104, [&] { return ExtractStringValue(currentLine, 0, start, length, strip); });
}

int VeDfaAsciiLineFile::GetIntValue(unsigned int start, unsigned int length) const
{
    // The NoCheck variants pass 0 and get "" for a field outside the line, so atoi gives 0. The
    // checked variants raise instead.
    return k_unit.Trace(__LINE__, 3105, [&] { return ExtractIntValue(currentLine, 1, start, length); });
}

int VeDfaAsciiLineFile::GetIntValueNoCheck(unsigned int start, unsigned int length) const
{
    return k_unit.Trace(__LINE__, 3106, [&] { return ExtractIntValue(currentLine, 0, start, length); });
}

double VeDfaAsciiLineFile::GetDoubleValue(unsigned int start, unsigned int length) const
{
    return k_unit.Trace(__LINE__, 3107, [&] { return ExtractDoubleValue(currentLine, 1, start, length); });
}

double VeDfaAsciiLineFile::GetDoubleValueNoCheck(unsigned int start, unsigned int length) const
{
    return k_unit.Trace(__LINE__, 3108, [&] { return ExtractDoubleValue(currentLine, 0, start, length); });
}

void VeDfaAsciiLineFile::SetStringValue(const std::string& value, unsigned int position, unsigned int length)
{
    k_unit.Trace(__LINE__, 3109, [&] { InsertStringValue(currentLine, value, position, length); });
}

std::string VeDfaAsciiLineFile::ExtractStringValue(const std::string& line, int check, unsigned int start,
                                                   unsigned int length, int strip) const
{
    return k_unit.Trace(__LINE__, 3114, [&]() -> std::string {
        const std::string::size_type size = line.size();
        const auto where = [this] { return " (line : " + std::to_string(lineNumber) + ")"; };
        // The start is a 0-based offset, and a start equal to the size counts as outside the line.
        // For "ABC", start 3 is out of range even with length 0.
        if (start >= size) {
            if (check != 1) return "";
            k_unit.Send(__LINE__, 3111, std::to_string(start) + where());
            k_unit.Raise(__LINE__, 3113, line);
        }
        // 64-bit sum: a start near the end of the unsigned range cannot wrap round.
        if (length != k_toEnd && static_cast<unsigned long long>(start) + length > size) {
            if (check != 1) return "";
            k_unit.Send(__LINE__, 3112, std::to_string(length) + where());
            k_unit.Raise(__LINE__, 3113, line);
        }
        // k_toEnd takes the rest of the line. For example, "ABC  DEF" with start 5 and length 3
        // gives "DEF", and "  12  " with start 0, k_toEnd and strip gives "12".
        std::string::size_type first = start;
        std::string::size_type last = length == k_toEnd ? size : start + length;
        if (strip == 1) {
            while (first < last && line[first] == ' ') ++first;
            while (last > first && line[last - 1] == ' ') --last;
        }
        return line.substr(first, last - first);
    });
}

int VeDfaAsciiLineFile::ExtractIntValue(const std::string& line, int check, unsigned int start,
                                        unsigned int length) const
{
    // atoi reads the stripped field up to its first non-digit, so "12a" gives 12.
    return k_unit.Trace(__LINE__, 3115,
                        [&] { return std::atoi(ExtractStringValue(line, check, start, length, 1).c_str()); });
}

double VeDfaAsciiLineFile::ExtractDoubleValue(const std::string& line, int check, unsigned int start,
                                              unsigned int length) const
{
    return k_unit.Trace(__LINE__, 3116,
                        [&] { return std::atof(ExtractStringValue(line, check, start, length, 1).c_str()); });
}

void VeDfaAsciiLineFile::InsertStringValue(std::string& line, const std::string& value, unsigned int position,
                                           unsigned int length)
{
    k_unit.Trace(__LINE__, 3117, [&] {
        // Pads the line with spaces up to `position`. The field is then cut or space-padded to
        // `length` and overwrites that many characters. With line "AB", position 5, value "xyz"
        // and length 2, the result is "AB   xy". With k_toEnd, only value.size() characters are
        // overwritten: "ABCDEFG" with position 2 and "xy" becomes "ABxyEFG".
        if (line.size() < position) line.append(position - line.size(), ' ');
        std::string field = value;
        if (length != k_toEnd) field.resize(length, ' ');
        line.replace(position, field.size(), field);
    });
}
