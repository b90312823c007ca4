// Tests of the chunked renderer against one colouring pass over the whole text: adversarial
// texts whose markup, characters and grapheme clusters straddle the chunk boundaries, every
// option, format and unit rule, 1 to 8 threads and chunks down to a single byte.
#include "output/parallel_render.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app_state.h"
#include "output/gradient_writer.h"
#include "output/output_format.h"
#include "palette/palette.h"

namespace {

struct Options {
    const char* name;
    int smooth;
    int humanReadable;
    int ignoreSpaces;
    int utf8Text;
    int primary;
    int secondary;
    int roll;
};

// Stepped and smooth, both directions, a range of two entries (the stepped cursor wraps at
// every second unit), and the byte mode.
const Options kOptions[] = {
    {"smooth", 1, 0, 0, 1, 0, 255, 0},
    {"stepped_two_entries", 0, 0, 0, 1, 40, 41, 3},
    {"stepped_reversed", 0, 1, 1, 1, 200, 17, 256},
    {"smooth_reversed_ignore_spaces", 1, 1, 1, 1, 250, 5, 100},
    {"bytes", 1, 0, 1, 0, 3, 90, 0},
    {"bytes_stepped", 0, 1, 0, 0, 90, 3, 7},
};

std::string Repeat(const std::string& piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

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
    };
    return texts;
}

std::unique_ptr<AppState> MakeApp(const Options& options) {
    auto app = std::make_unique<AppState>();
    FillRollTable(*app);
    RandomFill(*app);
    app->smooth = options.smooth;
    app->humanReadable = options.humanReadable;
    app->ignoreSpaces = options.ignoreSpaces;
    app->utf8Text = options.utf8Text;
    app->primary = options.primary;
    app->secondary = options.secondary;
    app->roll = options.roll;
    ComputeDisplayPalette(*app);
    return app;
}

// The single-thread path: one colouring pass over the whole text.
std::string OnePass(AppState& app, const std::string& text, long long& count) {
    count = CountVisibleUnits(app, text.data(), text.size());
    if (count == 0) return "";
    std::vector<char> buffer(FragmentCapacity(app, text.size()));
    const std::size_t n = WriteGradientHtml(app, text.data(), text.size(), count, buffer.data());
    return std::string(buffer.data(), n);
}

