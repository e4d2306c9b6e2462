/*
 * Tests VeStcAccessFilePara, a reader of texts made of "IDENT {value}" blocks. The tests cover
 * flattening nested blocks into dotted keys, the record sequences that unbalanced or failed loads
 * write to stderr, the walk position shared by First, Next and FindBloc, and edits written back to
 * files. Stderr is captured around each failing call and parsed into (system, number) pairs for
 * comparison. A randomized test checks the reader's in-place flattening against a plain reference
 * flattening built from fresh readers.
 */
#include "VeStcAccessFilePara.h"
#include "VeStcError.h"
#include "VeTestSupport.h"

#include <gtest/gtest.h>

#include <random>
#include <utility>

namespace
{
using Pairs = std::vector<std::pair<std::string, std::string>>;
using Numbers = std::vector<std::pair<int, int>>;

Pairs Flatten(const std::string& text)
{
    // Loads the text and flattens it into the two parallel lists, then zips them into pairs for a
    // single comparison.
    VeStcAccessFilePara reader;
    reader.SetByString(text);
    std::vector<std::string> keys;
    std::vector<std::string> values;
    reader.ReadAllIdentsValues(keys, values);
    EXPECT_EQ(keys.size(), values.size());
    Pairs pairs;
    for (std::size_t i = 0; i < keys.size(); ++i) pairs.emplace_back(keys.at(i), values.at(i));
    return pairs;
}

// The toolkit's records (system 4) that a failing call leaves.
template <class Call>
Numbers RecordsOfFailure(Call call)
{
    // The capture starts before the call, so records written while the error is thrown are
    // collected too.
    VeTestStderrCapture capture;
    EXPECT_THROW(call(), VeStc_e_Error);
    return VeTestRecordNumbers(capture.Stop());
}

Numbers Toolkit(std::initializer_list<int> numbers)
{
    Numbers result;
    // For example, Toolkit({2, 4}) gives {{4, 2}, {4, 4}}.
    for (int n : numbers) result.emplace_back(4, n);
    return result;
}

// What a flattening gives: the pairs, or the toolkit's records of its failure.
struct Outcome
{
    Pairs pairs;
    Numbers records;
    // Both the pairs and the records must match, so two failures with different record sequences
    // still differ.
    bool operator==(const Outcome& other) const { return pairs == other.pairs && records == other.records; }
};

template <class Flattening>
Outcome OutcomeOf(Flattening flattening)
{
    Outcome outcome;
    VeTestStderrCapture capture;
    try {
        outcome.pairs = flattening();
    } catch (VeStc_e_Error&) {
        // A failure becomes a single marker pair, so it never equals any successful flattening.
        outcome.pairs = {{"<failed>", ""}};
    }
    outcome.records = VeTestRecordNumbers(capture.Stop());
    return outcome;
}

// The flattening done the plain way: every parent value copied into a fresh
// reader and walked there, the parent replaced by its children at the end of
// the lists. Its failures leave the records of the walk, without the
// flattening's own trace 10.
Pairs FlattenWithFreshReaders(const std::string& text)
{
    // The walk starts from one entry with an empty key holding the whole text; a text without '{'
    // therefore comes back as {"", text}.
    std::vector<std::string> keys = {""};
    std::vector<std::string> values = {text};
    std::size_t i = 0;
    while (i < values.size()) {
        // A value without '{' is final and stays where it is.
        if (values[i].find('{') == std::string::npos) {
            ++i;
            continue;
        }
        const std::string parent = keys[i];
        VeStcAccessFilePara reader;
        reader.SetByString(values[i]);
        // The parent is erased without advancing i, so the entry that moves into slot i is
        // examined next.
        keys.erase(keys.begin() + static_cast<long>(i));
        values.erase(values.begin() + static_cast<long>(i));
        std::string ident;
        std::string value;
        // Children go to the end of the lists, which gives breadth-first order. A value holding a
        // brace but no named block adds nothing and simply vanishes.
        for (int more = reader.First(ident, value); more; more = reader.Next(ident, value)) {
            // The empty top-level key keeps top-level identifiers undotted.
            keys.push_back(parent.empty() ? ident : parent + "." + ident);
            values.push_back(value);
        }
    }
    Pairs pairs;
    for (std::size_t k = 0; k < keys.size(); ++k) pairs.emplace_back(keys[k], values[k]);
    return pairs;
}

// A text of blocks nested at random, with quotes, comment marks, stray braces
// and line ends among them, most of them closed.
std::string RandomBlocks(std::mt19937& random)
{
    static const char* const tokens[] = {"k {", "k.j {", "{", "}", "}", "\"", "#", "\n", " ", "\t", "v", "x {1}"};
    // Texts have 0 to 39 tokens, so the empty text is among them.
    const int length = static_cast<int>(random() % 40);
    std::string text;
    int open = 0;
    for (int i = 0; i < length; ++i) {
        const std::string token = tokens[random() % (sizeof tokens / sizeof *tokens)];
        // A closer is dropped when no counted block is open, so counted imbalance only comes from
        // missing closers. Quotes and comment marks can still change what the reader sees.
        if (token == "}" && open == 0) continue;
        open += token.back() == '{' ? 1 : token == "}" ? -1 : 0;
        text += token;
    }
    // Seven texts in eight get all their counted blocks closed; the rest stay open, to exercise
    // the failure paths.
    if (random() % 8 != 0) text += std::string(static_cast<std::size_t>(open), '}');
    return text;
}

struct FlattenCase
{
    const char* what;
    std::string text;
    Pairs expected;
};
}

