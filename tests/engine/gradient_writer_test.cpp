// Tests of the gradient writer: the fragment's exact form, both colour rules, UTF-8
// characters, pieces against the whole text, and the round trip back to the text.
#include "output/gradient_writer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "support/engine_records.h"
#include "gradient_reference.h"
#include "writer_runs.h"
#include "output/markup_scanner.h"
#include "palette/palette.h"

namespace {

using writer_runs::Pieces;
using writer_runs::Whole;

// Unequal channels at every position, so a swapped channel or an off-by-one position shows.
Rgb PositionColour(int p) {
    // The mask wraps green before the cast: p = 100 gives red 100, green 301 & 0xff = 45 and blue
    // 155. Red equals the position itself, so a failing fragment shows which position was used.
    return Rgb{std::uint8_t(p), std::uint8_t((3 * p + 1) & 0xff), std::uint8_t(255 - p)};
}

// Cases take fresh records, so options, range ends and palette edits cannot leak from one to the
// next. Tests that leave the selection alone rely on a starting range that begins at position 0.
std::unique_ptr<Records> MakeApp() {
    auto app = std::make_unique<Records>();
    FillRollTable(app->display);
    // The palette is filled by display position, after any roll, so a test that sets a roll can
    // still name the expected colour directly by position.
    for (int p = 0; p < 256; ++p) app->display.displayPalette[p] = PositionColour(p);
    return app;
}

// Builds the expected element by hand, independently of the writer. The separator is the one
// character that humanReadable changes, from a space to a newline.
std::string Element(Rgb c, const std::string& unit, char separator = ' ') {
    // The opening tag takes 22 characters and the terminating NUL, so 40 bytes hold it with room
    // to spare. The unit is appended outside this buffer and may have any length.
    char open[40];
    std::snprintf(open, sizeof open, "<font%ccolor=\"#%02x%02x%02x\">", separator, c.red, c.green,
                  c.blue);
    return open + unit + "</font>";
}

TEST(GradientWriterTest, OneElementHasTheDocumentedForm) {
    auto app = MakeApp();
    app->display.displayPalette[0] = Rgb{255, 128, 0};
    app->output.smooth = 0;
    EXPECT_EQ(Whole(*app, "A"), "<font color=\"#ff8000\">A</font>");
    // The second run uses the same records and expects position 0 again, so a run must start its
    // unit numbering afresh.
    app->output.humanReadable = 1;
    EXPECT_EQ(Whole(*app, "A"), "<font\ncolor=\"#ff8000\">A</font>");
}

TEST(GradientWriterTest, TagsEntitiesAndWhitespace) {
    struct Case {
        const char* text;
        int ignoreSpaces;
        long long count;
        std::vector<std::string> pieces;  // plain text, or "=unit" for an element
    };
    // The rows fix the scanning rules. An entity ends at ";" or after fifteen characters past "&",
    // and a tag inside it neither ends it nor becomes a unit of its own. A second "<" inside a tag
    // does not nest, while ">" outside a tag is an ordinary visible character. A tag or entity
    // still open at the end goes out plain and is not counted. With ignoreSpaces set, blanks go
    // out plain too.
    const Case cases[] = {
        {"<b>Hi</b>", 0, 2, {"<b>", "=H", "=i", "</b>"}},
        {"&amp;", 0, 1, {"=&amp;"}},
        {"a b", 1, 2, {"=a", " ", "=b"}},
        {"a b", 0, 3, {"=a", "= ", "=b"}},
        {"ab<c", 0, 2, {"=a", "=b", "<c"}},
        {"&abcdefghijklmnop", 0, 2, {"=&abcdefghijklmno", "=p"}},
        {"x&nbsp", 0, 1, {"=x", "&nbsp"}},
        {"&a<b>c;", 0, 1, {"=&a<b>c;"}},
        {"a\tb\r\n", 1, 2, {"=a", "\t", "=b", "\r\n"}},
        {"<a<b>c", 0, 1, {"<a<b>", "=c"}},
        {"x>y", 1, 3, {"=x", "=>", "=y"}},
    };
    for (const Case& c : cases) {
        auto app = MakeApp();
        app->output.smooth = 0;
        app->output.ignoreSpaces = c.ignoreSpaces;
        std::string expected;
        int position = 0;
        for (const std::string& piece : c.pieces) {
            if (!piece.empty() && piece[0] == '=') {
                // Only coloured units use up a position: in "<b>Hi</b>" the tag is skipped, so H
                // gets position 0 and i gets position 1.
                expected += Element(PositionColour(position++), piece.substr(1));
            } else {
                expected += piece;
            }
        }
        long long count = 0;
        EXPECT_EQ(Whole(*app, c.text, &count), expected) << c.text;
        EXPECT_EQ(count, c.count) << c.text;
    }
}

TEST(GradientWriterTest, TextsWithoutVisibleUnitsCountZero) {
    const struct {
        const char* text;
        int ignoreSpaces;
    } cases[] = {{"", 0}, {"<br>", 0}, {"<b><i>", 1}, {"  \t\n", 1}, {"&nbsp", 0}, {"<p>&x", 0}};
    for (const auto& c : cases) {
        auto app = MakeApp();
        app->output.ignoreSpaces = c.ignoreSpaces;
        // Calls the counter directly, without writing a fragment. A count of zero is a case of its
        // own, because the smooth step divides by the number of units less one.
        EXPECT_EQ(CountVisibleUnits(app->output, app->scanner, c.text, std::string(c.text).size()),
                  0)
            << c.text;
    }
}

TEST(GradientWriterTest, SteppedUnitsCycleThroughTheRange) {
    auto app = MakeApp();
    app->output.smooth = 0;
    app->selection.primary = 12;  // the order of the two ends does not matter
    app->selection.secondary = 10;
    std::string expected;
    // The range 10..12 holds three positions, so unit k takes 10 + k % 3. The seventh unit, k = 6,
    // is back at 10, which shows that the upper end is included and the wrap returns to the lower
    // end.
    for (int p : {10, 11, 12, 10, 11, 12, 10}) expected += Element(PositionColour(p), "x");
    EXPECT_EQ(Whole(*app, "xxxxxxx"), expected);
}

TEST(GradientWriterTest, SteppedRangeFollowsTheRoll) {
    // With roll 15, entries 10 and 20 stand at positions 251 and 5: the range is 5..251.
    auto app = MakeApp();
    app->output.smooth = 0;
    app->display.roll = 15;
    app->selection.primary = 10;
    app->selection.secondary = 20;
    // An entry's position is its index less the roll, modulo 256: 10 - 15 wraps to 251 and 20 - 15
    // is 5. The ends are put in order after this step, so colouring starts at 5 although it
    // belongs to the secondary entry.
    EXPECT_EQ(Whole(*app, "ab"), Element(PositionColour(5), "a") + Element(PositionColour(6), "b"));
}

TEST(GradientWriterTest, SmoothBlendsBetweenNeighbouringPositions) {
    struct Case {
        int low, high;
        std::vector<std::pair<int, Rgb>> palette;
        std::string text;
        std::vector<Rgb> colours;
    };
    const Rgb black{0, 0, 0}, white{255, 255, 255};
    // Unit k sits at low + k * step, where step is (high - low) / (units - 1), and blends the two
    // positions around it. Over 5..6 with three units the step is 0.5, so the middle one is 127.5,
    // cut to 127. A single unit takes the low end. In the third row units 1 and 2 fall near 3.33
    // and 6.67, which is why 3, 4, 6 and 7 are blackened; the last falls just under 10, so 200
    // becomes 199.
    const Case cases[] = {
        {5, 6, {{5, black}, {6, white}}, "abc", {black, {127, 127, 127}, white}},
        {40, 90, {{40, Rgb{9, 8, 7}}}, "a", {Rgb{9, 8, 7}}},
        // step 10/3 rounds down in single precision, so the last unit stops short of 10.
        {0, 10, {{0, black}, {3, black}, {4, black}, {6, black}, {7, black},
                 {9, black}, {10, Rgb{200, 100, 50}}},
         "abcd", {black, black, black, Rgb{199, 99, 49}}},
        // Channels blend separately: a falling one truncates toward zero as well.
        {0, 1, {{0, Rgb{10, 200, 0}}, {1, Rgb{20, 100, 255}}}, "abc",
         {Rgb{10, 200, 0}, Rgb{15, 150, 127}, Rgb{20, 100, 255}}},
    };
    for (const Case& c : cases) {
        auto app = MakeApp();
        app->selection.primary = c.low;
        app->selection.secondary = c.high;
        // Positions not listed keep their PositionColour, so a blend that reads a wrong neighbour
        // gives a visibly different result.
        for (const auto& [p, colour] : c.palette) app->display.displayPalette[p] = colour;
        std::string expected;
        for (std::size_t i = 0; i < c.colours.size(); ++i) {
            expected += Element(c.colours[i], c.text.substr(i, 1));
        }
        EXPECT_EQ(Whole(*app, c.text), expected) << c.text << " over " << c.low << ".." << c.high;
    }
}

TEST(GradientWriterTest, SmoothStepIsSinglePrecision) {
    auto app = MakeApp();
    app->selection.primary = 0;
    app->selection.secondary = 10;
    ColouringPass pass{};
    BeginColouringPass(app->output, app->selection, app->display, app->scanner, pass, 4);
    // Widening a float to double is exact, so this compares the stored bits. A step computed and
    // kept in double would be 3.3333333333333335 and fail.
    EXPECT_EQ(double(pass.step), 3.3333332538604736);
    // With one unit the divisor would be 1 - 1 = 0, so the step has to be set to zero instead of
    // divided out. Beginning again on the same pass must also replace the earlier step.
    BeginColouringPass(app->output, app->selection, app->display, app->scanner, pass, 1);
    EXPECT_EQ(pass.step, 0.0f);
}

// A unit number beyond 32 bits still lands inside the range where the Smooth rule puts it.
TEST(GradientWriterTest, UnitNumbersAreSixtyFourBit) {
    auto app = MakeApp();
    app->selection.primary = 0;
    app->selection.secondary = 255;
    const long long count = 5'000'000'000LL;
    // The first number is too large for a signed 32-bit integer, the second for an unsigned one as
    // well. Cut to 32 bits, 4999999999 would become 705032703 and land near position 36 instead of
    // 255.
    for (long long k : {4'000'000'000LL, count - 1}) {
        ColouringPass pass{};
        BeginColouringPass(app->output, app->selection, app->display, app->scanner, pass, count);
        // k is the number of the next unit to colour. Setting it after the pass has begun and
        // before the piece is written jumps ahead without colouring billions of units.
        pass.k = k;
        // One buffer serves both calls, so it needs the sum of the two bounds: the finishing call
        // writes directly behind the n bytes of the piece.
        std::vector<char> out(MaxPieceOutput(pass, 1) + MaxFinishOutput(pass));
        std::size_t n =
            ColourPiece(app->output, app->display, app->scanner, pass, "x", 1, out.data());
        n += FinishColouringPass(app->output, app->display, app->scanner, pass, out.data() + n);
        // The model is given the pass's own step, so both sides start from the same
        // single-precision rounding and only the placing of unit k is compared.
        const Rgb expected = reference::SmoothColour(*app, 0, 255, pass.step, k);
        EXPECT_EQ(std::string(out.data(), n), Element(expected, "x")) << k;
        EXPECT_EQ(pass.k, k + 1);
    }
}

TEST(GradientWriterTest, Utf8SequencesAreOneCharacter) {
    struct Case {
        const char* text;
        int utf8;
        int ignoreSpaces;
        std::vector<std::string> units;  // every character visible here
    };
    // A well-formed sequence is one unit, while the bytes of a malformed one each become a unit
    // and none is dropped: E2 82 before "A" gives three elements. That literal is written in two
    // parts because a hex escape would otherwise take the "A" as another digit.
    const Case cases[] = {
        {"\xc3\xa9", 1, 0, {"\xc3\xa9"}},
        {"\xc3\xa9", 0, 0, {"\xc3", "\xa9"}},
        {"\xe2\x82\xac!", 1, 0, {"\xe2\x82\xac", "!"}},
        {"\xf0\x9f\x98\x80", 1, 0, {"\xf0\x9f\x98\x80"}},
        {"\xf4\x8f\xbf\xbf", 1, 0, {"\xf4\x8f\xbf\xbf"}},      // U+10FFFF, the last one
        {"\xf4\x90\x80\x80", 1, 0, {"\xf4", "\x90", "\x80", "\x80"}},  // past U+10FFFF
        {"\xc0\xaf", 1, 0, {"\xc0", "\xaf"}},                  // overlong "/"
        {"\xe0\x9f\xbf", 1, 0, {"\xe0", "\x9f", "\xbf"}},      // overlong
        {"\xf0\x8f\xbf\xbf", 1, 0, {"\xf0", "\x8f", "\xbf", "\xbf"}},  // overlong
        {"\xed\xa0\x80", 1, 0, {"\xed", "\xa0", "\x80"}},      // a surrogate
        {"\xed\x9f\xbf", 1, 0, {"\xed\x9f\xbf"}},              // U+D7FF, just below them
        {"\xe2\x82" "A", 1, 0, {"\xe2", "\x82", "A"}},         // cut short by a letter
        {"a\xe2\x82", 1, 0, {"a", "\xe2", "\x82"}},            // cut short by the end
        {"\x80\xbf", 1, 0, {"\x80", "\xbf"}},                  // stray continuation bytes
        {"\xc2\xa0", 1, 1, {"\xc2\xa0"}},                      // no-break space is no blank
        {"\xf8\x88\x80\x80\x80", 1, 0, {"\xf8", "\x88", "\x80", "\x80", "\x80"}},
    };
    for (const Case& c : cases) {
        auto app = MakeApp();
        app->output.smooth = 0;
        app->output.utf8Text = c.utf8;
        app->output.ignoreSpaces = c.ignoreSpaces;
        std::string expected;
        for (std::size_t i = 0; i < c.units.size(); ++i) {
            expected += Element(PositionColour(int(i)), c.units[i]);
        }
        EXPECT_EQ(Whole(*app, c.text), expected) << testing::PrintToString(c.text) << " utf8 "
                                                 << c.utf8;
    }
}

TEST(GradientWriterTest, Utf8InsideEntitiesAndTags) {
    const std::string e = "\xc3\xa9";
    std::string fifteen;
    for (int i = 0; i < 15; ++i) fifteen += e;
    struct Case {
        std::string text;
        std::vector<std::string> pieces;
    };
    // The entity limit counts characters when utf8Text is set. The second row holds "&" and
    // fifteen two-byte characters, 31 bytes in one unit; a limit in bytes would cut it in the
    // middle of a character.
    const Case cases[] = {
        {"&" + e + ";", {"=&" + e + ";"}},
        // Fifteen characters after the "&" end the entity, however many bytes they take.
        {"&" + fifteen + "x", {"=&" + fifteen, "=x"}},
        {"<" + e + ">" + e, {"<" + e + ">", "=" + e}},
        {"a&x" + e, {"=a", "&x" + e}},  // left open at the end: uncoloured
    };
    for (const Case& c : cases) {
        auto app = MakeApp();
        app->output.smooth = 0;
        app->output.utf8Text = 1;
        std::string expected;
        int position = 0;
        for (const std::string& piece : c.pieces) {
            expected += piece[0] == '=' ? Element(PositionColour(position++), piece.substr(1)) : piece;
        }
        EXPECT_EQ(Whole(*app, c.text), expected) << testing::PrintToString(c.text);
    }
}

// Only a tag inside an entity can carry it past the 255 bytes of the entity buffer; the
// bytes collected so far then go out uncoloured and the entity still ends in one element.
TEST(GradientWriterTest, LongTagInsideEntityFlushesTheCollectedBytes) {
    const auto xs = [](int n) { return std::string(std::size_t(n), 'x'); };
    struct Case {
        std::string text;
        std::string plain;  // written as it stands, before the element
        std::string unit;
    };
    // In the second row "&<", 252 x and ">" fill the 255 bytes, so the ";" finds no room: the
    // buffer goes out plain and the element holds only ";". The last row flushes twice, first
    // "&a<" with 252 x, then 255 x, which leaves 600 - 507 = 93 x for the element.
    const Case cases[] = {
        {"&<" + xs(251) + ">;", "", "&<" + xs(251) + ">;"},     // 255 bytes: just fits
        {"&<" + xs(252) + ">;", "&<" + xs(252) + ">", ";"},
        {"&<" + xs(253) + ">;", "&<" + xs(253), ">;"},
        {"&a<" + xs(600) + ">b;", "&a<" + xs(252) + xs(255), xs(93) + ">b;"},
    };
    for (const Case& c : cases) {
        auto app = MakeApp();
        app->output.smooth = 0;
        long long count = 0;
        EXPECT_EQ(Whole(*app, c.text, &count), c.plain + Element(PositionColour(0), c.unit))
            << c.text.size();
        // A flush neither counts as a unit nor uses up a position, so the entity still counts once
        // and takes the first colour.
        EXPECT_EQ(count, 1);
        long long coloured = 0;
        // With pieces of one byte, the collected entity has to survive from call to call, and the
        // flush must come at the same byte as before.
        EXPECT_EQ(Pieces(*app, c.text, {1}, &coloured), c.plain + Element(PositionColour(0), c.unit));
        EXPECT_EQ(coloured, 1);
    }
}

TEST(GradientWriterTest, LongTagInsideEntityLeftOpenGoesOutWhole) {
    auto app = MakeApp();
    const std::string text = "a&b<" + std::string(400, 'y') + ">c";
    // The entity never closes, so nothing after "a" is coloured. Its 405 bytes overflow the buffer
    // once: 255 go out on the way and the remaining 150 when the text ends.
    EXPECT_EQ(Whole(*app, text), Element(PositionColour(0), "a") + text.substr(1));
}

// Texts that exercise every path of the writer, for the round trip and the piece tests.
std::vector<std::string> MixedTexts() {
    // The text with NUL bytes needs an explicit length, since a plain literal would stop at the
    // first NUL; its 15 bytes include the literal's closing NUL. The text with 300 z is long
    // enough to overflow the entity buffer.
    return {
        "Hello, <b>world</b> &amp; all",
        "&lt;&gt;&#x263a;&nbsp;&",
        "a&b c<d e>f;g&hijklmnopqrstuvwxyz",
        "\xc3\xa9t\xc3\xa9 \xe2\x82\xac\xf0\x9f\x98\x80 \xed\xa0\x80\xc0\xaf\xe2\x82",
        "&\xc3\xa9\xe2\x82\xac;<\xf0\x9f\x98\x80>\x80",
        std::string("nul\0byte&\0;<\0>", 15),
        "\t\n\r  x  <font color=\"#000000\">y</font>",
        "&a<" + std::string(300, 'z') + ">b;&c",
        "<<>>&&;;<&>;",
    };
}

TEST(GradientWriterTest, PiecesGiveTheSameFragmentAsTheWholeText) {
    const std::vector<std::vector<std::size_t>> sizes = {{1}, {2}, {3}, {5}, {1, 4, 2}, {7, 1}};
    for (int utf8 : {0, 1}) {
        for (int smooth : {0, 1}) {
            for (const std::string& text : MixedTexts()) {
                auto app = MakeApp();
                app->output.utf8Text = utf8;
                app->output.smooth = smooth;
                // The range 3..17 has fifteen positions, so under the stepped rule the sixteenth
                // unit starts over at 3 and the longer texts cover the wrap too.
                app->selection.primary = 3;
                app->selection.secondary = 17;
                long long count = 0;
                const std::string whole = Whole(*app, text, &count);
                for (const auto& s : sizes) {
                    long long coloured = 0;
                    const std::string pieced = Pieces(*app, text, s, &coloured);
                    // The fragments are compared only when something is visible, but the number of
                    // coloured units has to agree in either case.
                    if (count > 0) {
                        EXPECT_EQ(pieced, whole) << testing::PrintToString(text);
                    }
                    EXPECT_EQ(coloured, count) << testing::PrintToString(text);
                }
            }
        }
    }
}

// Every split of a text into two pieces, so that every cut point of a sequence, entity and
// tag is met.
TEST(GradientWriterTest, EverySplitPointGivesTheSameFragment) {
    // The cuts fall inside a four-byte character, an entity holding a three-byte one, a tag
    // holding a two-byte one, and a sequence broken off by "x". The lone lead byte at the end can
    // only be settled when the text finishes.
    const std::string text = "a\xf0\x9f\x98\x80&\xe2\x82\xac;<b\xc3\xa9>\xe2\x82x\xc3";
    auto app = MakeApp();
    app->output.utf8Text = 1;
    const std::string whole = Whole(*app, text);
    for (std::size_t cut = 0; cut <= text.size(); ++cut) {
        // A cut at 0 would ask for an empty first piece, so the full length is used instead, which
        // gives the same single piece as the last cut.
        EXPECT_EQ(Pieces(*app, text, {cut == 0 ? text.size() : cut, text.size()}), whole) << cut;
    }
}

TEST(GradientWriterTest, MatchesThePlainModelAndStripsBackToTheText) {
    for (const std::string& text : MixedTexts()) {
        // The four low bits switch the four options, which covers all sixteen combinations; 5, for
        // example, sets smooth and ignoreSpaces.
        for (int options = 0; options < 16; ++options) {
            auto app = MakeApp();
            app->output.smooth = options & 1;
            app->output.humanReadable = (options >> 1) & 1;
            app->output.ignoreSpaces = (options >> 2) & 1;
            app->output.utf8Text = (options >> 3) & 1;
            // With this roll entry 250 moves to position 50 and entry 190 wraps from -10 to 246,
            // so the end that was higher becomes the lower one.
            app->display.roll = 200;
            app->selection.primary = 250;
            app->selection.secondary = 190;
            long long count = 0;
            const std::string html = Whole(*app, text, &count);
            const reference::Fragment model = reference::Build(*app, text);
            EXPECT_EQ(count, model.count);
            if (count == 0) continue;
            EXPECT_EQ(html, model.html) << testing::PrintToString(text) << " options " << options;
            // Stripping works on the model, which records what was added. As the model's html was
            // just compared with the writer's, the result holds for the writer's output too.
            EXPECT_EQ(reference::StripAdded(model), text);
            EXPECT_LE(html.size(), 30 * text.size());
        }
    }
}

TEST(GradientWriterTest, WorstCaseFillsThirtyBytesPerByte) {
    auto app = MakeApp();
    const std::string text(1000, 'w');
    // An element adds 22 bytes before the unit and 7 after it, so a one-byte unit costs exactly
    // 30. Longer units and plain text cost less per byte, which makes this the tight case of the
    // bound.
    EXPECT_EQ(Whole(*app, text).size(), 30 * text.size());
}

}  // namespace
