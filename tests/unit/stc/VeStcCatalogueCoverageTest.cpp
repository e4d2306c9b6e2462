// Every error, trace and information number that the sources send or look up
// must have a text in the compiled catalogue of its system.
#include "VeStcCatManager.h"
#include "VeTestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <nl_types.h>
#include <regex>
#include <set>
#include <sstream>

namespace
{
enum class Catalogue { error, info };

struct Use
{
    int systemId;
    int number;
    Catalogue catalogue;
    bool operator<(const Use& o) const
    {
        return std::tie(systemId, number, catalogue) < std::tie(o.systemId, o.number, o.catalogue);
    }
};

// The text with its "//" comments removed (usage examples in comments do not count).
std::string WithoutLineComments(const std::string& text)
{
    std::string kept;
    bool inString = false, inComment = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inComment) {
            if (c != '\n') continue;
            inComment = false;
        } else if (!inString && c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
            inComment = true;
            continue;
        } else if (c == '"' && (i == 0 || text[i - 1] != '\\')) {
            inString = !inString;
        }
        kept += c;
    }
    return kept;
}

// A literal number, or an integer constant of the same source defined with a literal; -1 otherwise.
int Resolve(const std::string& token, const std::string& source)
{
    if (std::regex_match(token, std::regex("[0-9]+"))) return std::stoi(token);
    std::smatch m;
    if (std::regex_search(source, m, std::regex("\\bint\\s+(?:const\\s+)?" + token + "\\s*=\\s*([0-9]+)\\s*;")))
        return std::stoi(m[1]);
    return -1;
}

// Adds the uses found in one source; the unresolved ones are left out.
void ScanSource(const std::string& raw, std::set<Use>& uses)
{
    const std::string source = WithoutLineComments(raw);
    const auto add = [&](const std::string& id, const std::string& number, Catalogue catalogue) {
        const int s = Resolve(id, source), n = Resolve(number, source);
        if (s >= 0 && n >= 0) uses.insert(Use{s, n, catalogue});
    };
    std::map<std::string, std::string> units;   // unit variable -> system id token
    const std::regex unit("VeStcUnit\\s+(\\w+)\\s*\\(\\s*(\\w+)\\s*,");
    for (std::sregex_iterator it(source.begin(), source.end(), unit), end; it != end; ++it)
        units[(*it)[1]] = (*it)[2];
    const std::regex call("\\b(\\w+)\\s*\\.\\s*(?:Raise|Send|Trace|Guard)\\s*\\(\\s*[^,;()]+,\\s*(\\w+)");
    for (std::sregex_iterator it(source.begin(), source.end(), call), end; it != end; ++it)
        if (units.count((*it)[1])) add(units[(*it)[1]], (*it)[2], Catalogue::error);
    const std::regex channel("VeStc_g_error\\s*\\.\\s*Send\\s*\\(\\s*(\\w+)\\s*,\\s*\"[^\"]*\"\\s*,\\s*(\\w+)");
    for (std::sregex_iterator it(source.begin(), source.end(), channel), end; it != end; ++it)
        add((*it)[1], (*it)[2], Catalogue::error);
    const std::regex lookup("\\bGet(Info|Error)\\s*\\(\\s*(\\w+)\\s*,\\s*(\\w+)\\s*\\)");
    for (std::sregex_iterator it(source.begin(), source.end(), lookup), end; it != end; ++it)
        add((*it)[2], (*it)[3], (*it)[1] == "Info" ? Catalogue::info : Catalogue::error);
}

std::set<Use> ScanSources()
{
    std::set<Use> uses;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(std::string(VE_TEST_SOURCE_DIR) + "/DEV")) {
        const std::string extension = entry.path().extension().string();
        if (entry.is_regular_file() && (extension == ".cpp" || extension == ".h"))
            ScanSource(VeTestReadFile(entry.path().string()), uses);
    }
    return uses;
}

bool HasText(const std::string& path, int number)
{
    static const char missing[] = "";
    const nl_catd catalogue = catopen(path.c_str(), 0);
    if (catalogue == nl_catd(-1)) return false;
    const bool found = catgets(catalogue, 1, number, missing) != missing;
    catclose(catalogue);
    return found;
}
}

TEST(VeStcCatalogueCoverageTest, ScanFindsTheUsesOfTheSources)
{
    // Guards the scan itself: a few uses known to be in the sources.
    const std::set<Use> uses = ScanSources();
    EXPECT_EQ(uses.count(Use{4, 1111, Catalogue::error}), 1u);   // a detection
    EXPECT_EQ(uses.count(Use{4, 1003, Catalogue::error}), 1u);   // a trace
    EXPECT_EQ(uses.count(Use{1, 15803, Catalogue::error}), 1u);  // a record with a given line
}

TEST(VeStcCatalogueCoverageTest, EveryNumberUsedHasACatalogueText)
{
    VeStcCatManager manager;
    manager.Initialize(VE_TEST_CAT_DIR, VE_TEST_CAT_LANG);
    std::ostringstream missing;
    for (const Use& use : ScanSources()) {
        const std::string path =
            use.catalogue == Catalogue::error ? manager.GetErrorFile(use.systemId) : manager.GetInfoFile(use.systemId);
        if (!HasText(path, use.number))
            missing << "system " << use.systemId << (use.catalogue == Catalogue::error ? " error " : " information ")
                    << use.number << "\n";
    }
    EXPECT_EQ(missing.str(), "") << "numbers without a catalogue text";
}
