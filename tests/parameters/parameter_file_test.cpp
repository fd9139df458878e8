#include <gtest/gtest.h>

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

// Line kinds, the split at "=", the key and the three value forms; output is what follows the "Reading" line.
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
        store_.clear();
        const std::string output = read(c.content);
        EXPECT_EQ(result_, c.result) << c.content;
        EXPECT_EQ(store_, c.store) << c.content;
        EXPECT_EQ(output, readingLine() + c.output) << c.content;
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
}

// Stream output and formatted printing reach standard output in the order issued.
TEST_F(ParameterFileTest, MessagesInOrder)
{
    const std::string output = read("A = [1\nB = 2\nC = 3 = 4\nD = 5\n");
    EXPECT_EQ(output, readingLine() + "Badly formatted parameter line found:\n-->A = [1<--\n"
                                      "Badly formatted parameter line found:\n  C = 3 = 4\n");
    EXPECT_EQ(store_, (ParameterStore{{"B", {"2"}}}));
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
