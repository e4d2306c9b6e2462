// @(#) VELMORAN VeStcAccessFilePara.cpp 1.5 08/10/24
#include "VeStcAccessFilePara.h"

#include "VeStcError.h"
#include "VeStcFile.h"

#include <unordered_map>
#include <utility>

[[maybe_unused]] static const char* const VeStcAccessFilePara_sccsId =
    "@(#) VELMORAN VeStcAccessFilePara.cpp 1.5 08/10/24";

static const VeStcUnit k_unit(4, "VeStcAccessFilePara 1.5");

namespace
{
bool IsWordSeparator(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// A child's key: the parent's key, a dot and the identifier; under the empty
// key, the identifier alone.
void AppendIdent(std::string& key, const std::string& ident)
{
    if (!key.empty()) key += '.';
    key += ident;
}
}

// One value of a flattened text, walked in place. The closing braces that the
// scans meet are kept for the whole flattening, by the first position of the
// value they close: a value nested in another is scanned along with its
// parent's, and is then found at once when its parent's walk meets it, so each
// character is scanned about once however deep it is nested.
struct VeStcAccessFilePara::Window
{
    std::string_view value;
    std::unordered_map<const char*, const char*>& closings;
};

// The flattening of ReadAllIdentsValues, breadth first as if every parent in
// the lists were replaced by its children appended at their end: a leaf is
// listed when it is met, the children of a parent when its turn comes, after
// those of the parents met before it.
class VeStcAccessFilePara::Flattening
{
public:
    Flattening(std::vector<std::string>& keys, std::vector<std::string>& values) : keys(keys), values(values) {}

    // An entry given whole, with its key.
    void Meet(const std::string& key, std::string_view value) { Meet(-1, key, value); }
    void WalkParents();

private:
    // A block whose value holds a brace, waiting for its turn. Only the
    // identifier is kept: the keys are built when a leaf needs one.
    struct Parent
    {
        int parent;              // the enclosing parent, -1 for an entry given whole
        std::string ident;       // an entry given whole: its key
        std::string_view value;
    };

    void Meet(int parent, const std::string& ident, std::string_view value);
    void WalkParent(std::size_t index);
    std::string KeyOf(int index) const;

    std::vector<std::string>& keys;
    std::vector<std::string>& values;
    std::vector<Parent> parents;
    std::unordered_map<const char*, const char*> closings;
    int keyed = -1;   // the parent whose key parentKey holds
    std::string parentKey;
};

void VeStcAccessFilePara::Flattening::Meet(int parent, const std::string& ident, std::string_view value)
{
    // A plain search: quotes and comments do not hide a brace here.
    if (value.find('{') != std::string_view::npos) {
        parents.push_back({parent, ident, value});
        return;
    }
    std::string key = ident;
    if (parent != -1) {
        if (keyed != parent) parentKey = KeyOf(parent);
        keyed = parent;
        key = parentKey;
        AppendIdent(key, ident);
    }
    keys.push_back(std::move(key));
    values.emplace_back(value);
}

void VeStcAccessFilePara::Flattening::WalkParents()
{
    for (std::size_t i = 0; i < parents.size(); ++i) WalkParent(i);
}

void VeStcAccessFilePara::Flattening::WalkParent(std::size_t index)
{
    const std::string_view value = parents[index].value;
    const Window window{value, closings};
    VeStcAccessFilePara reader(window);
    std::string ident;
    for (int more = reader.WalkFirst(ident, nullptr); more; more = reader.WalkNext(ident, nullptr))
        Meet(static_cast<int>(index), ident, value.substr(reader.valueStart, reader.valueLength));
}

std::string VeStcAccessFilePara::Flattening::KeyOf(int index) const
{
    std::vector<int> below;   // the parents from the one asked for up to its entry given whole
    for (; parents[index].parent != -1; index = parents[index].parent) below.push_back(index);
    std::string key = parents[index].ident;
    for (auto i = below.rbegin(); i != below.rend(); ++i) AppendIdent(key, parents[*i].ident);
    return key;
}

VeStcAccessFilePara::VeStcAccessFilePara()
    : bad(1), nextPos(0), valueStart(0), identStart(0), valueEnd(0), valueLength(0)
{
}

VeStcAccessFilePara::VeStcAccessFilePara(const Window& scanned)
    : bad(0), nextPos(0), valueStart(0), identStart(0), valueEnd(0), valueLength(0), window(&scanned)
{
}

VeStcAccessFilePara::~VeStcAccessFilePara() {}

std::string_view VeStcAccessFilePara::Scanned() const { return window ? window->value : std::string_view(text); }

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
        const std::string_view scanned = Scanned();
        const auto skipNewlines = [&] {
            while (pos < Length() && scanned[pos] == '\n') ++pos;
        };
        skipNewlines();
        while (pos < Length() && scanned[pos] == '#') {
            const std::string_view::size_type end = scanned.find('\n', pos);
            pos = end == std::string_view::npos ? Length() : static_cast<int>(end) + 1;
            skipNewlines();
        }
    });
}