std::string Chunked(const AppState& app, const std::string& text, const ChunkSettings& settings,
                    long long& count) {
    const ChunkPlan plan = PlanChunks(app, text.data(), text.size(), settings);
    count = plan.count;
    if (plan.count == 0) return "";
    std::string out;
    const bool ok = ColourChunks(app, text.data(), text.size(), plan, settings,
                                 [&](const char* bytes, std::size_t length) {
                                     out.append(bytes, length);
                                     return true;
                                 });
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

// Every format, with and without merging, under both unit rules: where chunks give the one
// pass's bytes they are used and checked against it; merged runs and state codes carry the
// colour across a cut, so there the chunks are never used.
TEST(ParallelRender, EveryFormatIsChunkedOnlyWhereItGivesTheOnePassFragment) {
    struct Format {
        OutputFormat format;
        const char* outputTemplate;
        bool stateCodes;
    };
    const Format kFormatsToCheck[] = {
        {OutputFormat::Font, "", false},
        {OutputFormat::Span, "", false},
        {OutputFormat::BBCode, "", false},
        {OutputFormat::MiniMessage, "", true},
        {OutputFormat::Ampersand, "", true},
        {OutputFormat::Ansi, "", true},
        {OutputFormat::Ansi256, "", true},
        {OutputFormat::Template, "[c/{hex}:{text}]", false},
    };
    const std::size_t kChunkSizes[] = {1, 3, 7, 64};
    for (const Format& format : kFormatsToCheck) {
        for (int merge = 0; merge < 2; ++merge) {
            for (int codePoints = 0; codePoints < 2; ++codePoints) {
                auto app = MakeApp(kOptions[codePoints ? 3 : 0]);
                app->outputFormat = int(format.format);
                std::strcpy(app->outputTemplate, format.outputTemplate);
                app->mergeRuns = merge;
                app->codePointUnits = codePoints;
                const std::string mode = std::to_string(int(format.format)) + " merge " +
                                         std::to_string(merge) + " code points " +
                                         std::to_string(codePoints);
                const bool exact = !format.stateCodes && !merge;
                ASSERT_EQ(ChunkedPassIsExact(*app), exact) << mode;
                // The preview page escapes what is not HTML: only font and span keep it.
                const bool html = format.format == OutputFormat::Font ||
                                  format.format == OutputFormat::Span;
                EXPECT_EQ(ChunkedPassIsExact(*app, true), exact && html) << mode;
                if (!exact) continue;
                for (const Text& text : Texts()) {
                    long long expectedCount = 0;
                    const std::string expected = OnePass(*app, text.bytes, expectedCount);
                    for (int threads : {1, 3, 8}) {
                        for (std::size_t chunkBytes : kChunkSizes) {
                            if (text.bytes.size() > 4096 && chunkBytes < 64) continue;
                            SCOPED_TRACE(mode + " / " + text.name + " / " +
                                         std::to_string(threads) + " threads / chunks of " +
                                         std::to_string(chunkBytes));
                            long long count = 0;
                            const std::string got =
                                Chunked(*app, text.bytes, {threads, chunkBytes}, count);
                            ASSERT_EQ(count, expectedCount);
                            ASSERT_EQ(got, expected);
                        }
                    }
                }
            }
        }
    }
}

TEST(ParallelRender, CheckpointsAreInOrderOutsideEntitiesWithTheUnitsBeforeThem) {
    auto app = MakeApp(kOptions[0]);
    for (const Text& text : Texts()) {
        SCOPED_TRACE(text.name);
        const ChunkPlan plan = PlanChunks(*app, text.bytes.data(), text.bytes.size(), {4, 5});
        ASSERT_FALSE(plan.checkpoints.empty());
        EXPECT_EQ(plan.checkpoints[0].offset, 0u);
        for (std::size_t i = 0; i < plan.checkpoints.size(); ++i) {
            const Checkpoint& point = plan.checkpoints[i];
            if (i > 0) {
                EXPECT_GT(point.offset, plan.checkpoints[i - 1].offset);
            }
            EXPECT_NE(point.state.entityState, InEntity);
            // No cluster that the next character could join runs across the cut.
            EXPECT_FALSE(point.state.clusterOpen && point.state.lastCodePoint >= 0x80)
                << "at offset " << point.offset;
            long long before = CountVisibleUnits(*app, text.bytes.data(), point.offset);
            EXPECT_EQ(point.unit, before) << "at offset " << point.offset;
            EXPECT_EQ(point.state.inTag, app->scanner.inTag) << "at offset " << point.offset;
        }
    }
}

TEST(ParallelRender, TextWithoutVisibleUnitsCountsNone) {
    auto app = MakeApp(kOptions[3]);  // Ignore Whitespace
    const std::string text = Repeat("<p> \t</p>\n", 50);
    EXPECT_EQ(PlanChunks(*app, text.data(), text.size(), {4, 8}).count, 0);
    EXPECT_EQ(PlanChunks(*app, "", 0, {4, 8}).count, 0);
}

// A failed write ends the work without waiting for the rest: no more output is asked for,
// and no thread is left behind.
TEST(ParallelRender, AFailingSinkStopsTheWork) {
    auto app = MakeApp(kOptions[0]);
    const std::string text = Repeat("some <b>text</b> &amp; more ", 200);
    for (int threads : {1, 2, 8}) {
        const ChunkSettings settings{threads, 16};
        const ChunkPlan plan = PlanChunks(*app, text.data(), text.size(), settings);
        ASSERT_GT(plan.checkpoints.size(), 20u);
        int calls = 0;
        const bool ok = ColourChunks(*app, text.data(), text.size(), plan, settings,
                                     [&](const char*, std::size_t) { return ++calls < 3; });
        EXPECT_FALSE(ok);
        EXPECT_EQ(calls, 3) << threads << " threads";
    }
}

}  // namespace
