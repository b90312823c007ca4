// The output formats: one table of cases per format (markup, whitespace, Human Readable and
// merging), grapheme units, pieces that cut every cluster, templates and their errors, the
// nearest xterm colour, and the round trip of every format back to the text.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <utility>
#include <memory>
#include <string>
#include <vector>

#include "support/engine_records.h"
#include "format_reference.h"
#include "output/gradient_writer.h"
#include "output/output_format.h"
#include "palette/palette.h"
#include "writer_runs.h"

namespace {

// Stepped through positions 0..3, the first two of one colour so that merging shows;
// #aabbcc has letters, for {HEX}.
constexpr Rgb kColours[4] = {{0x11, 0x22, 0x33}, {0x11, 0x22, 0x33}, {0xaa, 0xbb, 0xcc}, {0x77, 0x88, 0x99}};

std::unique_ptr<Records> MakeApp(OutputFormat format) {
    auto app = std::make_unique<Records>();
    FillRollTable(app->display);
    for (int p = 0; p < 256; ++p) app->display.displayPalette[p] = kColours[p % 4];
    app->output.smooth = 0;
    app->selection.primary = 0;
    app->selection.secondary = 3;
    app->output.utf8Text = 1;
    app->output.outputFormat = int(format);
    return app;
}

using writer_runs::Whole;

// Pieces of one size until the text is used up.
std::string Pieces(Records& app, const std::string& text, std::size_t size,
                   long long* coloured = nullptr) {
    return writer_runs::Pieces(app, text, {size}, coloured);
}

struct FormatCase {
    OutputFormat format;
    const char* text;
    int ignoreSpaces;
    int humanReadable;
    int merge;
    const char* expected;
};

#define A "112233"
#define C "aabbcc"
#define D "778899"
#define ESC "\x1b"

const FormatCase kFormatCases[] = {
    // font: tags and entities pass as always; a run ends at a tag and at uncoloured whitespace.
    {OutputFormat::Font, "ab", 0, 0, 0, "<font color=\"#" A "\">a</font><font color=\"#" A "\">b</font>"},
    {OutputFormat::Font, "abc", 0, 0, 1, "<font color=\"#" A "\">ab</font><font color=\"#" C "\">c</font>"},
    {OutputFormat::Font, "a<b>b", 0, 0, 1, "<font color=\"#" A "\">a</font><b><font color=\"#" A "\">b</font>"},
    {OutputFormat::Font, "a b", 1, 0, 1, "<font color=\"#" A "\">a</font> <font color=\"#" A "\">b</font>"},
    {OutputFormat::Font, "&amp;x", 0, 0, 1, "<font color=\"#" A "\">&amp;x</font>"},
    {OutputFormat::Font, "a", 0, 1, 1, "<font\ncolor=\"#" A "\">a</font>"},
    // span: the same rules in another element.
    {OutputFormat::Span, "a<i>b", 0, 0, 0,
     "<span style=\"color:#" A "\">a</span><i><span style=\"color:#" A "\">b</span>"},
    {OutputFormat::Span, "a", 0, 1, 0, "<span\nstyle=\"color:#" A "\">a</span>"},
    {OutputFormat::Span, "&lt;bc", 0, 0, 1,
     "<span style=\"color:#" A "\">&lt;b</span><span style=\"color:#" C "\">c</span>"},
    // bbcode: [tags] pass, "<" and "&" are characters, Human Readable does nothing.
    {OutputFormat::BBCode, "[b]a[/b]", 0, 0, 0, "[b][color=#" A "]a[/color][/b]"},
    {OutputFormat::BBCode, "[b]ab", 0, 1, 1, "[b][color=#" A "]ab[/color]"},
    {OutputFormat::BBCode, "&x", 0, 0, 0, "[color=#" A "]&[/color][color=#" A "]x[/color]"},
    {OutputFormat::BBCode, "<i>", 0, 0, 1, "[color=#" A "]<i[/color][color=#" C "]>[/color]"},
    {OutputFormat::BBCode, "a[open", 0, 0, 0, "[color=#" A "]a[/color][open"},
    // minimessage: a code per unit, or with merging when the colour changes and after a tag.
    {OutputFormat::MiniMessage, "ab", 0, 0, 0, "<#" A ">a<#" A ">b"},
    {OutputFormat::MiniMessage, "abc", 0, 0, 1, "<#" A ">ab<#" C ">c"},
    {OutputFormat::MiniMessage, "a<b>b", 0, 0, 1, "<#" A ">a<b><#" A ">b"},
    {OutputFormat::MiniMessage, "a b", 1, 0, 1, "<#" A ">a b"},
    {OutputFormat::MiniMessage, "&;", 0, 1, 1, "<#" A ">&;"},
    // ampersand: "&" and a code character pass as a tag; any other "&" is a character.
    {OutputFormat::Ampersand, "a&lb", 0, 0, 0, "&#" A "a&l&#" A "b"},
    {OutputFormat::Ampersand, "a&lb", 0, 0, 1, "&#" A "a&l&#" A "b"},
    {OutputFormat::Ampersand, "ab&Rc", 0, 0, 1, "&#" A "ab&R&#" C "c"},
    {OutputFormat::Ampersand, "&gx", 0, 0, 0, "&#" A "&&#" A "g&#" C "x"},
    {OutputFormat::Ampersand, "&&a", 0, 0, 0, "&#" A "&&a"},
    {OutputFormat::Ampersand, "a&", 0, 0, 0, "&#" A "a&#" A "&"},
    // ansi: escapes pass, a reset ends the text when a colour was written.
    {OutputFormat::Ansi, "ab", 0, 0, 0, ESC "[38;2;17;34;51ma" ESC "[38;2;17;34;51mb" ESC "[39m"},
    {OutputFormat::Ansi, "abc", 0, 0, 1, ESC "[38;2;17;34;51mab" ESC "[38;2;170;187;204mc" ESC "[39m"},
    {OutputFormat::Ansi, "a" ESC "[1mb", 0, 0, 1,
     ESC "[38;2;17;34;51ma" ESC "[1m" ESC "[38;2;17;34;51mb" ESC "[39m"},
    {OutputFormat::Ansi, ESC "x", 0, 0, 0, ESC "[38;2;17;34;51m" ESC ESC "[38;2;17;34;51mx" ESC "[39m"},
    {OutputFormat::Ansi, "a" ESC "[", 0, 0, 0, ESC "[38;2;17;34;51ma" ESC "[" ESC "[39m"},
    {OutputFormat::Ansi, ESC "[0m", 0, 0, 0, ""},
    // ansi256: the nearest of xterm's colours 16..255; #112233 is nearest the grey 38.
    {OutputFormat::Ansi256, "ab", 0, 0, 1, ESC "[38;5;235mab" ESC "[39m"},
    {OutputFormat::Ansi256, "a b", 1, 0, 0, ESC "[38;5;235ma " ESC "[38;5;235mb" ESC "[39m"},
};

TEST(OutputFormats, EachFormatWritesItsElementsAndPassesItsMarkup) {
    for (const FormatCase& c : kFormatCases) {
        auto app = MakeApp(c.format);
        app->output.ignoreSpaces = c.ignoreSpaces;
        app->output.humanReadable = c.humanReadable;
        app->output.mergeRuns = c.merge;
        const std::string text = c.text;
        EXPECT_EQ(Whole(*app, text), c.expected)
            << FormatRowOf(c.format).name << " " << testing::PrintToString(text) << " merge " << c.merge;
        for (std::size_t size : {1, 2, 3}) {
            EXPECT_EQ(Pieces(*app, text, size), c.expected) << FormatRowOf(c.format).name << " in pieces of "
                                                           << size << " " << testing::PrintToString(text);
        }
    }
}

// ---- Grapheme units ------------------------------------------------------------------------

struct UnitCase {
    const char* text;
    int codePointUnits;
    std::vector<std::string> pieces;  // "=unit" coloured, anything else passed through
};

const UnitCase kUnitCases[] = {
    {"e\xcc\x81x", 0, {"=e\xcc\x81", "=x"}},                                  // combining accent
    {"e\xcc\x81x", 1, {"=e", "=\xcc\x81", "=x"}},                             // the older rule
    {"\xf0\x9f\x91\x8d\xf0\x9f\x8f\xbd", 0, {"=\xf0\x9f\x91\x8d\xf0\x9f\x8f\xbd"}},  // skin tone
    {"\xf0\x9f\x87\xa9\xf0\x9f\x87\xaa\xf0\x9f\x87\xab\xf0\x9f\x87\xb7", 0,       // two flags
     {"=\xf0\x9f\x87\xa9\xf0\x9f\x87\xaa", "=\xf0\x9f\x87\xab\xf0\x9f\x87\xb7"}},
    {"\xf0\x9f\x87\xa9\xf0\x9f\x87\xaa\xf0\x9f\x87\xab", 0,                     // and a lone half
     {"=\xf0\x9f\x87\xa9\xf0\x9f\x87\xaa", "=\xf0\x9f\x87\xab"}},
    {"\xf0\x9f\x91\xa8\xe2\x80\x8d\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x91\xa7", 0,  // a family
     {"=\xf0\x9f\x91\xa8\xe2\x80\x8d\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x91\xa7"}},
    {"\xe1\x84\x80\xe1\x85\xa1\xe1\x86\xa8!", 0, {"=\xe1\x84\x80\xe1\x85\xa1\xe1\x86\xa8", "=!"}},  // Hangul
    {"\xd8\x80" "1", 0, {"=\xd8\x80" "1"}},               // a prefix mark joins even ASCII
    {"a\r\n", 0, {"=a", "=\r", "=\n"}},                   // CR LF stays two units
    {" \xcc\x81", 0, {"= ", "=\xcc\x81"}},                // whitespace is a unit of its own
    {"e<b>\xcc\x81", 0, {"=e", "<b>", "=\xcc\x81"}},      // a tag ends the cluster
    {"&amp;\xcc\x81", 0, {"=&amp;", "=\xcc\x81"}},        // so does an entity
    {"\xff\xcc\x81", 0, {"=\xff", "=\xcc\x81"}},          // an invalid byte stands alone
    {"e\xcc", 0, {"=e", "=\xcc"}},                        // a sequence cut by the end
    {"&e\xcc\x81;", 0, {"=&e\xcc\x81;"}},                 // inside an entity nothing changes
};

TEST(GraphemeUnits, AUnitIsAWholeClusterThatNeverSpansMarkupOrWhitespace) {
    for (const UnitCase& c : kUnitCases) {
        auto app = MakeApp(OutputFormat::Font);
        app->output.codePointUnits = c.codePointUnits;
        std::string expected;
        int position = 0;
        for (const std::string& piece : c.pieces) {
            if (piece[0] != '=') {
                expected += piece;
                continue;
            }
            const Rgb colour = kColours[position++ % 4];
            expected += format_reference::Open(OutputFormat::Font, colour, false) + piece.substr(1) + "</font>";
        }
        long long count = 0;
        EXPECT_EQ(Whole(*app, c.text, &count), expected) << testing::PrintToString(c.text);
        EXPECT_EQ(count, position) << testing::PrintToString(c.text);
    }
}

// Every cut of a text full of clusters, and pieces of every small size, give the whole
// text's fragment, with the counting pass's number of units.
TEST(GraphemeUnits, PiecesThatCutEveryClusterGiveTheSameFragment) {
    std::string text;
    for (const UnitCase& c : kUnitCases) text += c.text;
    for (OutputFormat format : {OutputFormat::Font, OutputFormat::Ansi}) {
        for (int merge : {0, 1}) {
            auto app = MakeApp(format);
            app->output.mergeRuns = merge;
            long long count = 0;
            const std::string whole = Whole(*app, text, &count);
            for (std::size_t cut = 1; cut < text.size(); ++cut) {
                const long long units =
                    CountVisibleUnits(app->output, app->scanner, text.data(), text.size());
                ColouringPass pass{};
                BeginColouringPass(app->output, app->selection, app->display, app->scanner, pass,
                                   units);
                std::vector<char> out(MaxPieceOutput(pass, text.size()) + MaxFinishOutput(pass));
                std::size_t n = ColourPiece(app->output, app->display, app->scanner, pass,
                                            text.data(), cut, out.data());
                n += ColourPiece(app->output, app->display, app->scanner, pass, text.data() + cut,
                                 text.size() - cut, out.data() + n);
                n += FinishColouringPass(app->output, app->display, app->scanner, pass,
                                         out.data() + n);
                EXPECT_EQ(std::string(out.data(), n), whole) << "cut at " << cut;
                EXPECT_EQ(pass.k, count) << "cut at " << cut;
            }
            for (std::size_t size : {1, 2, 3, 5, 7}) {
                long long coloured = 0;
                EXPECT_EQ(Pieces(*app, text, size, &coloured), whole) << size;
                EXPECT_EQ(coloured, count) << size;
            }
        }
    }
}

// ---- Templates -----------------------------------------------------------------------------

TEST(Templates, FieldsBracesAndMerging) {
    struct TemplateCase {
        const char* source;
        const char* text;
        int merge;
        const char* expected;
    };
    const TemplateCase cases[] = {
        {"[c/{hex}:{text}]", "ab", 0, "[c/" A ":a][c/" A ":b]"},
        {"[c/{hex}:{text}]", "abc", 1, "[c/" A ":ab][c/" C ":c]"},
        {"<span class=\"c{hex}\">{text}</span>", "<i", 0,
         "<span class=\"c" A "\"><</span><span class=\"c" A "\">i</span>"},
        {"{HEX}-{r},{g},{b}:{text};", "abc", 0, A "-17,34,51:a;" A "-17,34,51:b;AABBCC-170,187,204:c;"},
        {"{{{text}}}", "a", 0, "{a}"},
        {"{hex};", "ab", 0, A ";" A ";"},  // no {text}: the colours alone
        {"", "ab", 0, ""},
        {"&amp;{text}", "&;", 0, "&amp;&&amp;;"},  // no markup of the text passes
    };
    for (const TemplateCase& c : cases) {
        auto app = MakeApp(OutputFormat::Template);
        std::strcpy(app->output.outputTemplate, c.source);
        app->output.mergeRuns = c.merge;
        EXPECT_EQ(Whole(*app, c.text), c.expected) << c.source;
        EXPECT_EQ(Pieces(*app, c.text, 1), c.expected) << c.source;
    }
}

// A template of the user's own, its fields written out by hand for each unit: decimal
// fields of one, two and three digits, a colour that changes at every unit and comes back,
// fields at the ends of a part and next to each other, hex among decimals, and parts just
// inside and just past the length that goes out in one copy.
std::string ByHand(const std::string& source, const std::string& text, const Rgb* colours) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const Rgb c = colours[i % 3];
        char hex[8], upper[8];
        std::snprintf(hex, sizeof hex, "%02x%02x%02x", c.red, c.green, c.blue);
        std::snprintf(upper, sizeof upper, "%02X%02X%02X", c.red, c.green, c.blue);
        const std::pair<std::string, std::string> fields[] = {
            {"{text}", std::string(1, text[i])}, {"{r}", std::to_string(c.red)},
            {"{g}", std::to_string(c.green)},    {"{b}", std::to_string(c.blue)},
            {"{hex}", hex},                      {"{HEX}", upper}};
        for (std::size_t at = 0; at < source.size();) {
            bool field = false;
            for (const auto& [name, value] : fields) {
                if (source.compare(at, name.size(), name) == 0) {
                    out += value;
                    at += name.size();
                    field = true;
                    break;
                }
            }
            if (!field) out += source[at++];
        }
    }
    return out;
}

