/*
 * Tests TStrings, a list of text lines. SetText splits a block at CR LF, at LF or at a lone CR;
 * Text joins the lines back with CR LF after each one, and Joined puts LF between them. Values and
 * IndexOfName read lines as name=value pairs. OnChanging can refuse a change before it happens and
 * OnChange reports one that did. Index checks refuse positions outside the list.
 */
#include <gtest/gtest.h>

#include "korva/data/error.h"
#include "korva/data/strings.h"

namespace korva::data {
namespace {

struct SplitCase {
    const char* text;
    std::vector<std::string> lines;
};

TEST(TStringsTest, SetTextSplitsAtEveryKindOfLineBreak) {
    // A trailing break adds no empty line, two breaks in a row keep one empty line, and a lone LF
    // splits even inside what looks like one value.
    const SplitCase cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\nb", {"a", "b"}},
        {"a\rb\r", {"a", "b"}},
        {"a\r\n\r\nb", {"a", "", "b"}},
        {"SERVER NAME=X\r\nLANGUAGE=li\nne", {"SERVER NAME=X", "LANGUAGE=li", "ne"}},
    };
    for (const auto& c : cases) {
        TStrings strings;
        strings.SetText(c.text);
        EXPECT_EQ(strings.Lines(), c.lines) << "text: " << c.text;
    }
}

TEST(TStringsTest, TextEndsEveryLineWithCrLfAndRoundTrips) {
    TStrings strings;
    EXPECT_EQ(strings.Text(), "");
    strings.Add("SERVER NAME=X");
    strings.Add("LANGUAGE=2");
    EXPECT_EQ(strings.Text(), "SERVER NAME=X\r\nLANGUAGE=2\r\n");
    // Joined uses a lone LF and no trailing break, unlike Text.
    EXPECT_EQ(strings.Joined(), "SERVER NAME=X\nLANGUAGE=2");

    TStrings copy;
    // Text fed back to SetText gives the same lines.
    copy.SetText(strings.Text());
    EXPECT_EQ(copy.Lines(), strings.Lines());
}

TEST(TStringsTest, ALineAddedWithABreakBecomesTwoLinesThroughText) {
    TStrings handover;
    // A line may hold a break while it is in the list; it splits only on the way through Text and
    // SetText, so NOTE keeps just "first".
    handover.Add("NOTE=first\r\nsecond");
    TStrings params;
    params.SetText(handover.Text());
    EXPECT_EQ(params.Count(), 2);
    EXPECT_EQ(params.Values("NOTE"), "first");
    EXPECT_EQ(params[1], "second");
}

TEST(TStringsTest, ValuesAreFoundByNameInAnyCaseAndTheFirstLineCounts) {
    TStrings params;
    // Lookup ignores case and the first match wins, so language=3 comes before LANGUAGE=2. A line
    // without = has no name. Only the first = separates, so A has the value B=C. SERVER does not
    // match SERVER NAME, because names are compared whole.
    params.SetText("SERVER NAME=plant.db\nlanguage=3\nLANGUAGE=2\nEMPTY=\nNO EQUALS\nA=B=C\n");
    struct Case {
        const char* name;
        const char* value;
        int index;
    } cases[] = {
        {"SERVER NAME", "plant.db", 0},
        {"server name", "plant.db", 0},
        {"Language", "3", 1},
        {"EMPTY", "", 3},
        {"NO EQUALS", "", -1},
        {"A", "B=C", 5},
        {"MISSING", "", -1},
        {"SERVER", "", -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(params.Values(c.name), c.value) << c.name;
        EXPECT_EQ(params.IndexOfName(c.name), c.index) << c.name;
    }
    EXPECT_EQ(params.Names(0), "SERVER NAME");
    // A line without = gives an empty name.
    EXPECT_EQ(params.Names(4), "");
}

TEST(TStringsTest, ChangingHookCanRefuseAndLeavesTheLinesAlone) {
    TStrings strings;
    strings.Add("A=1");
    int changes = 0;
    // OnChanging runs before each change and its throw stops it, so the lines stay as they were
    // and OnChange does not fire.
    strings.OnChanging = [] { throw ClientError("refused"); };
    strings.OnChange = [&] { ++changes; };
    EXPECT_THROW(strings.SetText("B=2"), ClientError);
    EXPECT_THROW(strings.Add("B=2"), ClientError);
    EXPECT_THROW(strings.Clear(), ClientError);
    EXPECT_EQ(strings.Lines(), std::vector<std::string>{"A=1"});
    EXPECT_EQ(changes, 0);

    strings.OnChanging = nullptr;
    // With the hook removed, Clear goes ahead and OnChange fires once.
    strings.Clear();
    EXPECT_EQ(changes, 1);
}

TEST(TStringsTest, IndexOutsideTheListIsRefused) {
    TStrings strings;
    strings.Add("x");
    EXPECT_THROW(strings.Strings(1), ClientError);
    EXPECT_THROW(strings.Strings(-1), ClientError);
    EXPECT_THROW(strings.Delete(1), ClientError);
    // Insert accepts an index equal to Count and appends y, although Strings and Delete refuse 1.
    strings.Insert(1, "y");
    EXPECT_EQ(strings.Joined(), "x\ny");
}

}  // namespace
}  // namespace korva::data
