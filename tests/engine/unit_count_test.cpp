// Tests of the counting pass's windows against the per-character rules: each text is counted
// whole (the windows take every stretch of 64 bytes they can) and a character at a time
// (too short for a window, so the scanner's own rules and the step loop decide), and both
// must give the same units and leave the scanner alike; the checkpoints of a chunked count
// must hold what counting up to them a character at a time holds.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "support/engine_records.h"
#include "output/cluster_starts.h"
#include "output/gradient_writer.h"
#include "output/markup_scanner.h"
#include "output/output_format.h"
#include "output/parallel_render.h"
#include "palette/palette.h"
#include "support/repeat_text.h"

namespace {

std::unique_ptr<Records> MakeApp(OutputFormat format, int options) {
    auto app = std::make_unique<Records>();
    FillRollTable(app->display);
    RandomFill(app->edit);
    app->output.utf8Text = 1;
    app->output.outputFormat = int(format);
    app->output.codePointUnits = options & 1;
    app->output.ignoreSpaces = (options >> 1) & 1;
    return app;
}

// What a window reads from its masks, and what it leaves to the scanner, each where it can
// go wrong: at the window's first and last bytes, across its end, and after a character
// that a cluster holds.
const struct {
    const char* name;
    std::string text;
} kEdges[] = {
    // Clusters that the windows take by the grapheme rules.
    {"an acute after e", "e\xcc\x81"},
    {"an acute after a Greek letter", "\xce\xb1\xcc\x81\xce\xb2"},
    {"an acute after a CJK character", "\xe6\x97\xa5\xcc\x81\xe6\x9c\xac"},
    {"an acute after an emoji", "\xf0\x9f\x98\x80\xcc\x81"},
    {"two acutes after whitespace", " \xcc\x81\xcc\x81\t\xcc\x81"},
    {"an acute after a tag and after an entity", "<b>\xcc\x81&amp;\xcc\x81"},
    {"a skin tone", "\xf0\x9f\x91\x8d\xf0\x9f\x8f\xbd"},
    {"a family joined by ZWJ", "\xf0\x9f\x91\xa8\xe2\x80\x8d\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x91\xa7"},
    {"a ZWJ before a letter", "\xe2\x80\x8d" "a\xe2\x80\x8d"},
    {"two flags", "\xf0\x9f\x87\xa9\xf0\x9f\x87\xaa\xf0\x9f\x87\xab\xf0\x9f\x87\xb7"},
    {"three regional indicators", "\xf0\x9f\x87\xa9\xf0\x9f\x87\xaa\xf0\x9f\x87\xab x"},
    {"Hangul jamo", "\xe1\x84\x80\xe1\x85\xa1\xe1\x86\xa8"},
    {"Hangul syllables and a trailing jamo", "\xed\x95\x9c\xea\xb5\xad\xe1\x86\xa8"},
    {"a prepended mark before a letter", "\xd8\x80" "a\xd8\x80\xe6\x97\xa5"},
    {"a prepended mark before a close and a semicolon", "\xd8\x80>\xd8\x80;"},
    {"a prepended mark before a tag and an entity", "\xd8\x80<i>\xd8\x80&lt;"},
    {"a variation selector", "\xe2\x9d\xa4\xef\xb8\x8f"},
    {"a spacing mark", "a\xe0\xa4\x83"},
    {"a cluster of marks longer than a window", "a" + Repeat("\xcc\x81", 40)},
    // Markup the masks read, and what they leave to the scanner.
    {"a tag", "<a href=\"x\">"},
    {"a tag longer than a window", "<" + std::string(80, 't') + ">"},
    {"a tag inside a tag", "<a<b>c>"},
    {"a close outside a tag", "a>b"},
    {"UTF-8 inside a tag", "<a \xe6\x97\xa5\xcc\x81\xff>"},
    {"plain entities", "&amp;&lt;&#169;"},
    {"an entity of fifteen characters", "&abcdefghijklmn;"},
    {"an entity of sixteen characters", "&abcdefghijklmnopq;"},
    {"an entity with an ampersand inside", "&a&b;"},
    {"an entity with a tag inside", "&a<b>c;"},
    {"an entity with a close inside", "&a>b;"},
    {"an entity with UTF-8 inside", "&\xc3\xa9\xe6\x97\xa5;"},
    {"an entity with whitespace inside", "& a\tb;"},
    {"an entity that does not end", "&abc"},
    {"brackets", "[b]x[/b]"},
    {"formatting codes", "&a&kx&"},
    {"formatting codes in both cases", "&0&9&F&K&O&R&f&r&l"},
    {"an ampersand before letters that are not codes", "&g&j&p&G&z&&"},
    {"ampersands before an ampersand and a code", "&&&a&&b"},
    {"an ampersand before whitespace and a NUL", std::string("& &\t&\0x", 8)},
    {"an ampersand before UTF-8", "&\xc3\xa9&\xe6\x97\xa5&\xf0\x9f\x98\x80"},
    {"an acute after an ampersand", "&\xcc\x81&a\xcc\x81"},
    {"a prepended mark before an ampersand", "\xd8\x80&g\xd8\x80&a"},
    {"an ampersand before a broken byte", "&\x80&\xe6\x97"},
    {"an escape", "\x1b[31mred"},
    // Bytes that are not well formed.
    {"overlong forms", "\xc0\x80\xc1\xbf\xe0\x80\x80\xf0\x80\x80\x80"},
    {"a surrogate", "\xed\xa0\x80"},
    {"past U+10FFFF", "\xf4\x90\x80\x80\xf5\x80\x80\x80\xff"},
    {"continuations alone", "a\x80\xbf" "b"},
    {"a lead short of its continuations", "\xe6\x97" "a\xf0\x9f\x98" "b"},
    {"the last code points of each length", "\xdf\xbf\xef\xbf\xbf\xf4\x8f\xbf\xbf"},
    {"whitespace and a NUL", std::string("a \t\r\n\0b", 7)},
};

// The edge alone and three times over after a stretch of letters that puts it across every
// block and window boundary, and at the end of the text, where fewer bytes than a window
// takes are left.
std::vector<std::string> Placed(const std::string& edge) {
    std::vector<std::string> texts;
    for (std::size_t before : {0, 1, 15, 48, 60, 61, 62, 63, 64, 65, 127}) {
        texts.push_back(std::string(before, 'x') + edge + std::string(70, 'y'));
        texts.push_back(std::string(before, 'x') + edge + " " + edge + "\xce\xb1" + edge +
                        std::string(70, 'z'));
    }
    for (std::size_t before : {64, 66, 67, 68, 130}) texts.push_back(std::string(before, 'x') + edge);
    return texts;
}

// A format of each kind of markup: HTML, brackets, angle tags, formatting codes, escapes,
// and none.
const OutputFormat kFormats[] = {OutputFormat::Font,      OutputFormat::BBCode,
                                 OutputFormat::MiniMessage, OutputFormat::Ampersand,
                                 OutputFormat::Ansi,      OutputFormat::Template};

// The count of text[0..length) a character at a time, and the scanner it leaves.
long long CountByCharacters(const Records& app, const std::string& text, std::size_t length,
                            MarkupScanner& scanner) {
    scanner = MarkupScanner{};
    long long count = 0;
    for (std::size_t at = 0; at < length;) {
        std::size_t next = at + 1;
        while (next < length && (static_cast<unsigned char>(text[next]) & 0xC0) == 0x80) ++next;
        count += CountUnitsFrom(app.output, scanner, text.data() + at, next - at);
        at = next;
    }
    return count;
}

// The scanner's fields that the next character or the colouring pass reads.
std::string Fields(const MarkupScanner& s) {
    std::string fields = "tag " + std::to_string(s.inTag) + " entity " +
                         std::to_string(s.entityState) + " escape " + std::to_string(s.inEscape) +
                         " held " + std::to_string(s.introducer) + " last output " +
                         std::to_string(s.lastOutput) + " cluster " + std::to_string(s.clusterOpen);
    if (s.clusterOpen) {
        fields += " of " + std::to_string(s.lastCodePoint) + " state " + std::to_string(s.breakState);
    }
    return fields;
}

// The windows' count of the whole text and the scanner they leave, against the count a
// character at a time.
void ExpectWindowsCountAsCharacters(const Records& app, const std::string& text,
                                    const std::string& what) {
    MarkupScanner whole{};
    const long long count = CountUnitsFrom(app.output, whole, text.data(), text.size());
    MarkupScanner stepped{};
    const long long expected = CountByCharacters(app, text, text.size(), stepped);
    ASSERT_EQ(count, expected) << what;
    ASSERT_EQ(Fields(whole), Fields(stepped)) << what;
}

TEST(UnitCount, WindowsCountWhatTheCharacterRulesCount) {
    for (const auto& edge : kEdges) {
        for (const std::string& text : Placed(edge.text)) {
            for (OutputFormat format : kFormats) {
                for (int options = 0; options < 4; ++options) {
                    auto app = MakeApp(format, options);
                    ExpectWindowsCountAsCharacters(*app, text,
                                                   std::string(edge.name) + " in " +
                                                       testing::PrintToString(text) + ", format " +
                                                       std::to_string(int(format)) + ", options " +
                                                       std::to_string(options));
                    if (HasFatalFailure()) return;
                }
            }
        }
    }
}

// The same mark and letter after each code point of U+0100..U+02FF in turn and after
// whitespace: the windows remember clusters they took, and each of these is one only for
// what came before it, which joins the mark or, as whitespace, does not.
TEST(UnitCount, ClustersTakenBeforeAnswerOnlyForWhatCameBefore) {
    std::string text;
    for (int cp = 0x100; cp < 0x300; ++cp) {
        text += char(0xC0 | (cp >> 6));
        text += char(0x80 | (cp & 0x3F));
        text += "\xcc\x81x \xcc\x81x ";
    }
    text += std::string(70, 'y');
    for (OutputFormat format : kFormats) {
        for (int options = 0; options < 4; ++options) {
            auto app = MakeApp(format, options);
            ExpectWindowsCountAsCharacters(
                *app, text, "format " + std::to_string(int(format)) + ", options " +
                                std::to_string(options));
            if (HasFatalFailure()) return;
        }
    }
}

// Clusters the windows take from what they remember, each met whole at the start of the
// text and then again with the end of a window at every byte inside it (the letters before
// it fill the first two windows up to there), where what is remembered holds only up to the
// window's end and the next window takes the cluster.
TEST(UnitCount, KnownClustersAcrossAWindowEndGoToTheNextWindow) {
    const struct {
        const char* name;
        std::string cluster;
    } kClusters[] = {
        {"an acute after e", "e\xcc\x81"},
        {"a skin tone", "\xf0\x9f\x91\x8d\xf0\x9f\x8f\xbd"},
        {"a family joined by ZWJ",
         "\xf0\x9f\x91\xa8\xe2\x80\x8d\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x91\xa7"},
        {"a flag", "\xf0\x9f\x87\xa9\xf0\x9f\x87\xaa"},
        {"marks after a letter", "a\xcc\x81\xcc\x82\xcc\x83\xcc\x84"},
    };
    for (const auto& known : kClusters) {
        const std::string start = known.cluster + " " + known.cluster + " ";
        for (std::size_t inside = 1; inside < known.cluster.size(); ++inside) {
            // The cluster's bytes before the window's end, and the same cluster with a mark
            // more, whose remembered bytes differ past the end only.
            for (const std::string& again : {known.cluster, known.cluster + "\xcc\x81"}) {
                const std::string text = start + std::string(128 - inside - start.size(), 'x') +
                                         again + " " + known.cluster + std::string(70, 'y');
                for (OutputFormat format : kFormats) {
                    for (int options = 0; options < 4; ++options) {
                        auto app = MakeApp(format, options);
                        ExpectWindowsCountAsCharacters(
                            *app, text,
                            std::string(known.name) + " with " + std::to_string(inside) +
                                " bytes before the window's end in " +
                                testing::PrintToString(text) + ", format " +
                                std::to_string(int(format)) + ", options " + std::to_string(options));
                        if (HasFatalFailure()) return;
                    }
                }
            }
        }
    }
}

// The fields of a scanner at a checkpoint. A chunk starts between two characters that no
// grapheme rule joins, so there a cluster whose last code point is below U+0300 or stands
// apart is as good as none: a segment counted from a reset scanner may start there.
std::string CheckpointFields(MarkupScanner s) {
    if (s.clusterOpen && (s.lastCodePoint < 0x300 || StandsApart(s.lastCodePoint))) {
        s.clusterOpen = 0;
    }
    return Fields(s);
}

// A text made of every edge, cut into chunks of sizes that put the cuts inside the windows:
// each checkpoint's unit and scanner are those of counting up to it a character at a time.
TEST(UnitCount, CheckpointsHoldWhatCountingUpToThemHolds) {
    std::string text;
    for (const auto& edge : kEdges) text += edge.text + " word <i>x</i> &amp; " + std::string(50, 'y');
    for (OutputFormat format : {OutputFormat::Font, OutputFormat::MiniMessage,
                                OutputFormat::Ampersand, OutputFormat::Ansi}) {
        for (int options = 0; options < 4; ++options) {
            auto app = MakeApp(format, options);
            for (int threads : {1, 3}) {
                for (std::size_t chunkBytes : {67, 131, 500}) {
                    const ChunkPlan plan = PlanChunks(app->output, text.data(), text.size(),
                                                      ChunkSettings{threads, chunkBytes});
                    for (const Checkpoint& point : plan.checkpoints) {
                        MarkupScanner stepped{};
                        const long long units = CountByCharacters(*app, text, point.offset, stepped);
                        const std::string what = "format " + std::to_string(int(format)) +
                                                 ", options " + std::to_string(options) + ", " +
                                                 std::to_string(threads) + " threads, chunks of " +
                                                 std::to_string(chunkBytes) + ", checkpoint at " +
                                                 std::to_string(point.offset);
                        ASSERT_EQ(point.unit, units) << what;
                        ASSERT_EQ(CheckpointFields(point.state), CheckpointFields(stepped)) << what;
                    }
                }
            }
        }
    }
}

}  // namespace
