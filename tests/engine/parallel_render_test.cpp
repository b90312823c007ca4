// Tests of the chunked renderer against one colouring pass over the whole text: adversarial
// texts whose markup, characters and grapheme clusters straddle the chunk boundaries, every
// option, format and unit rule, 1 to 8 threads and chunks down to a single byte.
#include "output/parallel_render.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/engine_records.h"
#include "output/cluster_starts.h"
#include "output/gradient_writer.h"
#include "output/output_format.h"
#include "palette/palette.h"
#include "support/repeat_text.h"

namespace {

// The code point of the well-formed UTF-8 character at p.
std::int32_t FirstCodePoint(const unsigned char* p) {
    if (p[0] < 0x80) return p[0];
    const int n = p[0] >= 0xF0 ? 4 : p[0] >= 0xE0 ? 3 : 2;
    std::int32_t cp = p[0] & (0x7F >> n);
    for (int i = 1; i < n; ++i) cp = cp << 6 | (p[i] & 0x3F);
    return cp;
}

struct Options {
    const char* name;
    int smooth;
    int humanReadable;
    int ignoreSpaces;
    int utf8Text;
    int primary;
    int secondary;
    int roll;
    // The range's entries a few steps of red apart, so that with merging one colour runs
    // over many units and across many cuts.
    bool nearColours;
};

// Stepped and smooth, both directions, a range of two entries (the stepped cursor wraps at
// every second unit), and the byte mode.
const Options kOptions[] = {
    {"smooth", 1, 0, 0, 1, 0, 255, 0, false},
    {"stepped_two_entries", 0, 0, 0, 1, 40, 41, 3, false},
    {"stepped_reversed", 0, 1, 1, 1, 200, 17, 256, false},
    {"smooth_reversed_ignore_spaces", 1, 1, 1, 1, 250, 5, 100, false},
    {"bytes", 1, 0, 1, 0, 3, 90, 0, false},
    {"bytes_stepped", 0, 1, 0, 0, 90, 3, 7, false},
};
// Narrow ranges for merging: a smooth blend that changes colour every hundred units or so,
// the same with whitespace left uncoloured, and a range of one entry, one colour throughout.
const Options kNarrowOptions[] = {
    {"smooth_near_colours", 1, 0, 0, 1, 60, 61, 0, true},
    {"smooth_near_colours_ignore_spaces", 1, 0, 1, 1, 61, 60, 0, true},
    {"stepped_one_entry", 0, 0, 1, 1, 77, 77, 0, false},
};

struct Text {
    const char* name;
    std::string bytes;
};

// Each text is long enough to make many chunks of the small sizes below, and puts its
// trouble at every offset modulo those sizes by repeating a piece of odd length.
const std::vector<Text>& Texts() {
    static const std::vector<Text> texts = {
        {"plain", Repeat("gradient text ", 23)},
        {"tags", Repeat("a<b>bc</b> <i class=\"x>\">d</i>", 17)},
        {"entities", Repeat("x&amp;y&lt;&#169; &nbsp;z", 19)},
        {"entity_of_sixteen_characters", Repeat("&abcdefghijklmnopq r", 11)},
        {"tag_inside_entity", Repeat("&am<b>p;x&<i></i>lt;", 13)},
        // The tags inside one entity carry its collected bytes past the 255 of its buffer.
        {"entity_buffer_overflow", "a&" + Repeat("<tag-of-some-length>", 40) + "amp;b" +
                                       Repeat("&x<" + std::string(300, 'y') + ">;", 3)},
        {"utf8", Repeat("caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x98\x80!", 15)},
        {"cut_utf8", Repeat("\xe6\x97 \xf0\x9f\x98x\xc3\xc3\xa9\xed\xa0\x80\xf4\x90\x80\x80 ", 14)},
        {"utf8_without_ascii", Repeat("\xe6\x97\xa5\xc3\xa9\xf0\x9f\x98\x80", 40)},
        // Text without two ASCII characters in a row, cut between characters that stand
        // apart: around them a mark after a CJK letter, an emoji with a skin tone, an odd
        // number of flag letters, a ZWJ family, Hangul jamo, a prefix before a Greek letter,
        // a heart with its variation selector, a Devanagari conjunct, blanks and a broken byte.
        {"clusters_without_ascii_pairs",
         Repeat("\xe6\x97\xa5\xcc\x81\xce\xb1\xf0\x9f\x91\x8d\xf0\x9f\x8f\xbd\xf0\x9f\x87\xa9"
                "\xf0\x9f\x87\xaa\xf0\x9f\x87\xab \xf0\x9f\x91\xa8\xe2\x80\x8d\xf0\x9f\x91\xa9"
                "\xe1\x84\x80\xe1\x85\xa1\xe1\x86\xa8\xd8\x80\xce\xb2\xe2\x9d\xa4\xef\xb8\x8f"
                "\xe0\xa4\x95\xe0\xa5\x8d\xe0\xa4\xb7\xe6\x9c\xac\xff\xce\xb3 a\xe8\xaa\x9e", 9)},
        {"greek_words", Repeat("\xce\xb1\xce\xb2\xce\xb3 \xce\xb4\xce\xb5 \xcf\x80\xcf\x81\xce\xbf ", 12)},
        {"nul_bytes", Repeat(std::string("a\0b\0<\0>&\0;", 11) + " ", 16)},
        {"whitespace", Repeat("\t a\r\n  b \n", 25)},
        // Where one unit may run across an ASCII byte: a line break of two bytes, a mark
        // that combines with the letter before it, and a prefix that joins the digit after.
        {"joined_around_ascii", Repeat("x\r\ne\xcc\x81\xd8\x80" "1\r\n\r", 17)},
        {"unclosed_tag_at_end", Repeat("ab<i>c</i>", 20) + "de<unclosed tag and more"},
        {"unclosed_entity_at_end", Repeat("ab&lt;c", 25) + "de&unclo"},
        {"cut_utf8_at_end", Repeat("\xc3\xa9x", 60) + "\xf0\x9f\x98"},
        {"one_long_tag", "x<" + std::string(600, 'a') + ">y"},
        // Longer than the look-ahead for a ">" at a segment's start, so that segments start
        // inside it and must be counted again from the true state.
        {"tag_longer_than_the_look_ahead", "x<" + std::string(9000, 'a') + ">y&amp;z"},
        {"closers_outside_tags", Repeat("a>b>>c<d>e>", 21)},
        // Clusters of several code points between ASCII characters: a thumb with a skin
        // tone, a flag, a family joined by ZWJs, a letter with two marks, and a mark right
        // after a ">" outside a tag, which joins it.
        {"grapheme_clusters",
         Repeat("a\xf0\x9f\x91\x8d\xf0\x9f\x8f\xbd" "b\xf0\x9f\x87\xa9\xf0\x9f\x87\xaa"
                "\xf0\x9f\x91\xa8\xe2\x80\x8d\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x91\xa7"
                "c\r\ne\xcc\x81\xcc\xa3>\xcc\x81 ", 13)},
        {"bracket_tags", Repeat("a[b]bc[/b] [color=x]]d[&amp;", 17)},
        {"codes_and_escapes", Repeat("a&lb&&1\x1b[1;31mc\x1b\x1b[x&", 17)},
        // Where a colour code stops holding and where it goes on: whole escapes and codes
        // between units and blanks, an escape whose letters and digits are markup, and an
        // "&a" that is a code next to an "&" that is a character.
        {"codes_between_units",
         Repeat("ab\x1b[31mcd \x1b[0m e\x1b[m&af &&r g&a\x1b[1mh &z", 15)},
        {"markup_around_blanks", Repeat("a <b> c </b>d [i] e[/i] f", 19)},
        {"escape_unfinished_at_end", Repeat("ab\x1b[1;3", 1) + Repeat("x", 200) + "y\x1b[38;5"},
        {"ampersand_at_end", Repeat("a&bc &", 40)},
        {"escape_at_end", Repeat("a\x1b[mb ", 40) + "\x1b"},
    };
    return texts;
}

std::unique_ptr<Records> MakeApp(const Options& options) {
    auto app = std::make_unique<Records>();
    FillRollTable(app->display);
    RandomFill(app->edit);
    app->output.smooth = options.smooth;
    app->output.humanReadable = options.humanReadable;
    app->output.ignoreSpaces = options.ignoreSpaces;
    app->output.utf8Text = options.utf8Text;
    app->selection.primary = options.primary;
    app->selection.secondary = options.secondary;
    app->display.roll = options.roll;
    ComputeDisplayPalette(app->edit.palette, app->display);
    if (options.nearColours) {
        const PositionRange range = SelectedRange(app->selection, app->display);
        for (int k = range.low; k <= range.high; ++k) {
            app->display.displayPalette[k] = Rgb{std::uint8_t(200 + 5 * (k - range.low)), 30, 90};
        }
    }
    return app;
}

// The single-thread path: one colouring pass over the whole text.
std::string OnePass(Records& app, const std::string& text, long long& count,
                    bool previewPage = false) {
    count = CountVisibleUnits(app.output, app.scanner, text.data(), text.size());
    if (count == 0) return "";
    std::vector<char> buffer(FragmentCapacity(OutputStyleOf(app.output, previewPage), text.size()));
    const std::size_t n =
        WriteGradientHtml(app.output, app.selection, app.display, app.scanner, text.data(),
                          text.size(), count, buffer.data(), previewPage);
    return std::string(buffer.data(), n);
}

std::string Chunked(const Records& app, const std::string& text, const ChunkSettings& settings,
                    long long& count, bool previewPage = false) {
    const ChunkPlan plan = PlanChunks(app.output, text.data(), text.size(), settings);
    count = plan.count;
    if (plan.count == 0) return "";
    std::string out;
    const bool ok = ColourChunks(
        app.output, app.selection, app.display, text.data(), text.size(), plan, settings,
        [&](const char* bytes, std::size_t length) {
            out.append(bytes, length);
            return true;
        },
        previewPage);
    EXPECT_TRUE(ok);
    return out;
}

TEST(ParallelRender, EveryTextOptionThreadCountAndChunkSizeGivesTheOnePassFragment) {
    const std::size_t kChunkSizes[] = {1, 2, 3, 7, 64, 1 << 17};
    for (const Options& options : kOptions) {
        auto app = MakeApp(options);
        for (const Text& text : Texts()) {
            long long expectedCount = 0;
            const std::string expected = OnePass(*app, text.bytes, expectedCount);
            for (int threads = 1; threads <= 8; ++threads) {
                for (std::size_t chunkBytes : kChunkSizes) {
                    // A long text in tiny chunks shows nothing that a short one does not.
                    if (text.bytes.size() > 4096 && chunkBytes < 64) continue;
                    SCOPED_TRACE(std::string(options.name) + " / " + text.name + " / " +
                                 std::to_string(threads) + " threads / chunks of " +
                                 std::to_string(chunkBytes));
                    long long count = 0;
                    const std::string got = Chunked(*app, text.bytes, {threads, chunkBytes}, count);
                    ASSERT_EQ(count, expectedCount);
                    ASSERT_EQ(got, expected);
                }
            }
        }
    }
}

// Each line coloured on its own, one after another: the fragment of each line up to its line
// end (LF, or CR LF), then the line end.
std::string LineByLine(Records& app, const std::string& text, bool previewPage) {
    std::string out;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t feed = text.find('\n', at);
        const std::size_t next = feed == std::string::npos ? text.size() : feed + 1;
        std::size_t end = feed == std::string::npos ? text.size() : feed;
        if (feed != std::string::npos && end > at && text[end - 1] == '\r') --end;
        const std::string line = text.substr(at, end - at);
        const long long count =
            CountVisibleUnits(app.output, app.scanner, line.data(), line.size());
        std::vector<char> buffer(
            FragmentCapacity(OutputStyleOf(app.output, previewPage), line.size()));
        out.append(buffer.data(),
                   WriteGradientHtml(app.output, app.selection, app.display, app.scanner,
                                     line.data(), line.size(), count, buffer.data(), previewPage));
        out += text.substr(end, next - end);
        at = next;
    }
    return out;
}

