// Tests of the markup scanner: the result for every character and the state it keeps.
#include "output/markup_scanner.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "support/engine_records.h"

namespace {

// The results of CompletesUnit over text, as a string of '0' and '1'.
std::string Classify(Records& app, const std::string& text) {
    // Starts from whatever state the scanner holds and leaves it changed, so a second call carries
    // on inside an unclosed tag or entity unless ResetScanner comes between.
    std::string results;
    // The unsigned type keeps bytes such as 0x80 and 0xff from turning negative where char is
    // signed.
    for (unsigned char c : text)
        results += char('0' + CompletesUnit(app.scanner, app.output.ignoreSpaces, c));
    return results;
}

TEST(MarkupScannerTest, ResultForEveryCharacter) {
    struct Case {
        std::string text;
        // When set, NUL, tab, line feed, carriage return and space give 0, while 0x0b and 0x0c
        // still give 1. Inside an entity a space gives 0 either way.
        int ignoreSpaces;
        const char* results;
    };
    // An entity still open at its sixteenth character completes there: in "&abcdefghijklmnox" the
    // ampersand and a to n give fifteen zeros, o gives 1, and x is an ordinary unit. With "<zz>"
    // in between, the tag is not counted, so y comes sixteenth and the last semicolon is a unit of
    // its own.
    const Case cases[] = {
        {"a<b>c", 0, "10001"},
        {"a<b>c", 1, "10001"},
        {"&amp;", 0, "00001"},
        {"&lt;&gt;", 0, "00010001"},
        {"&abcdefghijklmnox", 0, "000000000000000" "11"},
        {"&abcdefghijklmn;", 0, "0000000000000001"},
        {"&abcdefghijklmn;x", 0, "00000000000000011"},
        {"&abcdefghijklmn<zz>y;", 0, "000000000000000" "0000" "11"},
        {"&a<b>c;", 0, "0000001"},
        {"<a<b>c", 0, "000001"},
        {">", 0, "1"},
        {">", 1, "1"},
        {"a b", 1, "101"},
        {"a b", 0, "111"},
        {"&a b;", 1, "00001"},
        {"&a b;", 0, "00001"},
        {std::string("\0\t\n\r ", 5), 1, "00000"},
        {std::string("\0\t\n\r ", 5), 0, "11111"},
        {"\x07\x1b\x0b\x0c\x80\xff", 1, "111111"},
        {"< \t>", 0, "0000"},
        {"&;", 0, "01"},
        {"&&;", 0, "001"},
        {";", 1, "1"},
    };
    for (const Case& c : cases) {
        auto app = std::make_unique<Records>();
        app->output.ignoreSpaces = c.ignoreSpaces;
        ResetScanner(app->scanner);
        EXPECT_EQ(Classify(*app, c.text), c.results)
            << testing::PrintToString(c.text) << " ignoreSpaces " << c.ignoreSpaces;
    }
}

TEST(MarkupScannerTest, EntityStateAndLength) {
    auto app = std::make_unique<Records>();
    ResetScanner(app->scanner);
    Classify(*app, "&a<b>c");
    EXPECT_EQ(app->scanner.entityState, InEntity);
    EXPECT_EQ(app->scanner.entityLength, 3);  // the tag's characters do not count
    EXPECT_EQ(CompletesUnit(app->scanner, app->output.ignoreSpaces, ';'), 1);
    EXPECT_EQ(app->scanner.entityState, EntityEnded);
    // EntityEnded lasts until the next character, which brings back NoEntity. "&nbsp" can
    // therefore start without a reset, and its length of 5 includes the ampersand.
    EXPECT_EQ(CompletesUnit(app->scanner, app->output.ignoreSpaces, 'x'), 1);
    EXPECT_EQ(app->scanner.entityState, NoEntity);

    Classify(*app, "&nbsp");
    EXPECT_EQ(app->scanner.entityState, InEntity);
    EXPECT_EQ(app->scanner.entityLength, 5);
}

TEST(MarkupScannerTest, AmpersandEmptiesTheEntityBuffer) {
    auto app = std::make_unique<Records>();
    std::snprintf(app->scanner.entityBuffer, sizeof app->scanner.entityBuffer, "left over");
    app->scanner.entityBufferLength = 9;
    ResetScanner(app->scanner);
    EXPECT_EQ(CompletesUnit(app->scanner, app->output.ignoreSpaces, '&'), 0);
    EXPECT_EQ(app->scanner.entityBuffer[0], '\0');
    EXPECT_EQ(app->scanner.entityBufferLength, 0);
}

TEST(MarkupScannerTest, ResetLeavesATagAndAnEntity) {
    struct Case {
        const char* before;
        const char* after;
        const char* results;
    };
    // Without the second reset, "b>" would still be in the tag and give 00, and "b;" would end the
    // entity and give 01. "&a<tag" leaves both open at once.
    const Case cases[] = {
        {"<unclosed", "b>", "11"},
        {"&open", "b;", "11"},
        {"&a<tag", "b>", "11"},
    };
    for (const Case& c : cases) {
        auto app = std::make_unique<Records>();
        ResetScanner(app->scanner);
        Classify(*app, c.before);
        ResetScanner(app->scanner);
        EXPECT_EQ(app->scanner.inTag, 0);
        EXPECT_EQ(app->scanner.entityState, NoEntity);
        EXPECT_EQ(Classify(*app, c.after), c.results) << c.before;
    }
}

}  // namespace