TEST(VeStcAccessFileParaTest, FlattensTextsIntoDottedKeysAndRawValues)
{
    // Order is breadth-first. For "P {Q {R {1}} S {2}} T {U {3}} V {4}", the top level gives P, T,
    // V. P and T are replaced at the end by P.Q, P.S, T.U, leaving V first. P.Q then expands to
    // P.Q.R, which goes last. A '#' only starts a comment at a line start where the scan resumes.
    const std::vector<FlattenCase> cases = {
        {"no block at all", "plain text\n", {{"", "plain text\n"}}},
        {"empty text", "", {{"", ""}}},
        {"breadth-first order", "A {1}\nB { C {2} D { E {3} } }\nF {4}\n",
         {{"A", "1"}, {"F", "4"}, {"B.C", "2"}, {"B.D.E", "3"}}},
        {"children of earlier parents first", "P {Q {R {1}} S {2}} T {U {3}} V {4}",
         {{"V", "4"}, {"P.S", "2"}, {"T.U", "3"}, {"P.Q.R", "1"}}},
        {"a nested key given before a flat one still comes after it", "t { u {nested} }\nt.u {flat}\n",
         {{"t.u", "flat"}, {"t.u", "nested"}}},
        {"blanks kept", "B { C { 2 } }", {{"B.C", " 2 "}}},
        {"newlines kept", "N {\n line1\n line2\n}\n", {{"N", "\n line1\n line2\n"}}},
        {"earlier words dropped", "some words NAME {v}", {{"NAME", "v"}}},
        {"blanks then tabs", "K \t{v}\nL\t {w}", {{"K", "v"}, {"L", "w"}}},
        {"carriage return belongs to the word", "A {1}\r\nK\r {v}", {{"A", "1"}, {"K\r", "v"}}},
        {"comments where the scan resumes", "# c {x}\n\nA {1}\n# after {y}\n\n# again\nB {2}",
         {{"A", "1"}, {"B", "2"}}},
        {"comment lines only", "# a {b}\n# c\n", {}},
        {"indented comment is text", " # x {1}", {{"x", "1"}}},
        {"comment after other text on the line", "A {1} # tail {2}\n", {{"A", "1"}, {"tail", "2"}}},
        {"comment after a line of text", "A {1}\nfoo\n# c {2}\n", {{"A", "1"}, {"c", "2"}}},
        {"last comment line without newline ends the scan", "A {1}\n# B {2}", {{"A", "1"}}},
        {"comments inside a nested value", "A {\n# note\nB {1}\n# more\nC {2}\n}",
         {{"A.B", "1"}, {"A.C", "2"}}},
        {"quoted braces at the top level", "Q {\"a}b\"} R {1}", {{"Q", "\"a}b\""}, {"R", "1"}}},
        {"quoted brace in a nested value", "P { Q {\"}\"} }", {{"P.Q", "\"}\""}}},
        {"quote in front of a brace is a word", "\"x\" K {1}", {{"K", "1"}}},
        {"unnamed nested block disappears", "A { {x} }\nB {1}", {{"B", "1"}}},
        {"unnamed top-level block stops the walk", "A {1}\n{x}\nB {2}", {{"A", "1"}}},
        {"identifier with a dot", "a.b {1}\na { b {2} }", {{"a.b", "1"}, {"a.b", "2"}}},
        {"same identifier twice", "K {1}\nK {2}", {{"K", "1"}, {"K", "2"}}},
        {"empty value", "K {}", {{"K", ""}}},
    };
    for (const FlattenCase& c : cases) EXPECT_EQ(Flatten(c.text), c.expected) << c.what;
}