TEST(Templates, DecimalFieldsInEveryPlaceAndLength) {
    const Rgb colours[3] = {{7, 42, 255}, {100, 9, 10}, {0, 199, 5}};
    const char* const sources[] = {
        "{r};{g};{b}m{text}",
        "\x1b[38;2;{r};{g};{b}m{text}",
        "{r}{text}{b}",
        "{r}{g}{b}{r}{g}{b}{r}{g}{b}{r}{text}",
        "{hex}/{r}/{HEX}{text}</{g}>",
        "0123456789abcdefghi|{r},{g},{b}|{text}",   // at most 32 bytes
        "0123456789abcdefghij|{r},{g},{b}|{text}",  // at most 33
        "{text}0123456789abcdefghi|{r},{g},{b}|",
    };
    const std::string text = "abcdefg";
    for (const char* source : sources) {
        auto app = MakeApp(OutputFormat::Template);
        for (int p = 0; p < 256; ++p) app->display.displayPalette[p] = colours[p % 3];
        app->selection.secondary = 2;
        std::strcpy(app->output.outputTemplate, source);
        const std::string expected = ByHand(source, text, colours);
        EXPECT_EQ(Whole(*app, text), expected) << source;
        EXPECT_EQ(Pieces(*app, text, 1), expected) << source;
    }
}

