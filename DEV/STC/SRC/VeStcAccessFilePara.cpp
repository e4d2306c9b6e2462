// @(#) VELMORAN VeStcAccessFilePara.cpp 1.5 08/10/24
#include "VeStcAccessFilePara.h"

#include "VeStcError.h"
#include "VeStcFile.h"

[[maybe_unused]] static const char* const VeStcAccessFilePara_sccsId =
    "@(#) VELMORAN VeStcAccessFilePara.cpp 1.5 08/10/24";

static const VeStcUnit k_unit(4, "VeStcAccessFilePara 1.5");

namespace
{
bool IsWordSeparator(char c) { return c == ' ' || c == '\t' || c == '\n'; }
}

VeStcAccessFilePara::VeStcAccessFilePara()
    : bad(1), nextPos(0), valueStart(0), identStart(0), valueEnd(0), valueLength(0)
{
}

VeStcAccessFilePara::~VeStcAccessFilePara() {}

int VeStcAccessFilePara::IsBad() const { return bad; }

std::string VeStcAccessFilePara::ReadAll() const { return text; }

void VeStcAccessFilePara::ResetPositions()
{
    nextPos = valueStart = identStart = valueEnd = valueLength = 0;
}

void VeStcAccessFilePara::SetByFile(const std::string& name)
{
    k_unit.Trace(__LINE__, 3, [&] {
        if (!bad) k_unit.Raise(__LINE__, 2);
        fileName = name;
        VeStcFile::FileToString(name, text);
        ResetPositions();
        bad = 0;
    });
}

void VeStcAccessFilePara::AddByFile(const std::string& name)
{
    // The trace of this operation names the file.
    try {
        std::string added;
        VeStcFile::FileToString(name, added);
        text += added;
        ResetPositions();
        bad = 0;
    } catch (VeStc_e_Error&) {
        k_unit.Send(__LINE__, 17, name);
        throw;
    }
}

void VeStcAccessFilePara::SetByString(const std::string& newText)
{
    k_unit.Trace(__LINE__, 4, [&] {
        if (!bad) k_unit.Raise(__LINE__, 2);
        text = newText;
        fileName.clear();
        ResetPositions();
        bad = 0;
    });
}

void VeStcAccessFilePara::PassComment(int& pos)
{
    k_unit.Trace(__LINE__, 15, [&] {
        const auto skipNewlines = [&] {
            while (pos < Length() && text[pos] == '\n') ++pos;
        };
        skipNewlines();
        while (pos < Length() && text[pos] == '#') {
            const std::string::size_type end = text.find('\n', pos);
            pos = end == std::string::npos ? Length() : static_cast<int>(end) + 1;
            skipNewlines();
        }
    });
}

void VeStcAccessFilePara::FindEndBloc(int pos)
{
    k_unit.Trace(__LINE__, 16, [&] {
        int depth = -1;
        while (depth != 0) {
            if (pos >= Length()) {
                valueEnd = -1;   // unclosed: the caller reports it
                return;
            }
            if (text[pos] == '"') {
                // Braces inside a quoted string are not counted; there is no escape.
                const std::string::size_type partner = text.find('"', pos + 1);
                if (partner == std::string::npos) k_unit.Raise(__LINE__, 13);
                pos = static_cast<int>(partner);
            }
            if (text[pos] == '{') --depth;
            else if (text[pos] == '}') ++depth;
            valueEnd = pos - 1;
            ++pos;
        }
    });
}