TEST(VeStcAccessFileParaTest, UnbalancedTextsLeaveTheirErrorSequence)
{
    // A quote inside the value adds 16 to the sequence. An unclosed block after a closed one gives
    // 12 where an unclosed first block gives 11.
    const std::vector<std::pair<std::string, Numbers>> cases = {
        {"A {1", Toolkit({13, 14, 11, 10})},
        {"A {1}\nB {2", Toolkit({13, 14, 12, 10})},
        {"A { B {1}", Toolkit({13, 14, 11, 10})},
        {"A {\"x}", Toolkit({13, 16, 14, 11, 10})},
        // Read whole at the top level; the nested scan takes the quoted brace for a block.
        {"Q {\"a{b\"}", Toolkit({13, 16, 14, 11, 10})},
    };
    for (const auto& c : cases) {
        std::vector<std::string> keys;
        std::vector<std::string> values;
        // A fresh reader per case keeps one failure from affecting the next case.
        VeStcAccessFilePara reader;
        reader.SetByString(c.first);
        EXPECT_EQ(RecordsOfFailure([&] { reader.ReadAllIdentsValues(keys, values); }), c.second) << c.first;
    }
}

TEST(VeStcAccessFileParaTest, WalkAndLookupShareThePosition)
{
    VeStcAccessFilePara reader;
    // A reader that has not loaded anything reports itself bad.
    EXPECT_EQ(reader.IsBad(), 1);
    reader.SetByString("A {1}\nB { C {2} }\nA {3}\n");
    EXPECT_EQ(reader.IsBad(), 0);
    std::string ident;
    std::string value;
    ASSERT_EQ(reader.First(ident, value), 1);
    EXPECT_EQ(ident, "A");
    // FindBloc moves the shared position past the block it finds, so the walk's next step follows
    // B.
    ASSERT_EQ(reader.FindBloc("B", value), 1);
    EXPECT_EQ(value, " C {2} ");
    ASSERT_EQ(reader.Next(ident, value), 1);   // continues after B
    EXPECT_EQ(ident + value, "A3");
    // At the end of the walk Next returns 0 and empties both outputs.
    EXPECT_EQ(reader.Next(ident, value), 0);
    EXPECT_EQ(ident + value, "");
    EXPECT_EQ(reader.FindBloc("C", value), 0);   // nested blocks are not top-level
    EXPECT_EQ(value, "");
    // Even after the walk has ended, the lookup finds the first A from the start of the text.
    ASSERT_EQ(reader.FindBloc("A", value), 1);
    EXPECT_EQ(value, "1");
}

TEST(VeStcAccessFileParaTest, EditsReplaceDeleteAndAppendBlocks)
{
    VeStcAccessFilePara reader;
    reader.SetByString("A {1}\nB {2}\nC {3}\n");
    // A replaced block is rewritten in place with a leading blank; an absent identifier is
    // appended at the end in the same form.
    reader.WriteBloc("B", "x");
    EXPECT_EQ(reader.ReadAll(), "A {1}\n B {x}\nC {3}\n");
    reader.WriteBloc("D", "4");
    EXPECT_EQ(reader.ReadAll(), "A {1}\n B {x}\nC {3}\n D {4}\n");
    reader.DeleteBloc("C");
    // Deleting C removes the block but keeps its line end, which leaves an empty line; deleting an
    // absent name changes nothing.
    EXPECT_EQ(reader.ReadAll(), "A {1}\n B {x}\n\n D {4}\n");
    reader.DeleteBloc("missing");
    // The block is appended even though A exists, and lookups still return the first A.
    reader.WriteBlocNoErase("A", "5");
    EXPECT_EQ(reader.ReadAll(), "A {1}\n B {x}\n\n D {4}\n A {5}\n");
    std::string value;
    ASSERT_EQ(reader.FindBloc("A", value), 1);
    EXPECT_EQ(value, "1");
}

