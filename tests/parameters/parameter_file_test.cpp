#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "parameters/parameter_file.h"
#include "parameters/parameter_file_fixture.h"

namespace {

using discon::ParameterStore;
using discon::tokenize;
using discon_test::ParameterFileTest;
using List = std::vector<std::string>;

TEST(Tokenize, MaximalRunsOfNonDelimiters)
{
    struct Case {
        const char* text;
        const char* delimiters;
        List tokens;
    };
    const Case cases[] = {
        {"a==b", "=", {"a", "b"}},   {"=a=b=", "=", {"a", "b"}},       {"", "=", {}},           {";;;", ";", {}},
        {" x  y ", " ", {"x", "y"}}, {"a b;c", " ;", {"a", "b", "c"}}, {"a\tb", " ", {"a\tb"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tokenize(c.text, c.delimiters), c.tokens) << '"' << c.text << '"';
    }
}

// Line kinds, the split at "=", the key and the three value forms, from a file and from memory; output is what
// follows the "Reading" line.
TEST_F(ParameterFileTest, LineKindsAndValueForms)
{
    struct Case {
        const char* content;
        int result;
        ParameterStore store;
        std::string output;
    };
    const Case cases[] = {
        {"", 0, {}, ""},
        {"* comment = with = signs\n\nA = 1\n", 0, {{"A", {"1"}}}, ""},
        {" * x = 1\n", 0, {{"*x", {"1"}}}, ""},
        {"   \n", 1, {}, "Badly formatted parameter line found:\n     \n"},
        {"A =\n", 1, {}, "Badly formatted parameter line found:\n  A =\n"},
        {"=A 1\n", 1, {}, "Badly formatted parameter line found:\n  =A 1\n"},
        {"A = \n", 0, {{"A", {}}}, ""},
        {"a==b\n", 0, {{"a", {"b"}}}, ""},
        {"a = b = c\n", 1, {}, "Badly formatted parameter line found:\n  a = b = c\n"},
        {"a = 'x=y'\n", 1, {}, "Badly formatted parameter line found:\n  a = 'x=y'\n"},
        {" Para meter.\tX . y = 1\n", 0, {{"Parameter.X.y", {"1"}}}, ""},
        {"A = 1 2\n", 0, {{"A", {"1", "2"}}}, ""},
        {"A =\t5  6\n", 0, {{"A", {"\t5", "6"}}}, ""},
        {"A = x'two words'y\n", 0, {{"A", {"two words"}}}, ""},
        {"A = 'a [b; c]'\n", 0, {{"A", {"a [b; c]"}}}, ""},
        {"A = it's\n", 0, {{"A", {"s"}}}, ""},
        {"A = ''\n", 0, {{"A", {""}}}, ""},
        {"A = x[1 2]y\n", 0, {{"A", {"1", "2"}}}, ""},
        {"A = 1\nA = 2\n", 0, {{"A", {"2"}}}, ""},
        {"A = 1\nA =  \n", 0, {{"A", {}}}, ""},
        {"A = 1\nA = [2 3\nB = 4\n",
         0,
         {{"A", {"1"}}, {"B", {"4"}}},
         "Badly formatted parameter line found:\n-->A = [2 3<--\n"},
        {"A = 1\nbad line\nB = 2\n", 1, {{"A", {"1"}}}, "Badly formatted parameter line found:\n  bad line\n"},
        {"A = 1\nB = 2", 0, {{"A", {"1"}}, {"B", {"2"}}}, ""},
        {"= 1\n", 1, {}, "Badly formatted parameter line found:\n  = 1\n"},
    };
    for (const Case& c : cases) {
        for (const bool fromMemory : {false, true}) {
            store_.clear();
            const std::string output = fromMemory ? readText(c.content) : read(c.content);
            const char* from = fromMemory ? "from memory: " : "from a file: ";
            EXPECT_EQ(result_, c.result) << from << c.content;
            EXPECT_EQ(store_, c.store) << from << c.content;
            EXPECT_EQ(output, readingLine() + c.output) << from << c.content;
        }
    }
}

// Bytes, not C strings: a NUL is an ordinary character of a line. A message shows its line up to the first NUL, as
// formatted printing shows a C string.
TEST_F(ParameterFileTest, NulBytesAreOrdinaryCharacters)
{
    using namespace std::string_literals;
    const std::string content = "* \0 = comment\nK\0ey = 1\0 2\nQ = '\0'\nB = [\0 x\nbad\0 = = line\nC = 3\n"s;
    const std::string output = readingLine() + "Badly formatted parameter line found:\n-->B = [<--\n" +
                               "Badly formatted parameter line found:\n  bad\n";
    const ParameterStore stored{{"K\0ey"s, {"1\0"s, "2"}}, {"Q", {"\0"s}}};
    for (const bool fromMemory : {false, true}) {
        store_.clear();
        EXPECT_EQ(fromMemory ? readText(content) : read(content), output);
        EXPECT_EQ(store_, stored);
        EXPECT_EQ(report_.stopLineNumber, 5U);
        EXPECT_EQ(report_.stopLine, "bad\0 = = line"s);
    }
}

// The rows of a bracketed list are stored column by column; element 0 never moves.
TEST_F(ParameterFileTest, BracketedListRearrangement)
{
    struct Case {
        const char* valuePart;
        List stored;
    };
    const Case cases[] = {
        {" [1 2 3]", {"1", "2", "3"}},
        {" [1; 2; 3]", {"1", "2", "3"}},
        {" [1 2; 3 4]", {"1", "3", "2", "4"}},
        {" [1 2 3; 4 5 6]", {"1", "3", "5", "2", "4", "6"}},
        {" [1 2; 3 4; 5 6]", {"1", "4", "2", "5", "3", "6"}},
        {" [1 2 3; 4 5]", {"1", "3", "2", "4", "5"}},
        {" [1 2;; 3 4;]", {"1", "3", "2", "4"}},
        {" [1 2; ]", {"1", "2"}},
        {" []", {}},
        {" [1; 2; 3; 4 5]", {"1", "2", "3", "4", "5"}},
        {" ]x[1 2; 3 4", {"1", "3", "2", "4"}},
    };
    for (const Case& c : cases) {
        store_.clear();
        read(std::string("K =") + c.valuePart);
        EXPECT_EQ(result_, 0) << c.valuePart;
        EXPECT_EQ(store_, (ParameterStore{{"K", c.stored}})) << c.valuePart;
    }
}

// A CR right before an LF belongs to the line end; any other CR is an ordinary character.
TEST_F(ParameterFileTest, CrLfReadsLikeLf)
{
    const std::string lines[] = {"* comment", "", "A = 1 2", "B = [1 2; 3 4]", "C = 'q'", "D = x\ry"};
    std::string lf;
    std::string crlf;
    for (const std::string& line : lines) {
        lf += line + "\n";
        crlf += line + "\r\n";
    }
    read(lf);
    const ParameterStore fromLf = store_;
    store_.clear();
    read(crlf);
    EXPECT_EQ(store_, fromLf);
    EXPECT_EQ(store_.at("D"), List{"x\ry"});

    store_.clear();
    read("A = 1\r\n\r\nB = 2\r");
    EXPECT_EQ(store_, (ParameterStore{{"A", {"1"}}, {"B", {"2\r"}}}));

    store_.clear();
    EXPECT_EQ(read("A = 1\r\nbad\r\n"), readingLine() + "Badly formatted parameter line found:\n  bad\n");
    EXPECT_EQ(report_.stopLine, "bad");
}

TEST_F(ParameterFileTest, StopIsReportedWithItsLine)
{
    read("* head\n\nA = 1\n  x y  \nB = 2\n");
    EXPECT_EQ(result_, 1);
    EXPECT_TRUE(report_.opened);
    EXPECT_TRUE(report_.stopped);
    EXPECT_EQ(report_.stopLineNumber, 4U);
    EXPECT_EQ(report_.stopLine, "  x y  ");
    EXPECT_EQ(store_, (ParameterStore{{"A", {"1"}}}));

    read("A = 2\n");
    EXPECT_EQ(result_, 0);
    EXPECT_TRUE(report_.opened);
    EXPECT_FALSE(report_.stopped);

    // A last line without a line end stops the reading like any other; a CR at its end is its own.
    read("A = 1\n\nbad\r");
    EXPECT_EQ(result_, 1);
    EXPECT_EQ(report_.stopLineNumber, 3U);
    EXPECT_EQ(report_.stopLine, "bad\r");
}

// A file is read in pieces: line ends, lines and a bad line that straddle two pieces read exactly as the same bytes
// from memory. The tail is moved byte by byte across the first piece's end.
TEST_F(ParameterFileTest, FileReadsLikeTheSameBytesFromMemory)
{
    const std::string tail = "\r\nA = [1 2; 3 4]\r\n\r\nB = x\ry\r\nbad line\r\nC = 5\r\n";
    const std::size_t piece = std::size_t{1} << 16;
    for (std::size_t length = piece - tail.size() - 2; length <= piece; ++length) {
        const std::string content = "*" + std::string(length, 'p') + tail;
        store_.clear();
        const std::string fromFile = read(content);
        const ParameterStore fileStore = store_;
        const discon::ReadReport fileReport = report_;
        store_.clear();
        EXPECT_EQ(readText(content), fromFile) << length;
        EXPECT_EQ(store_, fileStore) << length;
        EXPECT_EQ(store_, (ParameterStore{{"A", {"1", "3", "2", "4"}}, {"B", {"x\ry"}}})) << length;
        EXPECT_EQ(report_.stopLineNumber, fileReport.stopLineNumber) << length;
        EXPECT_EQ(report_.stopLine, "bad line") << length;
        EXPECT_EQ(fileReport.stopLine, "bad line") << length;
    }
}

TEST_F(ParameterFileTest, MissingOrNullPathLeavesTheStore)
{
    store_ = {{"Kept", {"1"}}};
    const std::string missing = (std::filesystem::temp_directory_path() / "discon-no-such-dir/none.in").string();
    EXPECT_EQ(readCaptured(missing.c_str()),
              "Reading parameter file:" + missing + "\nPreferences file not found: " + missing + "\n");
    EXPECT_EQ(result_, 0);
    EXPECT_FALSE(report_.opened);

    EXPECT_EQ(readCaptured(nullptr), "Reading parameter file:\nPreferences file not found: \n");
    EXPECT_EQ(result_, 0);
    EXPECT_FALSE(report_.opened);
    EXPECT_EQ(store_, (ParameterStore{{"Kept", {"1"}}}));

    // A directory opens but reads as a file without lines.
    const std::string directory = std::filesystem::temp_directory_path().string();
    EXPECT_EQ(readCaptured(directory.c_str()), "Reading parameter file:" + directory + "\n");
    EXPECT_EQ(result_, 0);
    EXPECT_TRUE(report_.opened);
    EXPECT_FALSE(report_.stopped);
    EXPECT_EQ(store_, (ParameterStore{{"Kept", {"1"}}}));
}

// The file in memory is read for its own path only; every other path is still a file.
TEST_F(ParameterFileTest, InMemoryFileStandsInForItsPathOnly)
{
    write("A = file\n");
    const discon::InMemoryParameterFile inMemory{"in-memory.in", "A = memory\nbad\nB = 2\n"};
    discon::inMemoryParameterFile = &inMemory;
    EXPECT_EQ(readCaptured("in-memory.in"),
              "Reading parameter file:in-memory.in\nBadly formatted parameter line found:\n  bad\n");
    EXPECT_EQ(result_, 1);
    EXPECT_EQ(report_.stopLineNumber, 2U);
    EXPECT_EQ(store_, (ParameterStore{{"A", {"memory"}}}));
    EXPECT_EQ(readCaptured(path_.c_str()), readingLine());
    EXPECT_EQ(store_, (ParameterStore{{"A", {"file"}}}));
    discon::inMemoryParameterFile = nullptr;

    EXPECT_EQ(readCaptured("in-memory.in"),
              "Reading parameter file:in-memory.in\nPreferences file not found: in-memory.in\n");
}

// Stream output and formatted printing reach standard output in the order issued.
TEST_F(ParameterFileTest, MessagesInOrder)
{
    const std::string output = read("A = [1\nB = 2\nC = 3 = 4\nD = 5\n");
    EXPECT_EQ(output, readingLine() + "Badly formatted parameter line found:\n-->A = [1<--\n"
                                      "Badly formatted parameter line found:\n  C = 3 = 4\n");
    EXPECT_EQ(store_, (ParameterStore{{"B", {"2"}}}));

    // And in the order issued with what the stream output around them writes.
    ::testing::internal::CaptureStdout();
    std::cout << "before\n";
    discon::readParameterFile(path_.c_str(), store_, nullptr);
    std::printf("between\n");
    discon::readParameterText("X\n", "text", store_, nullptr);
    std::cout << "after\n";
    std::fflush(stdout);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "before\n" + output +
                  "between\nReading parameter file:text\nBadly formatted parameter line found:\n  X\n" + "after\n");
}

// A line is printed as an argument, never as a format.
TEST_F(ParameterFileTest, PercentSignsPrintVerbatim)
{
    EXPECT_EQ(read("%s%n%d\n"), readingLine() + "Badly formatted parameter line found:\n  %s%n%d\n");
    EXPECT_EQ(read("%s = [%n\n"), readingLine() + "Badly formatted parameter line found:\n-->%s = [%n<--\n");
}

TEST_F(ParameterFileTest, SecondReadingKeepsKeysItDoesNotMention)
{
    read("A = 1\nB = 2\n");
    read("B = 3\nC = 4");
    EXPECT_EQ(store_, (ParameterStore{{"A", {"1"}}, {"B", {"3"}}, {"C", {"4"}}}));
}

TEST_F(ParameterFileTest, LongLinesAreReadWhole)
{
    const std::string word(200000, '7');
    read("A = " + word + " 8\n" + "B = '" + word + "'");
    EXPECT_EQ(store_.at("A"), (List{word, "8"}));
    EXPECT_EQ(store_.at("B"), List{word});
}

}  // namespace
