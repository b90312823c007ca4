// Tests of the writer's shortcuts past the per-character path against that path itself:
// the colouring pass fed one byte at a time takes every multi-byte character, entity and
// tag a character at a time, so its fragment and its number of units are what the runs of
// simple characters, the characters that stand apart, the counting pass's windows and its
// plain entities and tags must give, for texts placed across every block boundary; and
// chunks coloured from the counting pass's checkpoints, cut where the windows reach, give
// the one pass's fragment.
#include "output/gradient_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "support/engine_records.h"
#include "format_reference.h"
#include "output/output_format.h"
#include "output/parallel_render.h"
#include "output/scan_level.h"
#include "output/unit_scanner.h"
#include "palette/palette.h"
#include "support/repeat_text.h"
#include "writer_runs.h"

namespace {

using writer_runs::Pieces;
using writer_runs::Whole;

std::unique_ptr<Records> MakeApp() { return writer_runs::SteppedApp(); }

// Where a shortcut could stop one character early or late, or leave the scanner otherwise
// than the per-character path does.
const struct {
    const char* name;
    std::string text;
} kEdges[] = {
    {"a run that ends in a cut pair", "abc\xc3"},
    {"a run that ends in a cut three-byte sequence", "abc\xe6\x97"},
    {"a run that ends in a cut emoji", "x\xf0\x9f\x98"},
    {"a pair's lead before a letter", "\xc3" "A\xc3"},
    {"a pair's lead before a tag", "\xcb<b>x"},
    {"a pair's lead before an entity", "\xc2&amp;x"},
    {"a continuation alone", "a\x80" "b\xbf\xbf"},
    {"an acute after e", "e\xcc\x81"},
    {"an acute after e-acute", "\xc3\xa9\xcc\x81 x"},
    {"an acute after a CJK character", "\xe6\x97\xa5\xcc\x81\xe6\x9c\xac"},
    {"an acute after whitespace", " \xcc\x81\t\xcc\x81"},
    {"U+02FF then U+0300", "\xcb\xbf\xcc\x80\xcb\xbf"},
    {"a grave accent after a letter", "a\xcc\x80"},
    {"Hangul jamo", "\xe1\x84\x80\xe1\x85\xa1\xe1\x86\xa8"},
    {"Hangul syllables", "\xed\x95\x9c\xea\xb5\xad"},
    {"regional indicators", "\xf0\x9f\x87\xa9\xf0\x9f\x87\xaa\xf0\x9f\x87\xab"},
    {"a prepended mark", "\xd8\x80" "a\xd8\x80\xe6\x97\xa5"},
    {"emoji joined by ZWJ", "\xf0\x9f\x98\x80\xe2\x80\x8d\xf0\x9f\x98\x80"},
    {"the copyright sign joined by ZWJ", "\xc2\xa9\xe2\x80\x8d\xf0\x9f\x98\x80\xc2\xa9"},
    {"a skin tone", "\xf0\x9f\x91\x8d\xf0\x9f\x8f\xbd"},
    {"a variation selector", "\xe2\x9d\xa4\xef\xb8\x8f"},
    {"a Thai tone mark", "\xe0\xb8\x81\xe0\xb9\x88"},
    {"a spacing mark", "a\xe0\xa4\x83"},
    {"pairs across every window boundary", Repeat("\xc3\xa9", 70) + "a" + Repeat("\xc3\xa9", 70)},
    {"Greek and Cyrillic", "\xce\xb1\xce\xb2\xce\xb3 \xd0\xb6\xd0\xb8"},
    {"a CR LF", "a\r\nb"},
    {"a NUL", std::string("a\0b", 3)},
    {"plain entities", "&amp;&lt;&#169;x"},
    {"an entity of sixteen characters", "&abcdefghijklmnopq;"},
    {"an entity of fifteen characters", "&abcdefghijklmn;"},
    {"an entity with a tag inside", "&a<b>c;"},
    {"an entity with UTF-8 inside", "&\xc3\xa9\xe6\x97\xa5;"},
    {"an entity after an entity", "&a;&b;"},
    {"an acute after an entity", "&amp;\xcc\x81"},
    {"a tag at the end", "x<b"},
    {"an entity at the end", "x&amp"},
    {"tags", "<b>bold</b><a href=\"x\">link</a>"},
    {"a long tag", "<" + std::string(90, 't') + ">"},
    {"brackets", "[b]x[/b]["},
    {"formatting codes", "&a&kx&"},
    {"an escape", "\x1b[31mred\x1b"},
    {"CJK, Greek and an emoji inside a run", "ab\xe6\x97\xa5\xce\xb1\xf0\x9f\x98\x80" "cd\xc3\xa9"},
    {"a run that ends in a CJK character", "ab\xe6\x97\xa5"},
    {"a run that ends in a cut CJK character", "ab\xe6\x97\xa5\xe6\x97"},
    {"a run that ends in an emoji cut after its lead", "\xce\xb1\xf0"},
    {"an acute after an emoji", "\xf0\x9f\x98\x80\xcc\x81x"},
    {"an acute after Greek", "\xce\xb1\xcc\x81\xce\xb2"},
    {"a variation selector after a CJK character", "\xe6\x97\xa5\xef\xb8\x8f\xe6\x9c\xac"},
    {"a ZWJ after a CJK character", "\xe6\x97\xa5\xe2\x80\x8d\xe6\x9c\xac"},
    {"a skin tone after a CJK character", "\xe6\x97\xa5\xf0\x9f\x8f\xbd"},
    {"a regional indicator after an emoji", "\xf0\x9f\x98\x80\xf0\x9f\x87\xa9\xf0\x9f\x87\xaa"},
    {"Hangul after CJK", "\xe6\x97\xa5\xe1\x84\x80\xe1\x85\xa1\xed\x95\x9c"},
    {"a prepended mark after CJK", "\xe6\x97\xa5\xd8\x80\xe6\x9c\xac"},
    {"a surrogate inside a run", "ab\xed\xa0\x80" "cd"},
    {"an overlong inside a run", "ab\xe0\x80\xaf" "cd\xc1\xbf"},
    {"a code point past U+10FFFF inside a run", "ab\xf4\x90\x80\x80" "cd"},
    {"a CJK lead before a letter", "ab\xe6\x97x\xe6"},
    {"emoji before a tag and an entity", "\xf0\x9f\x98\x80<b>\xe6\x97\xa5&amp;\xce\xb1"},
    {"whitespace of every kind in a row", std::string("a \t\r\n\0\0 b\xe6\x97\xa5 \xcc\x81", 15)},
    {"whitespace after an entity and a tag", "&amp; <b> \xf0\x9f\x98\x80\t&lt;\n"},
    {"tags of sixteen and seventeen bytes",
     "<" + std::string(14, 't') + ">x<" + std::string(15, 't') + ">[" + std::string(14, 't') + "]"},
    {"an emoji whose close of tag is far", "\xf0\x9f\x98\x80<" + std::string(40, 't') + "\xe6\x97\xa5>x"},
    // The ranges of leads that the runs take in blocks, their neighbours, and their
    // characters cut or broken across a block's end.
    {"CJK and Greek across every block boundary",
     Repeat("\xe6\x97\xa5", 12) + "a" + Repeat("\xce\xb1\xd1\x8f", 12) + "b"},
    {"the ends of the ranges and their neighbours",
     "\xe3\x81\x82\xe4\xb8\x80\xe9\xbe\xa5\xea\xb0\x80\xcd\xbf\xce\x86\xd1\xbf\xd2\x83\xd2\x8a"},
    {"a three-byte lead with one continuation", Repeat("\xe6\x97\xa5", 5) + "\xe6\x97" "a\xe6\x97"},
    {"a mark after CJK in a long run", Repeat("\xe6\x97\xa5", 9) + "\xcc\x81" + Repeat("\xce\xb1", 9)},
    // Characters that stand apart outside those ranges, which the runs take one by one and
    // go on behind inside the same block: several in a block, one across a block's end, and
    // what ends the run right behind one.
    {"emoji, pairs and CJK in turns",
     Repeat("\xf0\x9f\x98\x80" "a\xc3\xa9\xe6\x97\xa5", 5) + "\xcc\x81"},
    {"emoji back to back, then a skin tone", Repeat("\xf0\x9f\x98\x80", 6) + "\xf0\x9f\x8f\xbd"},
    {"Arabic letters, then a mark of their own", "\xd8\xa7\xd8\xa8\xd9\x8e\xd8\xa7" "a"},
    {"an emoji, then a cut emoji, a broken byte and a stop",
     "\xf0\x9f\x98\x80\xf0\x9f\x98\x80\xf0\x9f\x98" "a\xf0\x9f\x98\x80\xff\xf0\x9f\x98\x80<b>"},
    {"marks of every lead behind letters", "a\xcc\x80" "b\xcd\x80" "c\xcd\xb0\xd2\x83"},
    // Escapes passed whole: long ones, with UTF-8 inside, and ESC without its "[".
    {"escapes with UTF-8 and long parameters inside",
     "\x1b[38;2;10;20;30;40;50;60m\x1b[\xc3\xa9\xe6\x97\xa5;1\x7fm\xf0\x9f\x98\x80\x1b[" +
         std::string(20, '9') + "~x"},
    {"ESC without its bracket, and twice", "\x1bx\x1b\x1b[1mx\x1b\xcc\x81[0m\x1b[\x1b[m"},
    // Clusters taken in one go where a run ends, and what they hand back to the runs.
    {"marks in a row", "e\xcc\x81\xcc\x82\xcc\x83t\xc3\xa9"},
    {"a family joined by ZWJ, then a space", "\xf0\x9f\x91\xa8\xe2\x80\x8d\xf0\x9f\x91\xa9\xe2\x80\x8d"
                                             "\xf0\x9f\x91\xa7 x"},
    {"skin tones and spaces", "\xf0\x9f\x91\x8d\xf0\x9f\x8f\xbd \xf0\x9f\x91\x8d\xf0\x9f\x8f\xbd"
                              "\xf0\x9f\x8f\xbdx"},
    {"flags of one, two and four regional indicators",
     "\xf0\x9f\x87\xa9 \xf0\x9f\x87\xa9\xf0\x9f\x87\xaa \xf0\x9f\x87\xa9\xf0\x9f\x87\xaa"
     "\xf0\x9f\x87\xab\xf0\x9f\x87\xac"},
    {"a heart with a selector and a joiner", "\xe2\x9d\xa4\xef\xb8\x8f\xe2\x80\x8d\xf0\x9f\x94\xa5" "a"},
    {"a Hangul syllable and a trailing jamo", "\xed\x95\x9c\xe1\x86\xa8\xea\xb5\xad"},
    {"prepended marks before a space and a letter", "\xd8\x80 \xd8\x80\xd8\x80" "a"},
    {"a broken byte inside marks", "e\xcc\x81\xff\xcc\x82\x80\xcc\x83"},
    {"a cut joiner inside a family", "\xf0\x9f\x91\xa8\xe2\x80\xf0\x9f\x91\xa9\xe2\x80\x8d"},
    {"a cluster before each kind of markup",
     "e\xcc\x81<b>e\xcc\x81&amp;e\xcc\x81[i]e\xcc\x81&ae\xcc\x81\x1b[0me\xcc\x81&"},
    {"a cluster before whitespace", std::string("e\xcc\x81 \t\ne\xcc\x81\0\xcc\x81", 13)},
    {"an emoji and its joiner after a cluster", "e\xcc\x81\xf0\x9f\x91\xa8\xe2\x80\x8d\xf0\x9f\x91\xa9"},
    {"CJK after a cluster", "e\xcc\x81\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e" "x"},
    {"an emoji after a cluster, before a letter", "e\xcc\x81\xf0\x9f\x98\x80x\xcc\x81"},
    {"ampersand codes after clusters", "e\xcc\x81&ae\xcc\x81&&k&\xcc\x81&"},
    // A cluster's bytes go out in copies whose sizes change at 16 and 32 bytes.
    {"clusters of 15, 16, 17, 32 and 33 bytes",
     "e" + Repeat("\xcc\x81", 7) + " \xc3\xa9" + Repeat("\xcc\x81", 7) + " e" +
         Repeat("\xcc\x81", 8) + " \xc3\xa9" + Repeat("\xcc\x81", 15) + " e" +
         Repeat("\xcc\x81", 16) + "x"},
    // Tags and entities between runs, taken in the loop of runs with the run after them.
    {"tags back to back between runs", "ab<b><i></i></b>cd<b><b>e"},
    {"an entity right after a tag and before a run", "ab<b>&amp;cd</b>&lt;&#169;e"},
    {"a tag right after an entity", "ab&amp;<i>cd&lt;</i>e"},
    {"runs of one unit between markup", "a<b>b&amp;c<i>d&lt;e</i>f"},
    {"a tag of seventeen bytes between runs", "ab<" + std::string(15, 't') + ">cd&amp;e"},
    {"an entity that is no plain one after a run", "ab&\xc3\xa9;cd&a<b>c;e&" + std::string(17, 'q') + ";f"},
    {"a run of UTF-8 between tags", "<b>\xc3\xa9\xe6\x97\xa5\xce\xb1</b>\xc3\xa9&amp;\xe6\x97\xa5<i>"},
    {"markup, then what starts no run", "a<b>\xcc\x81" "b&amp;\xf0\x9f\x98\x80" "c<i>&d</i>[e&amp;\x1b"},
    {"markup, then whitespace", std::string("a<b> b&amp;\tc</b>\n&lt;\0d", 24)},
    {"a cluster ended by a tag, then a run", "e\xcc\x81<b>x&amp;e\xcc\x81&lt;y"},
    {"clusters ended by markup that starts no run",
     "e\xcc\x81<b>\xcc\x81" "e\xcc\x81&\xc3\xa9;e\xcc\x81&amp;\xf0\x9f\x98\x80" "e\xcc\x81<i><b>"
     "e\xcc\x81&a&be\xcc\x81<b> x"},
    {"a cluster ended by a tag at the end", "e\xcc\x81<b"},
};

// The edge with letters after it, so that the counting pass's windows reach it, after a
// stretch of letters that puts it across each block and window boundary; alone and three
// times over, at the start and across the first window's end.
std::vector<std::string> Placed(const std::string& edge) {
    std::vector<std::string> texts;
    for (std::size_t before : {0, 1, 15, 31, 62, 63, 64}) {
        texts.push_back(std::string(before, 'x') + edge + std::string(70, 'y'));
    }
    for (std::size_t before : {0, 63}) {
        texts.push_back(std::string(before, 'x') + edge);
        texts.push_back(std::string(before, 'x') + edge + " " + edge + " " + edge +
                        std::string(70, 'y'));
    }
    return texts;
}

// A format of each kind of markup: HTML, brackets, angle tags, formatting codes, escapes,
// and none (the template).
// Span's elements are too long to join in one copy, and Ansi256's code has one decimal field.
const OutputFormat kFormats[] = {OutputFormat::Font,      OutputFormat::Span,
                                 OutputFormat::BBCode,    OutputFormat::MiniMessage,
                                 OutputFormat::Ampersand, OutputFormat::Ansi,
                                 OutputFormat::Ansi256,   OutputFormat::Template};

TEST(GradientWriterRuns, ShortcutsGiveWhatTheCharacterPathGives) {
    for (const auto& edge : kEdges) {
        for (const std::string& text : Placed(edge.text)) {
            for (OutputFormat format : kFormats) {
                // Both unit rules, with and without Ignore Whitespace (the scanner's options),
                // merging and Human Readable (the sink's).
                for (int options = 0; options < 16; ++options) {
                    // Human Readable changes the HTML formats only.
                    const bool html = format == OutputFormat::Font || format == OutputFormat::Span;
                    if ((options >> 3) & 1 && !html) continue;
                    auto app = MakeApp();
                    app->output.outputFormat = int(format);
                    app->output.codePointUnits = options & 1;
                    app->output.ignoreSpaces = (options >> 1) & 1;
                    app->output.mergeRuns = (options >> 2) & 1;
                    app->output.humanReadable = (options >> 3) & 1;
                    if (app->output.mergeRuns) {
                        // Smooth over a narrow range, so that there are neighbours to merge.
                        app->output.smooth = 1;
                        app->selection.secondary = 7;
                    }
                    long long count = 0;
                    const std::string whole = Whole(*app, text, &count);
                    long long coloured = 0;
                    const std::string byBytes = Pieces(*app, text, {1}, &coloured);
                    const std::string what = std::string(edge.name) + " in " +
                                             testing::PrintToString(text) + ", format " +
                                             std::to_string(int(format)) + ", options " +
                                             std::to_string(options);
                    ASSERT_EQ(count, coloured) << what;
                    ASSERT_EQ(whole, byBytes) << what;
                    // The same shortcuts hand units and uncoloured bytes to a visitor, in the
                    // pieces that the plain model of the formats reads (which Human Readable
                    // does not change).
                    if (format != OutputFormat::Template && count > 0 &&
                        !app->output.humanReadable) {
                        const std::string rendered = format_reference::Render(
                            format_reference::Units(*app, text), format, app->output.mergeRuns,
                            app->output.humanReadable, app->output.ignoreSpaces);
                        ASSERT_EQ(rendered, whole) << what;
                    }
                }
            }
        }
    }
}

// Smooth colours that hold for a whole batch of units (a narrow range, or a wide one over a
// long text) go out from one copy of the parts between units; the colour still changes
// inside runs, at batch ends and between pieces, as the character path (pieces of one byte,
// whose batches are too short to be held) and the plain model of the formats say.
TEST(GradientWriterRuns, ColoursHeldForAWholeBatchGiveWhatTheCharacterPathGives) {
    const std::string text =
        Repeat("word caf\xc3\xa9 \xe6\x97\xa5\xf0\x9f\x98\x80 <b>x</b> &amp; [i]y[/i] ", 120);
    const struct {
        int low;
        int high;
    } ranges[] = {{100, 101}, {3, 9}, {0, 255}};
    const OutputFormat formats[] = {OutputFormat::Font, OutputFormat::BBCode, OutputFormat::Span};
    for (OutputFormat format : formats) {
        for (const auto& range : ranges) {
            for (int humanReadable = 0; humanReadable < 2; ++humanReadable) {
                auto app = MakeApp();
                app->output.outputFormat = int(format);
                app->output.smooth = 1;
                app->selection.primary = range.low;
                app->selection.secondary = range.high;
                app->output.humanReadable = humanReadable;
                const std::string what = "format " + std::to_string(int(format)) + ", range " +
                                         std::to_string(range.low) + ".." +
                                         std::to_string(range.high) +
                                         (humanReadable ? ", human readable" : "");
                const std::string whole = Whole(*app, text);
                ASSERT_EQ(Pieces(*app, text, {1}), whole) << what;
                ASSERT_EQ(Pieces(*app, text, {200, 37, 1000}), whole) << what;
                if (!humanReadable) {
                    ASSERT_EQ(format_reference::Render(format_reference::Units(*app, text), format,
                                                       false, false, false),
                              whole)
                        << what;
                }
            }
        }
    }
}

// A text cut in two at every byte, so that a piece ends inside each character of a run, in a
// tag and in an entity, and the next piece starts with the rest of it; and short runs with
// markup between them, as the mixed text has them, so that a piece ends inside a tag or an
// entity between two runs and at each end of one.
TEST(GradientWriterRuns, EveryCutThroughARunGivesTheWholeFragment) {
    const std::string texts[] = {
        "x\xc3\xa9\xe6\x97\xa5\xe6\x9c\xac\xce\xb1\xf0\x9f\x98\x80y <b>b</b>&amp;\xe6\x97\xa5"
        "\xcc\x81\xf0\x9f\x98\x80\xf0\x9f\x8f\xbd\xe6\x97\xa5\xe2\x80\x8d\xf0\x9f\x98\x80"
        "\xce\xb1[i]\xf0\x9f\x87\xa9\xf0\x9f\x87\xaa\xe6\x97",
        "line <a href=\"x\">link</a> it\xc3\xa9 &lt; x<b><i>y</i></b>&amp;&#169; z&amp;<i>w</i>\n"
        "\xe6\x97\xa5<b>q",
    };
    for (const std::string& text : texts) {
        for (OutputFormat format : kFormats) {
            for (int options = 0; options < 8; ++options) {
                auto app = MakeApp();
                app->output.outputFormat = int(format);
                app->output.codePointUnits = options & 1;
                app->output.mergeRuns = (options >> 1) & 1;
                if (options & 4) {
                    // Smooth over a narrow range, so that units in a row share their colour.
                    app->output.smooth = 1;
                    app->selection.secondary = 7;
                }
                const std::string whole = Whole(*app, text);
                for (std::size_t cut = 1; cut < text.size(); ++cut) {
                    ASSERT_EQ(Pieces(*app, text, {cut, text.size()}), whole)
                        << testing::PrintToString(text) << ", format " << int(format)
                        << ", options " << options << ", cut at " << cut;
                }
            }
        }
    }
}

// A text of clusters cut at every byte, once and then one byte on, so that a piece ends
// inside each code point of a cluster and between them, and the cluster goes on in the next.
TEST(GradientWriterRuns, EveryCutThroughAClusterGivesTheWholeFragment) {
    const std::string clusters[] = {
        "Caf\xc3\xa9 e\xcc\x81t\xc3\xa9 \xf0\x9f\x91\x8d\xf0\x9f\x8f\xbd \xf0\x9f\x87\xa9"
        "\xf0\x9f\x87\xaa \xf0\x9f\x91\xa8\xe2\x80\x8d\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x91\xa7 "
        "<b>b</b> &amp; [i]x[/i] ",
        "\xe6\x97\xa5\xcc\x81\xcc\x82 \xf0\x9f\x87\xa9\xf0\x9f\x87\xaa\xf0\x9f\x87\xab\t\xe2\x9d\xa4"
        "\xef\xb8\x8f&k\xed\x95\x9c\xe1\x86\xa8\xd8\x80" "a\xcc\x81\xff\xcc\x82\x1b[1m\xcc\x81"
        "\x1b[38;2;1;2;3;\xe6\x97\xa5;4;5;6;7;8;9m\xcc\x81",
    };
    for (const std::string& text : clusters) {
        for (OutputFormat format : kFormats) {
            for (int options = 0; options < 8; ++options) {
                auto app = MakeApp();
                app->output.outputFormat = int(format);
                app->output.codePointUnits = options & 1;
                app->output.ignoreSpaces = (options >> 1) & 1;
                app->output.mergeRuns = (options >> 2) & 1;
                const std::string whole = Whole(*app, text);
                for (std::size_t cut = 1; cut < text.size(); ++cut) {
                    const std::string what = "format " + std::to_string(int(format)) +
                                             ", options " + std::to_string(options) +
                                             ", cut at " + std::to_string(cut);
                    ASSERT_EQ(Pieces(*app, text, {cut, text.size()}), whole) << what;
                    ASSERT_EQ(Pieces(*app, text, {cut, 1, text.size()}), whole) << what;
                }
            }
        }
    }
}

// The finder of runs of units: where each kind of character ends a run or not, under both
// unit rules, with the blocks of 16 (after a lead of letters) and without them.
TEST(GradientWriterRuns, TheRunFinderStopsWhereARunOfUnitsEnds) {
    const struct {
        const char* name;
        std::string text;
        std::size_t grapheme;   // the run's length under the grapheme rule
        std::size_t codePoint;  // and under the code point rule
        bool ascii;             // under the code point rule
    } cases[] = {
        {"letters to the end", "abc", 3, 3, true},
        {"a tag", "ab<c", 2, 2, true},
        {"an entity", "ab&c", 2, 2, true},
        {"a pair", "a\xc3\xa9" "b", 4, 4, false},
        {"CJK, Greek and an emoji", "a\xe6\x97\xa5\xce\xb1\xf0\x9f\x98\x80" "b", 11, 11, false},
        {"an acute", "a\xcc\x81" "b", 1, 4, false},
        {"a ZWJ after an emoji", "\xf0\x9f\x98\x80\xe2\x80\x8d", 4, 7, false},
        {"a regional indicator", "a\xf0\x9f\x87\xa9", 1, 5, false},
        {"a cut CJK character", "ab\xe6\x97", 2, 2, true},
        {"a cut emoji", "ab\xf0\x9f\x98", 2, 2, true},
        {"a surrogate", "ab\xed\xa0\x80", 2, 2, true},
        {"an overlong", "ab\xe0\x80\xaf", 2, 2, true},
        {"past U+10FFFF", "ab\xf4\x90\x80\x80", 2, 2, true},
        {"a stray continuation", "ab\x80", 2, 2, true},
        {"a CJK lead before a letter", "ab\xe6x", 2, 2, true},
    };
    const RunStops stops = writer_units::RunStopsOf(MarkupRules::Html, false);
    for (const auto& c : cases) {
        for (std::size_t lead : {0, 20, 31}) {
            const std::string text = std::string(lead, 'x') + c.text;
            const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
            for (ScanLevel level : {ScanLevel::Scalar, ScanLevel::Sse2, ScanLevel::Avx2}) {
                if (!ScanLevelAvailable(level)) continue;
                for (bool apartOnly : {false, true}) {
                    bool ascii = true;
                    const std::size_t run = KernelsAt(level).unitRunLength(
                        bytes, text.size(), stops, apartOnly, ascii);
                    const std::string what = std::string(c.name) + " after " +
                                             std::to_string(lead) + " letters at " +
                                             ScanLevelName(level) +
                                             (apartOnly ? ", grapheme rule" : "");
                    EXPECT_EQ(run, lead + (apartOnly ? c.grapheme : c.codePoint)) << what;
                    if (!apartOnly) {
                        EXPECT_EQ(ascii, c.ascii) << what;
                    }
                }
            }
        }
    }
}

// Each level's blocks against the byte loop from every offset of every edge's texts, with
// each format's stops.
TEST(GradientWriterRuns, TheRunFinderInBlocksAgreesWithItsByteLoop) {
    for (const auto& edge : kEdges) {
        for (const std::string& text : Placed(edge.text)) {
            const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
            for (int rules = 0; rules <= int(MarkupRules::None); ++rules) {
                for (bool ignoreSpaces : {false, true}) {
                    const RunStops stops =
                        writer_units::RunStopsOf(MarkupRules(rules), ignoreSpaces);
                    for (std::size_t at = 0; at < text.size(); ++at) {
                        for (bool apartOnly : {false, true}) {
                            bool asciiBytes = true;
                            const std::size_t byByte = KernelsAt(ScanLevel::Scalar).unitRunLength(
                                bytes + at, text.size() - at, stops, apartOnly, asciiBytes);
                            for (ScanLevel level : {ScanLevel::Sse2, ScanLevel::Avx2}) {
                                if (!ScanLevelAvailable(level)) continue;
                                bool asciiBlocks = true;
                                const std::size_t byBlock = KernelsAt(level).unitRunLength(
                                    bytes + at, text.size() - at, stops, apartOnly, asciiBlocks);
                                ASSERT_EQ(byBlock, byByte)
                                    << edge.name << " from " << at << " at " << ScanLevelName(level);
                                ASSERT_EQ(asciiBlocks, asciiBytes)
                                    << edge.name << " from " << at << " at " << ScanLevelName(level);
                            }
                        }
                    }
                }
            }
        }
    }
}

// The counting pass over stretches that end at character boundaries, as the parallel pass
// counts them, adds up to the count of the whole text; and where a stretch ends, the scanner
// is as one character a stretch leaves it, what the writer was handed last included.
TEST(GradientWriterRuns, StretchesCountWhatTheWholeTextCounts) {
    for (const auto& edge : kEdges) {
        const std::string text = std::string(40, 'x') + edge.text + std::string(90, 'y') +
                                 edge.text + std::string(30, 'z');
        std::vector<std::size_t> starts;  // where each character begins
        for (std::size_t at = 0; at < text.size(); ++at) {
            if ((static_cast<unsigned char>(text[at]) & 0xC0) != 0x80) starts.push_back(at);
        }
        starts.push_back(text.size());
        for (int options = 0; options < 4; ++options) {
            auto app = MakeApp();
            app->output.codePointUnits = options & 1;
            app->output.ignoreSpaces = (options >> 1) & 1;
            const long long whole =
                CountVisibleUnits(app->output, app->scanner, text.data(), text.size());
            MarkupScanner stepped{};
            long long steppedCount = 0;
            for (std::size_t i = 1; i < starts.size(); ++i) {
                const std::size_t cut = starts[i];
                steppedCount += CountUnitsFrom(app->output, stepped, text.data() + starts[i - 1],
                                               cut - starts[i - 1]);
                MarkupScanner scanner{};
                long long count = CountUnitsFrom(app->output, scanner, text.data(), cut);
                const std::string what = std::string(edge.name) + ", cut at " +
                                         std::to_string(cut) + ", options " +
                                         std::to_string(options);
                ASSERT_EQ(count, steppedCount) << what;
                ASSERT_EQ(scanner.lastOutput, stepped.lastOutput) << what;
                ASSERT_EQ(scanner.inTag, stepped.inTag) << what;
                ASSERT_EQ(scanner.entityState, stepped.entityState) << what;
                ASSERT_EQ(scanner.clusterOpen, stepped.clusterOpen) << what;
                if (cut == text.size()) break;
                count += CountUnitsFrom(app->output, scanner, text.data() + cut, text.size() - cut);
                count += CountUnitsAtEnd(app->output, scanner);
                ASSERT_EQ(count, whole) << what;
            }
        }
    }
}

// Checkpoints taken where the counting pass's windows reach carry what the writer was handed
// last (a unit, markup, ignored whitespace), which merged runs and colour codes go on from.
TEST(GradientWriterRuns, ChunksCutInsideWindowsGiveTheOnePassFragment) {
    std::string text;
    for (const auto& edge : kEdges) text += edge.text + " word  <i>x</i> &amp;\t" + std::string(50, 'y');
    const OutputFormat formats[] = {OutputFormat::Font, OutputFormat::MiniMessage,
                                    OutputFormat::Ansi, OutputFormat::BBCode};
    for (OutputFormat format : formats) {
        for (int options = 0; options < 4; ++options) {
            auto app = MakeApp();
            app->output.outputFormat = int(format);
            app->output.mergeRuns = options & 1;
            app->output.ignoreSpaces = (options >> 1) & 1;
            const std::string whole = Whole(*app, text);
            for (std::size_t chunkBytes : {70, 131, 300}) {
                ASSERT_EQ(writer_runs::Chunked(*app, text, ChunkSettings{2, chunkBytes}), whole)
                    << "format " << int(format) << ", options " << options << ", chunks of "
                    << chunkBytes;
            }
        }
    }
}

}  // namespace