TEST(Templates, AMalformedTemplateIsRefusedWithTheBadFieldNamed) {
    struct ErrorCase {
        const char* source;
        const char* named;  // in the message
    };
    const ErrorCase cases[] = {
        {"{text}{text}", "'{text}'"},
        {"<{colour}>{text}", "'{colour}'"},
        {"{hex", "'{hex'"},
        {"{hex{text}}", "'{hex'"},
        {"a}b{text}", "'}'"},
        {"{}{text}", "'{}'"},
        {"{n}{text}", "'{n}'"},  // the table's own field
        {"{TEXT}", "'{TEXT}'"},
    };
    for (const ErrorCase& c : cases) {
        ElementTemplate before, after;
        bool hasText = false;
        char error[160] = "";
        EXPECT_FALSE(CompileTemplate(c.source, before, after, hasText, error, sizeof error)) << c.source;
        EXPECT_NE(std::string(error).find(c.named), std::string::npos) << c.source << ": " << error;
    }
    const std::string tooLong(600, 'x');
    ElementTemplate before, after;
    bool hasText = false;
    char error[160] = "";
    EXPECT_FALSE(CompileTemplate(tooLong.c_str(), before, after, hasText, error, sizeof error));
    EXPECT_TRUE(CompileTemplate("{{}}{text}{b}", before, after, hasText, error, sizeof error)) << error;
    EXPECT_TRUE(hasText);
}