// Lines in jobs of whole lines: each line's gradient as if coloured on its own, lines without
// units passing as they are, whatever the job size and thread count.
TEST(ParallelRender, LinesInJobsGiveEachLineItsOwnGradient) {
    const std::vector<Text> kLineTexts = {
        {"lines", Repeat("gradient text\nand more\r\n\n\r\nx\ry\n<b></b>\n  \t\n", 13) + "last"},
        {"markup across lines", Repeat("a<b\n>c&am\np;d\x1b[3\n1mz\n", 11)},
        {"one long line among short ones", "a\nb\n" + std::string(5000, 'y') + "\nc\r\n"},
        {"clusters", Repeat("e\xcc\x81\n\xf0\x9f\x87\xa9\xf0\x9f\x87\xaa\r\n\xe6\x97\xa5\n", 17)},
    };
    for (const Options& options : {kOptions[0], kOptions[3], kNarrowOptions[1]}) {
        for (OutputFormat format : {OutputFormat::Font, OutputFormat::Ansi, OutputFormat::BBCode}) {
            auto app = MakeApp(options);
            app->output.outputFormat = int(format);
            for (const Text& text : kLineTexts) {
                for (bool previewPage : {false, true}) {
                    const std::string expected = LineByLine(*app, text.bytes, previewPage);
                    for (const ChunkSettings& split :
                         {ChunkSettings{1, 1}, ChunkSettings{3, 7}, ChunkSettings{8, 64}}) {
                        SCOPED_TRACE(std::string(options.name) + " / format " +
                                     std::to_string(int(format)) + " / " + text.name +
                                     (previewPage ? " / page / " : " / ") +
                                     std::to_string(split.threads) + " threads / jobs of " +
                                     std::to_string(split.chunkBytes));
                        std::string got;
                        EXPECT_TRUE(ColourLinesInChunks(
                            app->output, app->selection, app->display, text.bytes.data(),
                            text.bytes.size(), split,
                            [&](const char* bytes, std::size_t length) {
                                got.append(bytes, length);
                                return true;
                            },
                            previewPage));
                        ASSERT_EQ(got, expected);
                    }
                }
            }
        }
    }
}

