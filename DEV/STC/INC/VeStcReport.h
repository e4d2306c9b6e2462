// @(#) VELMORAN VeStcReport.h 1.10 08/10/24
//
// XML run report: written line by line as the run goes on, each line to
// standard output and, flushed at once, to the report file, so that a run that
// dies halfway still leaves the elements written so far.
#ifndef VESTCREPORT_H
#define VESTCREPORT_H

#include "VeTime.h"

#include <cstdio>
#include <string>
#include <vector>

extern const char* const VeStc_k_xmlHeader;
extern const char* const VeStc_k_reportTag;
extern const char* const VeStc_k_functionTag;
extern const char* const VeStc_k_commentTag;
extern const char* const VeStc_k_dateTag;
extern const char* const VeStc_k_warningTag;
extern const char* const VeStc_k_errorTag;
extern const char* const VeStc_k_statusTag;
extern const char* const VeStc_k_unnamedTag;   // stands for a name XML cannot hold
extern const char* const VeStc_k_statusOk;
extern const char* const VeStc_k_statusNok;
extern const char* const VeStc_k_dateFormat;

class VeStcReport
{
public:
    VeStcReport();
    virtual ~VeStcReport();

    // Creates the report file in the directory, named after the program, as a
    // new file (CreateAtFreeName); when every name is taken, or one fails
    // otherwise, 1103 with the path tried.
    void Initialize(const std::string& directory, const std::string& programPath);
    // Writes the declaration, opens the root and adds function, comment and date
    // (the current time when the given one is invalid).
    void Begin(const std::string& function, const std::string& comment, const VeTime& time);
    // Closes every open element, innermost first. The end held back since status
    // "ok" is written out here: into the report file first, then, once the file
    // has taken it whole, on standard output.
    void End();
    // Ends the report of a failed run: status "ko", then the closing of every
    // open element. A report file that fails on one of them has sent its records
    // and the rest still reaches standard output; nothing is raised.
    void EndAsFailed();
    void IncrementLevel(const std::string& name);
    void DecrementLevel();
    void AddValue(const std::string& name, const std::string& value);
    void AddValue(const std::string& name, int value);
    void AddValue(const std::string& name, double value);
    void AddWarning(const std::string& text);
    // Writes an error element only while an element is open; otherwise nothing.
    void AddError(const std::string& text);
    // "ok" for 1, "ko" for any other value. From "ok" on, the report's end is held
    // back until End: a run that fails before then (an error, memory exhausted)
    // drops it and ends with "ko" instead, so that the report never holds two
    // statuses, nor an "ok" that the run's exit status contradicts.
    void AddStatus(int status);
    // Writes the text on standard output and into the report file. A piece that
    // the file does not take whole is error 1117 (the record also on standard
    // error); the file is then given up and later pieces go to standard output only.
    void Print(const std::string& text);
    // Ends the report of a process that cannot go on (the terminate handler, memory
    // exhausted): the root's opening when only the declaration is out, the error
    // element when `error` is given (its first `length` bytes, written as they
    // are), status "ko" unless a status is out already, and the closing of every
    // open element, each piece a plain write on standard output and into the
    // file. Allocates nothing; writes nothing before Begin or after End.
    void EndAfterFatalError(const char* error, std::size_t length) const noexcept;
    int IsBad() const { return bad; }

    // Path of the report file: directory, "/", the program's base name (cut at
    // its first dot), ".", the time as %Y%m%d%H%M%S and the milliseconds as %03d,
    // ".", the process id, ".xml".
    static std::string MakeFileName(const std::string& directory, const std::string& programPath,
                                    const VeTime& time, long microseconds, long processId);
    // Creates a new file at `name` (a path as MakeFileName makes it) or, when
    // that name is taken (by a file or by a link of any kind), at the first
    // free one of the same name with ".1", ".2", ... ".100" before ".xml";
    // nothing that stands under a taken name is followed or changed. A
    // descriptor, `name` set to the path created; or -1 (errno set), `name` set
    // to the path whose creation failed, or left as it is when every name is
    // taken (errno then that of the first: 17, or 13 for a refused link).
    static int CreateAtFreeName(std::string& name);
    // A value as it stands in an element: in UTF-8, characters XML cannot hold
    // replaced by a mark (VeStcTools_ToXmlText), "&", "<" and ">" as entity references.
    static std::string Escape(const std::string& value);
    // An element name as it stands in the report: in UTF-8; an empty name or one
    // XML does not accept (a catalogue label that could not be read is empty)
    // becomes VeStc_k_unnamedTag, so the report stays well-formed.
    static std::string ElementName(const std::string& name);

private:
    std::string Indentation(std::size_t levels) const { return std::string(4 * levels, ' '); }
    void CloseFile();
    // Writes the text into the report file and flushes it; false when the file
    // did not take it whole.
    bool WriteToFile(const std::string& text);
    // Gives up a report file that refused a piece (later pieces go to standard
    // output only), sends 1117 and raises.
    [[noreturn]] void GiveUpFile(int line);
    // Writes the text on standard output; the first piece it does not take is
    // told on standard error, once, and the run goes on.
    void CopyToStandardOutput(const std::string& text);
    // Writes the end held back since status "ok" (see AddStatus).
    void ReleaseHeldEnd();
    // Forgets the end held back since status "ok": the elements open at that
    // status are open again.
    void DropHeldEnd() noexcept;
    // The open elements as the written report stands: while the end is held
    // back, those open when status "ok" was added.
    const std::vector<std::string>& WrittenTags() const noexcept { return holding ? tagsAtOk : tags; }
    // One piece of text written as it is on standard output and into the file;
    // allocates nothing.
    void WriteRaw(const char* text, std::size_t length) const noexcept;
    void WriteRawIndentation(std::size_t levels) const noexcept;
    // An opening ("<") or closing ("</") line of an element.
    void WriteRawTag(const char* start, const char* name, std::size_t nameLength,
                     std::size_t levels) const noexcept;
    void WriteRawElement(std::size_t levels, const char* name, const char* value,
                         std::size_t valueLength) const noexcept;

    int bad;
    std::vector<std::string> tags;   // open elements, innermost last
    std::FILE* file;                 // owned; none until Initialize succeeds
    std::string path;                // of the report file
    int declared;                    // 1 from the declaration until End closes the root
    int statusWritten;               // 1 once a status line has gone out
    int holding;                     // 1 while the end after status "ok" is held back
    std::string heldEnd;             // that end, composed as it would have been written
    std::vector<std::string> tagsAtOk;   // the open elements when status "ok" was added
    int copyLost;                    // 1 once standard output refused a piece
};

extern VeStcReport VeStc_g_report;

#endif
