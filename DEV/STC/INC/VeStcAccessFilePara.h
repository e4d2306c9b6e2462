// @(#) VELMORAN VeStcAccessFilePara.h 1.5 08/10/24
//
// Reader of the block-structured parameter text: named blocks "NAME {value}"
// whose values may hold further blocks. Loads a text from files or a string,
// walks its top-level blocks, looks one up, flattens the whole tree into dotted
// keys and raw values, edits the text and writes it back.
#ifndef VESTCACCESSFILEPARA_H
#define VESTCACCESSFILEPARA_H

#include <string>
#include <string_view>
#include <vector>

class VeStcAccessFilePara
{
public:
    VeStcAccessFilePara();
    virtual ~VeStcAccessFilePara();
    VeStcAccessFilePara(const VeStcAccessFilePara&) = default;
    VeStcAccessFilePara& operator=(const VeStcAccessFilePara&) = default;

    virtual int IsBad() const;
    virtual void SetByFile(const std::string& name);
    virtual void AddByFile(const std::string& name);
    virtual void SetByString(const std::string& newText);
    // 1 and the raw value of the first top-level block named ident, else 0 and "".
    virtual int FindBloc(const std::string& ident, std::string& value);
    virtual void WriteBloc(const std::string& ident, const std::string& value);
    virtual void DeleteBloc(const std::string& ident);
    // Writes the text over the named file, or over the loaded file when name is empty.
    virtual void Flush(const std::string& name = "");
    virtual std::string ReadAll() const;
    virtual void WriteBlocNoErase(const std::string& ident, const std::string& value);
    // The walk over the top-level blocks: 1 and the block, or 0 with both outputs empty.
    virtual int First(std::string& ident, std::string& value);
    virtual int Next(std::string& ident, std::string& value);
    // The scan behind First and Next: the next block at or after pos (empty
    // identifier when there is none, or when the block is unnamed).
    virtual void GetIdent(int pos, std::string& ident, std::string& value);
    // Moves pos over newlines and comment lines.
    virtual void PassComment(int& pos);
    // Finds the matching closing brace of a value that starts at pos.
    virtual void FindEndBloc(int pos);

    // Every leaf block of the tree as a dotted key and its raw value, in
    // breadth-first order, appended to the two lists (callers pass them empty;
    // entries already there are flattened first).
    void ReadAllIdentsValues(std::vector<std::string>& keys, std::vector<std::string>& values) const;

protected:
    int bad;
    std::string fileName;
    std::string text;
    int nextPos;       // just after the closing brace of the last block found
    int valueStart;    // first character of the last block's value
    int identStart;    // first character of the last block's identifier
    int valueEnd;      // last character of the last block's value; -1 when unclosed
    int valueLength;

private:
    // The flattening walks each parent value in place, with a reader that
    // scans that part of the flattened text as if it were a text of its own.
    struct Window;
    class Flattening;
    explicit VeStcAccessFilePara(const Window& scanned);

    // The text the scan reads: the reader's own, or its window.
    std::string_view Scanned() const;
    int Length() const { return static_cast<int>(Scanned().size()); }
    void ResetPositions();
    // First, Next and GetIdent, with the value copied only when one is asked for.
    int WalkFirst(std::string& ident, std::string* value);
    int WalkNext(std::string& ident, std::string* value);
    int WalkFrom(int pos, std::string& ident, std::string* value);
    void FindBlock(int pos, std::string& ident, std::string* value);
    // The closing brace of the value that starts at pos when an earlier scan
    // of the window's text has met it, else -1; and the remembering of it.
    int KnownClosing(int pos) const;
    void RememberClosing(int pos, int closing) const;
    // " ident {value}" as the editing operations write a block.
    static std::string BlockText(const std::string& ident, const std::string& value);

    const Window* window = nullptr;   // only a flattening's reader has one
};

#endif