struct Format {
    const char* name;
    OutputFormat format;
    const char* outputTemplate;
};
const Format kFormatsToCheck[] = {
    {"font", OutputFormat::Font, ""},
    {"span", OutputFormat::Span, ""},
    {"bbcode", OutputFormat::BBCode, ""},
    {"minimessage", OutputFormat::MiniMessage, ""},
    {"ampersand", OutputFormat::Ampersand, ""},
    {"ansi", OutputFormat::Ansi, ""},
    {"ansi256", OutputFormat::Ansi256, ""},
    {"template", OutputFormat::Template, "[c/{hex}:{text}]"},
};

// A test of its own for each format, so that the formats run side by side.
class EveryFormat : public ::testing::TestWithParam<Format> {};

// Every format, with and without merging, under every unit rule, as itself and in the
// preview page's form: chunks carry an open element, a code in force and a held "&" or ESC
// across the cut, and only the last one ends the pass.
TEST_P(EveryFormat, AsItselfAndInThePreviewFormGivesTheOnePassFragment) {
    const Format& format = GetParam();
    struct Rule {
        const Options& options;
        int codePoints;
    };
    const Rule kRules[] = {
        {kOptions[0], 0},        {kOptions[3], 1},        {kOptions[5], 0},
        {kNarrowOptions[0], 0},  {kNarrowOptions[1], 1},  {kNarrowOptions[2], 0},
    };
    // Chunks of one byte on one thread cut at every boundary; on several threads the
    // segments after the first learn only afterwards what came before them.
    const ChunkSettings kSplits[] = {{1, 1}, {3, 7}, {8, 64}};
    for (int merge = 0; merge < 2; ++merge) {
        for (const Rule& rule : kRules) {
            auto app = MakeApp(rule.options);
            app->output.outputFormat = int(format.format);
            std::strcpy(app->output.outputTemplate, format.outputTemplate);
            app->output.mergeRuns = merge;
            app->output.codePointUnits = rule.codePoints;
            for (bool previewPage : {false, true}) {
                const std::string mode = std::string("merge ") + std::to_string(merge) + " " +
                                         rule.options.name + " code points " +
                                         std::to_string(rule.codePoints) +
                                         (previewPage ? " preview" : "");
                for (const Text& text : Texts()) {
                    long long expectedCount = 0;
                    const std::string expected =
                        OnePass(*app, text.bytes, expectedCount, previewPage);
                    for (const ChunkSettings& split : kSplits) {
                        if (text.bytes.size() > 4096 && split.chunkBytes < 64) continue;
                        SCOPED_TRACE(mode + " / " + text.name + " / " +
                                     std::to_string(split.threads) + " threads / chunks of " +
                                     std::to_string(split.chunkBytes));
                        long long count = 0;
                        const std::string got =
                            Chunked(*app, text.bytes, split, count, previewPage);
                        ASSERT_EQ(count, expectedCount);
                        ASSERT_EQ(got, expected);
                    }
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(ParallelRender, EveryFormat, ::testing::ValuesIn(kFormatsToCheck),
                         [](const ::testing::TestParamInfo<Format>& info) {
                             return std::string(info.param.name);
                         });

// Each checkpoint holds what counting the text up to it from the start gives: the units, the
// scanner's state and what the writer was handed last, which a chunk that starts there goes
// on from. The segments after the first are counted from a reset scanner and learn what came
// before them only afterwards.
TEST(ParallelRender, CheckpointsHoldWhatCountingUpToThemGives) {
    struct Case {
        const Options& options;
        OutputFormat format;
    };
    const Case kCases[] = {
        {kOptions[0], OutputFormat::Font},
        {kOptions[3], OutputFormat::Ansi},
        {kNarrowOptions[1], OutputFormat::Ampersand},
        {kOptions[4], OutputFormat::BBCode},
    };
    for (const Case& c : kCases) {
        auto app = MakeApp(c.options);
        app->output.outputFormat = int(c.format);
        for (const Text& text : Texts()) {
            for (const ChunkSettings& split : {ChunkSettings{4, 1}, ChunkSettings{8, 5}}) {
                SCOPED_TRACE(std::string(c.options.name) + " / " + text.name + " / " +
                             std::to_string(split.threads) + " threads / chunks of " +
                             std::to_string(split.chunkBytes));
                const ChunkPlan plan =
                    PlanChunks(app->output, text.bytes.data(), text.bytes.size(), split);
                ASSERT_FALSE(plan.checkpoints.empty());
                EXPECT_EQ(plan.checkpoints[0].offset, 0u);
                // One counting pass from the start, stopping at each checkpoint in turn.
                MarkupScanner scanner{};
                long long units = 0;
                std::size_t at = 0;
                for (const Checkpoint& point : plan.checkpoints) {
                    SCOPED_TRACE("at offset " + std::to_string(point.offset));
                    ASSERT_TRUE(point.offset == 0 || point.offset > at);
                    units += CountUnitsFrom(app->output, scanner, text.bytes.data() + at,
                                            point.offset - at);
                    at = point.offset;
                    EXPECT_NE(point.state.entityState, InEntity);
                    // No cluster that the next character could join runs across the cut: a
                    // cluster open there is of a character that stands apart (or ASCII), and
                    // so is the next one.
                    if (point.state.clusterOpen && point.offset < text.bytes.size()) {
                        const auto* next = reinterpret_cast<const unsigned char*>(
                            text.bytes.data() + point.offset);
                        const std::int32_t last = point.state.lastCodePoint;
                        EXPECT_TRUE(last < 0x80 || StandsApart(last)) << last;
                        EXPECT_TRUE(next[0] < 0x80 || StandsApart(FirstCodePoint(next))) << int(next[0]);
                    }
                    EXPECT_EQ(point.unit, units);
                    EXPECT_EQ(point.state.inTag, scanner.inTag);
                    EXPECT_EQ(point.state.inEscape, scanner.inEscape);
                    EXPECT_EQ(point.state.introducer, scanner.introducer);
                    EXPECT_EQ(point.state.lastOutput, scanner.lastOutput);
                }
            }
        }
    }
}

TEST(ParallelRender, TextWithoutVisibleUnitsCountsNone) {
    auto app = MakeApp(kOptions[3]);  // Ignore Whitespace
    const std::string text = Repeat("<p> \t</p>\n", 50);
    EXPECT_EQ(PlanChunks(app->output, text.data(), text.size(), {4, 8}).count, 0);
    EXPECT_EQ(PlanChunks(app->output, "", 0, {4, 8}).count, 0);
}

// Where a cut may fall in UTF-8 text: between two ASCII characters, and also between
// characters that stand apart, so that text in Greek or CJK is cut as often as Latin text;
// never inside a cluster that has no such place.
TEST(ParallelRender, TextWithoutAsciiPairsIsCutBetweenCharactersThatStandApart) {
    auto app = MakeApp(kOptions[0]);
    const struct {
        const char* name;
        std::string text;
        bool cut;
    } kCases[] = {
        {"CJK", Repeat("\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e", 400), true},
        {"Greek words", Repeat("\xce\xb1\xce\xb2\xce\xb3 \xce\xb4\xce\xb5 ", 300), true},
        {"one letter with a thousand marks", "e" + Repeat("\xcc\x81", 1000), false},
        {"a ZWJ chain", Repeat("\xf0\x9f\x91\xa8\xe2\x80\x8d", 400), false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const ChunkPlan plan = PlanChunks(app->output, c.text.data(), c.text.size(), {4, 64});
        if (c.cut) {
            EXPECT_GT(plan.checkpoints.size(), c.text.size() / 128);
        } else {
            EXPECT_EQ(plan.checkpoints.size(), 1u);
        }
    }
}

// A failed write ends the work without waiting for the rest: no more output is asked for,
// and no thread is left behind.
TEST(ParallelRender, AFailingSinkStopsTheWork) {
    auto app = MakeApp(kOptions[0]);
    const std::string text = Repeat("some <b>text</b> &amp; more ", 200);
    for (int threads : {1, 2, 8}) {
        const ChunkSettings settings{threads, 16};
        const ChunkPlan plan = PlanChunks(app->output, text.data(), text.size(), settings);
        ASSERT_GT(plan.checkpoints.size(), 20u);
        int calls = 0;
        const bool ok =
            ColourChunks(app->output, app->selection, app->display, text.data(), text.size(), plan,
                         settings, [&](const char*, std::size_t) { return ++calls < 3; });
        EXPECT_FALSE(ok);
        EXPECT_EQ(calls, 3) << threads << " threads";
    }
}

// A sink that keeps the threads waiting longer than they stay awake (a pipe whose reader is
// slow), so that they sleep: each is woken by the hand-off it waits for, or by a stop.
TEST(ParallelRender, ThreadsThatSleepForASlowSinkAreWokenByItsHandOffsAndItsStop) {
    auto app = MakeApp(kOptions[0]);
    const std::string text = Repeat("some <b>text</b> &amp; more ", 200);
    long long count = 0;
    const std::string expected = OnePass(*app, text, count);
    const struct {
        int failAt;  // the call of the sink that fails; 0 for none
    } cases[] = {{0}, {4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failAt ? "failing sink" : "sink that never fails");
        const ChunkSettings settings{4, 64};
        const ChunkPlan plan = PlanChunks(app->output, text.data(), text.size(), settings);
        ASSERT_GT(plan.checkpoints.size(), 40u);
        int calls = 0;
        std::string out;
        const bool ok =
            ColourChunks(app->output, app->selection, app->display, text.data(), text.size(), plan,
                         settings, [&](const char* bytes, std::size_t length) {
                             if (++calls <= 4)
                                 std::this_thread::sleep_for(std::chrono::milliseconds(15));
                             out.append(bytes, length);
                             return calls != c.failAt;
                         });
        if (c.failAt) {
            EXPECT_FALSE(ok);
            EXPECT_EQ(calls, c.failAt);
        } else {
            EXPECT_TRUE(ok);
            EXPECT_TRUE(out == expected);
        }
    }
}

}  // namespace
