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

#include "app_state.h"
#include "output/output_format.h"
#include "output/parallel_render.h"
#include "palette/palette.h"
#include "writer_runs.h"

namespace {

using writer_runs::Pieces;
using writer_runs::Whole;

std::unique_ptr<AppState> MakeApp() {
    auto app = std::make_unique<AppState>();
    FillRollTable(*app);
    for (int p = 0; p < 256; ++p) {
        app->displayPalette[p] =
            Rgb{std::uint8_t(p), std::uint8_t((3 * p + 1) & 0xff), std::uint8_t(255 - p)};
    }
    app->utf8Text = 1;
    // Stepped colours: neighbouring units differ, and where units start and end is what
    // these tests look at.
    app->smooth = 0;
    app->primary = 5;
    app->secondary = 200;
    std::strcpy(app->outputTemplate, "{{{r}|{text}|{hex}}}");
    return app;
}

std::string Repeated(const std::string& unit, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += unit;
    return text;
}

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
    {"pairs across every window boundary", Repeated("\xc3\xa9", 70) + "a" + Repeated("\xc3\xa9", 70)},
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
const OutputFormat kFormats[] = {OutputFormat::Font,      OutputFormat::BBCode,
                                 OutputFormat::MiniMessage, OutputFormat::Ampersand,
                                 OutputFormat::Ansi,      OutputFormat::Template};

TEST(GradientWriterRuns, ShortcutsGiveWhatTheCharacterPathGives) {
    for (const auto& edge : kEdges) {
        for (const std::string& text : Placed(edge.text)) {
            for (OutputFormat format : kFormats) {
                // Both unit rules, with and without Ignore Whitespace: the scanner's options.
                for (int options = 0; options < 4; ++options) {
                    auto app = MakeApp();
                    app->outputFormat = int(format);
                    app->codePointUnits = options & 1;
                    app->ignoreSpaces = (options >> 1) & 1;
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
            app->codePointUnits = options & 1;
            app->ignoreSpaces = (options >> 1) & 1;
            const long long whole = CountVisibleUnits(*app, text.data(), text.size());
            MarkupScanner stepped{};
            long long steppedCount = 0;
            for (std::size_t i = 1; i < starts.size(); ++i) {
                const std::size_t cut = starts[i];
                steppedCount += CountUnitsFrom(*app, stepped, text.data() + starts[i - 1],
                                               cut - starts[i - 1]);
                MarkupScanner scanner{};
                long long count = CountUnitsFrom(*app, scanner, text.data(), cut);
                const std::string what = std::string(edge.name) + ", cut at " +
                                         std::to_string(cut) + ", options " +
                                         std::to_string(options);
                ASSERT_EQ(count, steppedCount) << what;
                ASSERT_EQ(scanner.lastOutput, stepped.lastOutput) << what;
                ASSERT_EQ(scanner.inTag, stepped.inTag) << what;
                ASSERT_EQ(scanner.entityState, stepped.entityState) << what;
                ASSERT_EQ(scanner.clusterOpen, stepped.clusterOpen) << what;
                if (cut == text.size()) break;
                count += CountUnitsFrom(*app, scanner, text.data() + cut, text.size() - cut);
                count += CountUnitsAtEnd(*app, scanner);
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
            app->outputFormat = int(format);
            app->mergeRuns = options & 1;
            app->ignoreSpaces = (options >> 1) & 1;
            const std::string whole = Whole(*app, text);
            for (std::size_t chunkBytes : {70, 131, 300}) {
                const ChunkSettings settings{2, chunkBytes};
                const ChunkPlan plan = PlanChunks(*app, text.data(), text.size(), settings);
                std::string chunked;
                ColourChunks(*app, text.data(), text.size(), plan, settings,
                             [&](const char* bytes, std::size_t n) {
                                 chunked.append(bytes, n);
                                 return true;
                             });
                ASSERT_EQ(chunked, whole) << "format " << int(format) << ", options " << options
                                          << ", chunks of " << chunkBytes;
            }
        }
    }
}

}  // namespace