int VeStcAccessFilePara::KnownClosing(int pos) const
{
    if (!window) return -1;
    const auto known = window->closings.find(window->value.data() + pos);
    if (known == window->closings.end()) return -1;
    // A value closed beyond this window is not closed in it: the scan goes on
    // to find how it fails here.
    const int closing = static_cast<int>(known->second - window->value.data());
    return closing < Length() ? closing : -1;
}

void VeStcAccessFilePara::RememberClosing(int pos, int closing) const
{
    if (window) window->closings[window->value.data() + pos] = window->value.data() + closing;
}

void VeStcAccessFilePara::FindEndBloc(int pos)
{
    k_unit.Trace(__LINE__, 16, [&] {
        const int known = KnownClosing(pos);
        if (known != -1) {
            valueEnd = known - 1;
            return;
        }
        const std::string_view scanned = Scanned();
        // The first positions of the values opened and not closed yet, innermost last.
        std::vector<int> open = {pos};
        int q = pos;
        while (!open.empty()) {
            if (q >= Length()) {
                valueEnd = -1;   // unclosed: the caller reports it
                return;
            }
            if (scanned[q] == '"') {
                // Braces inside a quoted string are not counted; there is no escape.
                const std::string_view::size_type partner = scanned.find('"', q + 1);
                if (partner == std::string_view::npos) k_unit.Raise(__LINE__, 13);
                q = static_cast<int>(partner);
            }
            if (scanned[q] == '{') {
                open.push_back(q + 1);
            } else if (scanned[q] == '}') {
                // The inner values are kept for their own walks; the value
                // asked for is asked for once.
                if (open.size() > 1) RememberClosing(open.back(), q);
                open.pop_back();
            }
            valueEnd = q - 1;
            ++q;
        }
    });
}

void VeStcAccessFilePara::GetIdent(int pos, std::string& ident, std::string& value) { FindBlock(pos, ident, &value); }

void VeStcAccessFilePara::FindBlock(int pos, std::string& ident, std::string* value)
{
    k_unit.Trace(__LINE__, 14, [&] {
        ident.clear();
        if (value) value->clear();
        if (pos >= Length()) return;
        PassComment(pos);
        if (pos >= Length()) return;
        const std::string_view scanned = Scanned();
        const std::string_view::size_type brace = scanned.find('{', pos);
        if (brace == std::string_view::npos) return;
        // The brace may be preceded by blanks and then tabs; the identifier is
        // the last word in front of them, every earlier word is ignored.
        int m = static_cast<int>(brace);
        while (m > pos && scanned[m - 1] == '\t') --m;
        while (m > pos && scanned[m - 1] == ' ') --m;
        int wordEnd = m;
        while (wordEnd > pos && IsWordSeparator(scanned[wordEnd - 1])) --wordEnd;
        int wordStart = wordEnd;
        while (wordStart > pos && !IsWordSeparator(scanned[wordStart - 1])) --wordStart;
        ident = scanned.substr(wordStart, wordEnd - wordStart);
        identStart = wordStart;

        valueStart = static_cast<int>(brace) + 1;
        FindEndBloc(valueStart);
        nextPos = valueEnd + 2;
        if (valueEnd == -1) k_unit.Raise(__LINE__, 13);
        valueLength = valueEnd - valueStart + 1;
        if (value) *value = scanned.substr(valueStart, valueLength);
    });
}

int VeStcAccessFilePara::First(std::string& ident, std::string& value) { return WalkFirst(ident, &value); }

int VeStcAccessFilePara::Next(std::string& ident, std::string& value) { return WalkNext(ident, &value); }

int VeStcAccessFilePara::WalkFirst(std::string& ident, std::string* value)
{
    return k_unit.Trace(__LINE__, 11, [&] { return WalkFrom(0, ident, value); });
}

int VeStcAccessFilePara::WalkNext(std::string& ident, std::string* value)
{
    return k_unit.Trace(__LINE__, 12, [&] { return WalkFrom(nextPos, ident, value); });
}

int VeStcAccessFilePara::WalkFrom(int pos, std::string& ident, std::string* value)
{
    FindBlock(pos, ident, value);
    if (ident.empty() && value) value->clear();
    return ident.empty() ? 0 : 1;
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
        // The entries already in the lists (callers pass empty lists) are
        // flattened first, then the whole text under the empty key.
        std::vector<std::string> givenKeys;
        std::vector<std::string> givenValues;
        givenKeys.swap(keys);
        givenValues.swap(values);
        Flattening flattening(keys, values);
        for (std::size_t i = 0; i < givenValues.size(); ++i) flattening.Meet(givenKeys.at(i), givenValues[i]);
        flattening.Meet("", text);
        flattening.WalkParents();
    });
}