TEST(VeStcAccessFileParaTest, EditsRemoveTheWholeIdentifierWhateverStandsBeforeTheBrace)
{
    // The identifier is separated from its brace by a newline, or by a tab and a blank.
    for (const std::string& gap : {std::string("\n"), std::string("\t ")}) {
        VeStcAccessFilePara deleted;
        deleted.SetByString("X {0}\nNAME" + gap + "{1}Y {2}\n");
        deleted.DeleteBloc("NAME");
        // The identifier and whatever separated it from its brace go with the block, so Y follows
        // X's line directly.
        EXPECT_EQ(deleted.ReadAll(), "X {0}\nY {2}\n");

        VeStcAccessFilePara written;
        written.SetByString("NAME" + gap + "{1}\n");
        written.WriteBloc("NAME", "v");
        // Rewriting replaces the odd gap with a single blank.
        EXPECT_EQ(written.ReadAll(), " NAME {v}\n");
    }
}

TEST(VeStcAccessFileParaTest, LoadsFromFilesAndFlushesBack)
{
    VeTestTempDir dir;
    const std::string first = dir.Write("first.par", "A {1}\n# note\nB {2}");
    const std::string second = dir.Write("second.par", "C {3}\n");

    VeStcAccessFilePara reader;
    reader.SetByFile(first);
    reader.AddByFile(second);   // no separator: B's closing brace runs on into C
    EXPECT_EQ(reader.ReadAll(), "A {1}\n# note\nB {2}C {3}\n");
    reader.WriteBloc("A", "one");
    // An empty path writes back to the first file loaded, including the text added from the second
    // file.
    reader.Flush("");
    EXPECT_EQ(VeTestReadFile(first), reader.ReadAll());

    const std::string copy = dir.File("copy.par");
    reader.Flush(copy);
    VeStcAccessFilePara again;
    again.SetByFile(copy);
    std::vector<std::string> keys;
    std::vector<std::string> values;
    again.ReadAllIdentsValues(keys, values);
    // The reloaded copy flattens in order despite "B {2}C {3}" having no separator, and the
    // comment line is skipped.
    EXPECT_EQ(keys, (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(values, (std::vector<std::string>{"one", "2", "3"}));
}

TEST(VeStcAccessFileParaTest, LoadFailuresLeaveTheirRecords)
{
    VeTestTempDir dir;
    const std::string missing = dir.File("missing.par");

    VeStcAccessFilePara unread;
    EXPECT_EQ(RecordsOfFailure([&] { unread.SetByFile(missing); }), Toolkit({205, 206, 3}));
    // A failed load leaves the reader bad.
    EXPECT_EQ(unread.IsBad(), 1);

    VeStcAccessFilePara loaded;
    loaded.SetByString("A {1}");
    // A second load into a loaded reader fails and keeps the first text, as the next check
    // confirms.
    EXPECT_EQ(RecordsOfFailure([&] { loaded.SetByString("B {2}"); }), Toolkit({2, 4}));
    EXPECT_EQ(RecordsOfFailure([&] { loaded.SetByFile(dir.Write("b.par", "B {2}")); }), Toolkit({2, 3}));
    EXPECT_EQ(loaded.ReadAll(), "A {1}");
    // A reader loaded from a string has no file for an empty path to name, so flushing fails.
    EXPECT_EQ(RecordsOfFailure([&] { loaded.Flush(""); }), Toolkit({8, 9}));
    EXPECT_EQ(RecordsOfFailure([&] { loaded.Flush(dir.File("nodir/out.par")); }), Toolkit({205, 207, 9}));

    VeTestStderrCapture capture;
    EXPECT_THROW(loaded.AddByFile(missing), VeStc_e_Error);
    const std::vector<VeTestRecord> records = VeTestParseRecords(capture.Stop());
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[2].number, 17);
    // The third record, numbered 17, carries the missing path in its text.
    EXPECT_NE(records[2].textAndDetail.find(missing), std::string::npos);
}

TEST(VeStcAccessFileParaTest, ExampleParameterFileFlattensWhole)
{
    VeStcAccessFilePara reader;
    reader.SetByFile(std::string(VE_TEST_SOURCE_DIR) + "/example/oceansites_parameters.par");
    std::vector<std::string> keys;
    std::vector<std::string> values;
    reader.ReadAllIdentsValues(keys, values);
    ASSERT_EQ(keys.size(), values.size());
    const auto at = [&](const std::string& key) {
        for (std::size_t i = 0; i < keys.size(); ++i)
            if (keys.at(i) == key) return values.at(i);
        // Absent keys give a marker, so the failing comparison shows which key was missing.
        return std::string("<missing>");
    };
    EXPECT_EQ(at("platform_code"), "DYFAMED");
    EXPECT_EQ(at("temp.units"), "degree_Celsius");
    EXPECT_EQ(at("ewct.units"), "cm s-1");
    // No key may keep blanks, line ends or braces from the file's layout.
    for (const std::string& key : keys) EXPECT_EQ(key.find_first_of(" \n{}"), std::string::npos) << key;
}

// Callers pass empty lists; entries already there are flattened before the text.
TEST(VeStcAccessFileParaTest, EntriesAlreadyInTheListsAreFlattenedFirst)
{
    VeStcAccessFilePara reader;
    reader.SetByString("b {3}");
    std::vector<std::string> keys = {"x", "y"};
    std::vector<std::string> values = {"1", "a {2}"};
    // "1" stays as it is, while y's braced value is walked like a parent and becomes y.a; the
    // text's own blocks follow after.
    reader.ReadAllIdentsValues(keys, values);
    EXPECT_EQ(keys, (std::vector<std::string>{"x", "y.a", "b"}));
    EXPECT_EQ(values, (std::vector<std::string>{"1", "2", "3"}));
}

// Each parent is walked in place in the whole text, its nested values' ends
// remembered from the scans of their parents: the outcome is the plain
// flattening's, also where a nested walk takes a quoted brace for a block,
// where a comment hides a brace, and for every way of failing.
TEST(VeStcAccessFileParaTest, FlatteningInPlaceGivesWhatFreshReadersGive)
{
    // The fixed seed makes the 3000 texts the same on every run.
    std::mt19937 random(4102);
    for (int n = 0; n < 3000; ++n) {
        const std::string text = RandomBlocks(random);
        Outcome expected = OutcomeOf([&] { return FlattenWithFreshReaders(text); });
        // The trace is added only when the reference failed; successful outcomes carry no records.
        if (!expected.records.empty()) expected.records.emplace_back(4, 10);
        // The first mismatch stops the test and prints the text that caused it.
        ASSERT_EQ(OutcomeOf([&] { return Flatten(text); }), expected) << text;
    }
}

// Far deeper than a scan that recursed once per level could go.
TEST(VeStcAccessFileParaTest, DeepNestingFlattensWithoutRecursion)
{
    const int depth = 100000;
    std::string open;
    std::string key;
    for (int i = 0; i < depth; ++i) {
        // This builds "n{" 100000 times and a key of 100000 parts joined by dots.
        open += "n{";
        key += i == 0 ? "n" : ".n";
    }
    const std::string closed = open + "leaf" + std::string(depth, '}');
    // The shallow top-level blocks come first, and the deep key comes last.
    EXPECT_EQ(Flatten("a {1}\n" + closed + "\nb {2}"), (Pairs{{"a", "1"}, {"b", "2"}, {key, "leaf"}}));

    std::vector<std::string> keys;
    std::vector<std::string> values;
    VeStcAccessFilePara unclosed;
    // Dropping a single closer gives the same record sequence as the shallow "A {1}" case, with no
    // stack exhaustion along the way.
    unclosed.SetByString(closed.substr(0, closed.size() - 1));
    EXPECT_EQ(RecordsOfFailure([&] { unclosed.ReadAllIdentsValues(keys, values); }), Toolkit({13, 14, 11, 10}));
}
