// Editing a value in place: the rest of the line, and every other line, byte for byte.

#include <gtest/gtest.h>

#include "deck_text.h"

namespace discon::deck {
namespace {

// Checks the two halves of editing a deck's text: replaceValue on one line, and splitDeckText with
// joinDeckText around it, which must restore line endings exactly.
TEST(DeckText, AValueIsReplacedAndTheKeyKeepsItsColumn)
{
    struct Case {
        const char* line;
        const char* value;
        const char* expected;
    };
    // In the first case DT stays at column 14, as the shorter value gets a fourth space after it.
    // "11.86978" is too long for the room before RotSpeed, so the key moves and one space is kept.
    const Case cases[] = {
        {"    0.00625   DT              - (s)", "0.0125", "    0.0125    DT              - (s)"},
        {"\"default\"     DLL_DT       - (s)", "0.0125", "0.0125        DLL_DT       - (s)"},
        {"\"libdiscon.so\"   DLL_FileName    - library", "\"/opt/discon/lib/libdiscon.so\"",
         "\"/opt/discon/lib/libdiscon.so\" DLL_FileName    - library"},
        {"          1   Ptch_Cntrl", "0", "          0   Ptch_Cntrl"},
        {"\t1\tPtch_Cntrl", "0", "\t0\tPtch_Cntrl"},
        {"1,Ptch_Cntrl", "0", "0,Ptch_Cntrl"},
        {"12.1   RotSpeed", "11.86978", "11.86978 RotSpeed"},
        {"12.1 RotSpeed", "11.86978", "11.86978 RotSpeed"},
        {"'a b' Name", "\"c\"", "\"c\"   Name"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(replaceValue(c.line, c.value), c.expected) << c.line;
    }
}

TEST(DeckText, SplittingAndJoiningGivesTheBytesBack)
{
    // Covers mixed endings, empty text and a last line without a newline.
    for (const char* text : {"a\nb\n", "a\r\nb\r\n", "a\nb", "", "\n\n", "x\r\ny\nz"}) {
        const DeckText split = splitDeckText(text);
        EXPECT_EQ(joinDeckText(split), text);
    }
    DeckText crlf = splitDeckText("1 A\r\n2 B\r\n");
    crlf.lines[1] = replaceValue(crlf.lines[1], "3");
    EXPECT_EQ(joinDeckText(crlf), "1 A\r\n3 B\r\n");
}

}  // namespace
}  // namespace discon::deck