void VeStcAccessFilePara::GetIdent(int pos, std::string& ident, std::string& value)
{
    k_unit.Trace(__LINE__, 14, [&] {
        ident.clear();
        value.clear();
        if (pos >= Length()) return;
        PassComment(pos);
        if (pos >= Length()) return;
        const std::string::size_type brace = text.find('{', pos);
        if (brace == std::string::npos) return;
        // The brace may be preceded by blanks and then tabs; the identifier is
        // the last word in front of them, every earlier word is ignored.
        int m = static_cast<int>(brace);
        while (m > pos && text[m - 1] == '\t') --m;
        while (m > pos && text[m - 1] == ' ') --m;
        int wordEnd = m;
        while (wordEnd > pos && IsWordSeparator(text[wordEnd - 1])) --wordEnd;
        int wordStart = wordEnd;
        while (wordStart > pos && !IsWordSeparator(text[wordStart - 1])) --wordStart;
        ident = text.substr(wordStart, wordEnd - wordStart);
        identStart = wordStart;

        valueStart = static_cast<int>(brace) + 1;
        FindEndBloc(valueStart);
        nextPos = valueEnd + 2;
        if (valueEnd == -1) k_unit.Raise(__LINE__, 13);
        valueLength = valueEnd - valueStart + 1;
        value = text.substr(valueStart, valueLength);
    });
}

int VeStcAccessFilePara::First(std::string& ident, std::string& value)
{
    return k_unit.Trace(__LINE__, 11, [&] {
        GetIdent(0, ident, value);
        if (ident.empty()) value.clear();
        return ident.empty() ? 0 : 1;
    });
}

int VeStcAccessFilePara::Next(std::string& ident, std::string& value)
{
    return k_unit.Trace(__LINE__, 12, [&] {
        GetIdent(nextPos, ident, value);
        if (ident.empty()) value.clear();
        return ident.empty() ? 0 : 1;
    });
}

int VeStcAccessFilePara::FindBloc(const std::string& ident, std::string& value)
{
    return k_unit.Trace(__LINE__, 5, [&] {
        std::string found;
        for (int more = First(found, value); more; more = Next(found, value))
            if (found == ident) return 1;
        value.clear();
        return 0;
    });
}

std::string VeStcAccessFilePara::BlockText(const std::string& ident, const std::string& value)
{
    return " " + ident + " {" + value + "}";
}

void VeStcAccessFilePara::WriteBloc(const std::string& ident, const std::string& value)
{
    k_unit.Trace(__LINE__, 6, [&] {
        std::string old;
        if (!FindBloc(ident, old)) {
            text += BlockText(ident, value) + "\n";
            return;
        }
        DeleteBloc(ident);
        // The text that followed the old block follows the new one.
        text.insert(identStart, BlockText(ident, value));
    });
}

void VeStcAccessFilePara::DeleteBloc(const std::string& ident)
{
    k_unit.Trace(__LINE__, 7, [&] {
        std::string old;
        if (FindBloc(ident, old)) text.erase(identStart, valueEnd - identStart + 2);
    });
}

void VeStcAccessFilePara::WriteBlocNoErase(const std::string& ident, const std::string& value)
{
    k_unit.Trace(__LINE__, 10, [&] { text += BlockText(ident, value) + "\n"; });
}

void VeStcAccessFilePara::Flush(const std::string& name)
{
    k_unit.Trace(__LINE__, 9, [&] {
        if (name.empty() && fileName.empty()) k_unit.Raise(__LINE__, 8);
        VeStcFile::StringToFile(name.empty() ? fileName : name, text);
    });
}

void VeStcAccessFilePara::ReadAllIdentsValues(std::vector<std::string>& keys,
                                              std::vector<std::string>& values) const
{
    k_unit.Trace(__LINE__, 10, [&] {
        keys.push_back("");
        values.push_back(ReadAll());
        // A value holding a brace is a parent: it is replaced by its children,
        // appended at the end, so the leaves come out level by level.
        std::vector<std::string>::size_type i = 0;
        while (i < values.size()) {
            if (values.at(i).find('{') == std::string::npos) {
                ++i;
                continue;
            }
            const std::string parent = keys.at(i);
            VeStcAccessFilePara reader;
            reader.SetByString(values.at(i));
            keys.erase(keys.begin() + i);
            values.erase(values.begin() + i);
            std::string ident;
            std::string value;
            for (int more = reader.First(ident, value); more; more = reader.Next(ident, value)) {
                keys.push_back(parent.empty() ? ident : parent + "." + ident);
                values.push_back(value);
            }
        }
    });
}