// ---- The xterm colours ---------------------------------------------------------------------

TEST(XtermColours, NearestByDistanceWithTheLowerIndexOnATie) {
    struct XtermCase {
        Rgb colour;
        int index;
    };
    const XtermCase cases[] = {
        {{0, 0, 0}, 16},         {{255, 255, 255}, 231},  {{95, 135, 175}, 67},
        {{255, 0, 0}, 196},      {{8, 8, 8}, 232},        {{238, 238, 238}, 255},
        {{4, 4, 4}, 16},         // as far from black as from the first grey
        {{17, 34, 51}, 235},     {{100, 0, 200}, 56},
    };
    for (const XtermCase& c : cases) {
        EXPECT_EQ(NearestXtermColour(c.colour), c.index) << int(c.colour.red) << "," << int(c.colour.green);
        EXPECT_EQ(format_reference::Xterm(c.colour), c.index);
    }
}

// The nearest colour comes from tables of each channel's and each sum's share of the
// distance; the definition tries every colour. Greys win only near the diagonal, and ties
// fall halfway between two levels (115, 155, 195, 235) or two greys.
TEST(XtermColours, AgreeWithTryingEveryColour) {
    std::vector<Rgb> colours;
    for (int r = 0; r < 256; r += 5)
        for (int g = 0; g < 256; g += 5)
            for (int b = 0; b < 256; b += 5)
                colours.push_back(Rgb{std::uint8_t(r), std::uint8_t(g), std::uint8_t(b)});
    for (int v = 0; v < 256; ++v) {
        for (int d = -3; d <= 3; ++d) {
            for (int e = -3; e <= 3; ++e) {
                if (v + d < 0 || v + d > 255 || v + e < 0 || v + e > 255) continue;
                colours.push_back(Rgb{std::uint8_t(v), std::uint8_t(v + d), std::uint8_t(v + e)});
            }
        }
        for (int other : {0, 95, 115, 135, 155, 255}) {
            for (int third : {0, 115, 235}) {
                const auto u = [](int x) { return std::uint8_t(x); };
                colours.push_back(Rgb{u(v), u(other), u(third)});
                colours.push_back(Rgb{u(other), u(v), u(third)});
                colours.push_back(Rgb{u(third), u(other), u(v)});
            }
        }
    }
    int wrong = 0;
    for (const Rgb& colour : colours) {
        const int expected = format_reference::Xterm(colour);
        if (NearestXtermColour(colour) != expected && ++wrong <= 5) {
            ADD_FAILURE() << int(colour.red) << "," << int(colour.green) << "," << int(colour.blue)
                          << " gives " << NearestXtermColour(colour) << ", not " << expected;
        }
    }
    EXPECT_EQ(wrong, 0);
}

// ---- Round trip ----------------------------------------------------------------------------

std::vector<std::string> MixedTexts() {
    return {
        "Hello, <b>world</b> &amp; [i]all[/i] &lx &&9 \x1b[1mbold\x1b[0m \x1b",
        "e\xcc\x81t\xc3\xa9 \xf0\x9f\x91\x8d\xf0\x9f\x8f\xbd\xf0\x9f\x87\xa9\xf0\x9f\x87\xaa \xff\xe2\x82",
        "&a<" + std::string(300, 'z') + ">b;&c [unclosed <unclosed",
        std::string("nul\0byte&\0;<\0>\r\n\t ", 19),
    };
}

// The units and colours that the pass reports give the text back, and every format's output
// is those units written in its form: so the output, its additions taken out, is the text.
TEST(RoundTrip, EveryFormatIsTheTextWithOnlyItsColoursAdded) {
    const OutputFormat formats[] = {OutputFormat::Font, OutputFormat::Span, OutputFormat::BBCode,
                                    OutputFormat::MiniMessage, OutputFormat::Ampersand, OutputFormat::Ansi,
                                    OutputFormat::Ansi256};
    for (OutputFormat format : formats) {
        for (const std::string& text : MixedTexts()) {
            for (int options = 0; options < 16; ++options) {
                auto app = MakeApp(format);
                app->output.mergeRuns = options & 1;
                app->output.ignoreSpaces = (options >> 1) & 1;
                app->output.humanReadable = (options >> 2) & 1;
                app->output.codePointUnits = (options >> 3) & 1;
                long long count = 0;
                const std::vector<format_reference::Piece> pieces = format_reference::Units(*app, text, &count);
                EXPECT_EQ(format_reference::Joined(pieces), text);
                long long written = 0;
                const std::string out = Whole(*app, text, &written);
                EXPECT_EQ(written, count);
                if (count == 0) continue;
                EXPECT_EQ(out, format_reference::Render(pieces, format, app->output.mergeRuns,
                                                        app->output.humanReadable,
                                                        app->output.ignoreSpaces))
                    << FormatRowOf(format).name << " options " << options << " "
                    << testing::PrintToString(text);
            }
        }
    }
}

}  // namespace
