// Tests of the colouring pass's walk over clusters and of the walks each thread keeps and
// hands on again: from every kind of state the scanner can be in before them, under every
// rule, a walk and its replays must give the sink what the per-character path gives it and
// leave the scanner as that path leaves it; and texts that meet the same clusters again, in
// pieces, in chunks on several threads and under other options, give what they gave before.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "support/engine_records.h"
#include "format_reference.h"
#include "output/gradient_writer.h"
#include "output/markup_scanner.h"
#include "output/output_format.h"
#include "output/parallel_render.h"
#include "output/plain_run.h"
#include "output/unit_scanner.h"
#include "palette/palette.h"
#include "support/repeat_text.h"
#include "writer_runs.h"

namespace {

using writer_runs::Pieces;
using writer_runs::Whole;
using writer_units::UnitRule;
using writer_units::UnitScanner;

// Every call the scanner makes, in order, with its bytes: 'B' for Begin(), 'T' for Text(),
// 'P' and 'M' for Pass() of ignored whitespace and of markup.
struct Call {
    char kind;
    std::string bytes;
    bool operator==(const Call& other) const { return kind == other.kind && bytes == other.bytes; }
};
using Calls = std::vector<Call>;

void PrintTo(const Call& call, std::ostream* out) {
    *out << call.kind << testing::PrintToString(call.bytes);
}

struct RecordingSink {
    static constexpr bool kWantsBytes = true;
    Calls calls;
    void Begin() { calls.push_back({'B', ""}); }
    void Text(const unsigned char* bytes, std::size_t n, std::size_t = 0) {
        calls.push_back({'T', std::string(reinterpret_cast<const char*>(bytes), n)});
    }
    void Pass(const unsigned char* bytes, std::size_t n, bool markup, std::size_t = 0) {
        calls.push_back({markup ? 'M' : 'P', std::string(reinterpret_cast<const char*>(bytes), n)});
    }
};

// The calls with each unit's Text() calls joined, as the per-character path hands a cluster
// on a code point at a time.
Calls Joined(const Calls& calls) {
    Calls out;
    for (const Call& call : calls) {
        if (call.kind == 'T' && !out.empty() && out.back().kind == 'T') {
            out.back().bytes += call.bytes;
        } else {
            out.push_back(call);
        }
    }
    return out;
}

struct Rules {
    MarkupRules markup;
    int ignoreSpaces;
    UnitRule unitRule;
};

// The scanner after the context, fed to it a character at a time from a reset state.
MarkupScanner After(const Rules& rules, const std::string& context) {
    MarkupScanner scanner{};
    RecordingSink sink;
    UnitScanner<RecordingSink> units(scanner, rules.markup, rules.ignoreSpaces, rules.unitRule,
                                     sink);
    const auto* p = reinterpret_cast<const unsigned char*>(context.data());
    const auto* end = p + context.size();
    while (p < end) {
        const std::size_t n = writer_units::CharLength(true, p, std::size_t(end - p), false);
        units.Character(p, n);
        p += n;
    }
    return scanner;
}

struct Taken {
    Calls calls;
    std::size_t length;
    bool runNext;
    MarkupScanner scanner;
};

// A walk that looks for a kept one however few have been found lately.
Taken Walk(const Rules& rules, MarkupScanner scanner, const std::string& text) {
#if defined(__x86_64__)
    known_walks::missed = 0;
#endif
    RecordingSink sink;
    UnitScanner<RecordingSink> units(scanner, rules.markup, rules.ignoreSpaces, rules.unitRule,
                                     sink);
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    bool runNext = false;
    const unsigned char* after = units.Clusters(p, p + text.size(), runNext);
    return {sink.calls, std::size_t(after - p), runNext, scanner};
}

// The per-character path over the first `length` bytes of text.
Taken ByCharacters(const Rules& rules, MarkupScanner scanner, const std::string& text,
                   std::size_t length) {
    RecordingSink sink;
    UnitScanner<RecordingSink> units(scanner, rules.markup, rules.ignoreSpaces, rules.unitRule,
                                     sink);
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    for (std::size_t at = 0; at < length;) {
        const std::size_t n = writer_units::CharLength(true, p + at, text.size() - at, false);
        units.Character(p + at, n);
        at += n;
    }
    return {Joined(sink.calls), length, false, scanner};
}

// Whether the character at `at` starts a unit that the runs take, from the scanner's state.
bool StartsARun(const Rules& rules, MarkupScanner scanner, const std::string& text,
                std::size_t at) {
    RecordingSink sink;
    UnitScanner<RecordingSink> units(scanner, rules.markup, rules.ignoreSpaces, rules.unitRule,
                                     sink);
    const auto* c = reinterpret_cast<const unsigned char*>(text.data()) + at;
    const std::size_t n = writer_units::CharLength(true, c, text.size() - at, false);
    const std::int32_t cp = writer_units::CodePointOf(c, n);
    if (cp < 0) return false;
    return cp < 0x300 ? units.BreaksBefore(cp) : units.TakesApart(cp);
}

void ExpectSameScanner(const MarkupScanner& got, const MarkupScanner& want,
                       const std::string& what) {
    EXPECT_EQ(got.clusterOpen, want.clusterOpen) << what;
    EXPECT_EQ(got.lastCodePoint, want.lastCodePoint) << what;
    EXPECT_EQ(got.breakState, want.breakState) << what;
    EXPECT_EQ(got.entityState, want.entityState) << what;
    EXPECT_EQ(got.inTag, want.inTag) << what;
    EXPECT_EQ(got.inEscape, want.inEscape) << what;
    EXPECT_EQ(got.introducer, want.introducer) << what;
}

// What the scanner may have been handed before a walk: nothing, characters that leave each
// kind of cluster open (a letter, a mark, an emoji, one, two and three regional indicators,
// a prepended mark, a Hangul leading consonant, a joiner after an emoji and after a letter,
// CJK), whitespace, an entity that has just ended, a tag, an escape and an ampersand code.
// Some leave the same code point open with another break state: a flag's second indicator
// and a lone one, the joiners.
const char* const kContexts[] = {
    "",
    "e",
    "a\xcc\x81",
    "\xf0\x9f\x91\x8d",
    "\xf0\x9f\x87\xa9",
    "\xf0\x9f\x87\xa9\xf0\x9f\x87\xa9",
    "\xf0\x9f\x87\xa9\xf0\x9f\x87\xa9\xf0\x9f\x87\xa9",
    "\xf0\x9f\x87\xa9\xf0\x9f\x87\xaa",
    "a\xe2\x80\x8d",
    "\xd8\x80",
    "\xe1\x84\x80",
    "\xf0\x9f\x91\xa8\xe2\x80\x8d",
    "\xe6\x97\xa5",
    "x ",
    "\xe2\x9d\xa4",
    "&amp;",
    "<b>",
    "\x1b[1m",
    "&a",
};

// Walks from the characters that the run finder leaves to the grapheme rules, each followed
// by letters so that the bytes at hand reach past what a walk may keep; one of them reads
// more than a walk keeps, and some stop at markup or whitespace.
const struct {
    const char* name;
    std::string text;
} kWalks[] = {
    {"a mark, a letter and e-acute", "\xcc\x81t\xc3\xa9"},
    {"a skin tone, a flag, spaces and an emoji",
     "\xf0\x9f\x8f\xbd \xf0\x9f\x87\xa9\xf0\x9f\x87\xaa \xf0\x9f\x91\xa8"},
    {"a family joined by ZWJ before a tag",
     "\xe2\x80\x8d\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x91\xa7 <b>"},
    {"three regional indicators", "\xf0\x9f\x87\xa9\xf0\x9f\x87\xaa\xf0\x9f\x87\xab"},
    {"a regional indicator and a mark", "\xf0\x9f\x87\xa9\xcc\x81"},
    {"an emoji after a joiner", "\xf0\x9f\x91\xa9x"},
    // Walks that differ only past the first byte of the character they stop before, which
    // the runs take or not: an emoji or a skin tone, Greek or a mark.
    {"a mark and a space before an emoji", "\xcc\x81 \xf0\x9f\x91\xa8"},
    {"a mark and a space before a skin tone", "\xcc\x81 \xf0\x9f\x8f\xbd"},
    {"a mark and a space before Greek", "\xcc\x81 \xcd\xb0"},
    {"a mark and a space before a mark", "\xcc\x81 \xcd\x80"},
    {"a variation selector and a joiner", "\xef\xb8\x8f\xe2\x80\x8d\xf0\x9f\x94\xa5"},
    {"Hangul vowel and trailing jamo", "\xe1\x85\xa1\xe1\x86\xa8\xea\xb5\xad"},
    {"prepended marks before a space and a letter",
     "\xd8\x80 \xd8\x80\xd8\x80"
     "a"},
    {"broken bytes inside marks", "\xcc\x81\xff\xcc\x82\x80\xcc\x83"},
    {"a cut joiner inside a family", "\xe2\x80\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x91\xa7"},
    {"marks before each kind of whitespace",
     std::string("\xcc\x81\t\xcc\x81\n\xcc\x81\0\xcc\x81\r ", 13)},
    {"a mark before an entity", "\xcc\x81&amp;"},
    {"a mark before brackets", "\xcc\x81[i]"},
    {"a mark before an ampersand code", "\xcc\x81&a"},
    {"a mark before an escape", "\xcc\x81\x1b[0m"},
    {"sixteen marks", Repeat("\xcc\x81", 16)},
    {"a mark and spaces in a row", "\xcc\x81    \xcc\x81 \xcc\x81"},
};

const Rules kRules[] = {
    {MarkupRules::Html, 0, UnitRule::Grapheme},
    {MarkupRules::Html, 1, UnitRule::Grapheme},
    {MarkupRules::Html, 0, UnitRule::CodePoint},
    {MarkupRules::BracketTags, 0, UnitRule::Grapheme},
    {MarkupRules::BracketTags, 1, UnitRule::CodePoint},
    {MarkupRules::AngleTags, 1, UnitRule::Grapheme},
    {MarkupRules::AmpersandCodes, 0, UnitRule::Grapheme},
    {MarkupRules::AnsiEscapes, 1, UnitRule::Grapheme},
    {MarkupRules::None, 0, UnitRule::Grapheme},
    {MarkupRules::None, 1, UnitRule::CodePoint},
};

// The states and rules of the walks: every context that leaves the scanner outside markup,
// under every rule.
struct Start {
    Rules rules;
    MarkupScanner scanner;
    std::string what;
};
std::vector<Start> Starts() {
    std::vector<Start> starts;
    for (const Rules& rules : kRules) {
        for (const char* context : kContexts) {
            const MarkupScanner scanner = After(rules, context);
            // Only outside markup does the pass walk clusters.
            if (scanner.inTag || scanner.inEscape || scanner.introducer ||
                scanner.entityState == InEntity) {
                continue;
            }
            starts.push_back({rules, scanner,
                              "after " + testing::PrintToString(std::string(context)) +
                                  ", markup " + std::to_string(int(rules.markup)) +
                                  (rules.ignoreSpaces ? ", ignoring whitespace" : "") +
                                  (rules.unitRule == UnitRule::CodePoint ? ", code points" : "")});
        }
    }
    return starts;
}

// Each walk is taken twice in a row from each state (so that the second finds the first one
// kept), after the same bytes were walked from every other state and under the rules before,
// which a walk kept for another state or other rules must not stand in for.
TEST(ClusterWalks, AWalkAndItsReplaysGiveWhatTheCharacterPathGives) {
    for (const auto& walk : kWalks) {
        const std::string text = walk.text + std::string(40, 'y');
        for (const Start& start : Starts()) {
            const Rules& rules = start.rules;
            const MarkupScanner& before = start.scanner;
            const std::string what = std::string(walk.name) + " " + start.what;
            const Taken first = Walk(rules, before, text);
            const Taken again = Walk(rules, before, text);
            ASSERT_GT(first.length, 0u) << what;
            const Taken expected = ByCharacters(rules, before, text, first.length);
            EXPECT_EQ(Joined(first.calls), expected.calls) << what;
            ExpectSameScanner(first.scanner, expected.scanner, what);
            EXPECT_EQ(again.calls, first.calls) << what;
            EXPECT_EQ(again.length, first.length) << what;
            EXPECT_EQ(again.runNext, first.runNext) << what;
            ExpectSameScanner(again.scanner, expected.scanner, what);
            // A walk that hands the next character to the runs stops before one they take.
            if (first.runNext) {
                EXPECT_TRUE(StartsARun(rules, first.scanner, text, first.length)) << what;
            }
        }
    }
}

#if defined(__x86_64__)
// A slot that holds the walk from another state or under other rules, as when two walks
// share a slot, is not taken for this one: each walk's slot is given each other one's walk
// over the same bytes before it is walked.
TEST(ClusterWalks, AWalkKeptForAnotherStateOrOtherRulesIsNotTaken) {
    if (ActiveScanLevel() == ScanLevel::Scalar) GTEST_SKIP() << "no walks are kept at this level";
    const std::vector<Start> starts = Starts();
    for (const auto& walk : kWalks) {
        const std::string text = walk.text + std::string(40, 'y');
        const auto* p = reinterpret_cast<const unsigned char*>(text.data());
        const auto slotOf = [&](const Start& start) -> known_walks::Walk& {
            const Rules& rules = start.rules;
            const MarkupScanner& before = start.scanner;
            return known_walks::SlotOf(
                p, known_walks::StateKey(before.clusterOpen ? before.lastCodePoint : -1,
                                         before.clusterOpen ? before.breakState : 0,
                                         known_walks::RulesKey(int(rules.markup),
                                                               rules.ignoreSpaces != 0,
                                                               int(rules.unitRule))));
        };
        for (const Start& kept : starts) {
            const std::size_t length = Walk(kept.rules, kept.scanner, text).length;
            const known_walks::Walk other = slotOf(kept);
            if (other.read == 0) {
                // Only a walk that reads more than a slot holds is not kept.
                EXPECT_GT(length + 4, known_walks::kReach) << walk.name << " " << kept.what;
                continue;
            }
            for (const Start& start : starts) {
                slotOf(start) = other;
                const Taken taken = Walk(start.rules, start.scanner, text);
                const Taken expected = ByCharacters(start.rules, start.scanner, text, taken.length);
                const std::string what = std::string(walk.name) + " " + start.what +
                                         ", the slot holding the walk " + kept.what;
                ASSERT_EQ(Joined(taken.calls), expected.calls) << what;
                ExpectSameScanner(taken.scanner, expected.scanner, what);
            }
        }
    }
}
#endif

// The fields of a state that a walk from a closed cluster never sets stay as they were, for
// a walk kept from another state that had them otherwise.
TEST(ClusterWalks, AReplayFromAClosedClusterLeavesWhatTheWalkLeaves) {
    const Rules rules{MarkupRules::Html, 1, UnitRule::Grapheme};
    // Marks that make no cluster of their own: whitespace and broken bytes only.
    const std::string text = std::string(" \xff\x80\t", 4) + "<b>" + std::string(40, 'y');
    for (std::int32_t last : {0x41, 0x1F44D, 0x301}) {
        for (std::int32_t state : {0, 1, 5}) {
            MarkupScanner before{};
            before.lastCodePoint = last;
            before.breakState = state;
            for (int round = 0; round < 2; ++round) {
                const Taken taken = Walk(rules, before, text);
                const Taken expected = ByCharacters(rules, before, text, taken.length);
                const std::string what = "after U+" + std::to_string(last) + ", state " +
                                         std::to_string(state) + ", round " + std::to_string(round);
                EXPECT_EQ(Joined(taken.calls), expected.calls) << what;
                ExpectSameScanner(taken.scanner, expected.scanner, what);
            }
        }
    }
}

std::unique_ptr<Records> MakeApp(OutputFormat format, int options) {
    auto app = writer_runs::SteppedApp();
    app->output.outputFormat = int(format);
    app->output.codePointUnits = options & 1;
    app->output.ignoreSpaces = (options >> 1) & 1;
    app->output.mergeRuns = (options >> 2) & 1;
    if (app->output.mergeRuns) {
        // Smooth over a narrow range, so that there are neighbours to merge.
        app->output.smooth = 1;
        app->selection.secondary = 7;
    }
    return app;
}

const OutputFormat kFormats[] = {
    OutputFormat::Font,      OutputFormat::Span, OutputFormat::BBCode,  OutputFormat::MiniMessage,
    OutputFormat::Ampersand, OutputFormat::Ansi, OutputFormat::Ansi256, OutputFormat::Template};

// The same clusters after each kind of character and markup, and in each kind of spacing, so
// that a text meets every walk again from other states.
std::string Mixed() {
    std::string text;
    for (const char* context : kContexts) {
        for (const auto& walk : kWalks) text += std::string(context) + walk.text + "zz ";
    }
    return text;
}

const std::string kBenchmarkUnit =
    "Caf\xc3\xa9 e\xcc\x81t\xc3\xa9 \xf0\x9f\x91\x8d\xf0\x9f\x8f\xbd "
    "\xf0\x9f\x87\xa9\xf0\x9f\x87\xaa "
    "\xf0\x9f\x91\xa8\xe2\x80\x8d\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x91\xa7 <b>bold</b> &amp; "
    "[i]x[/i] ";

// Walks that never repeat, then the same clusters over and over, then walks that never repeat
// again: the walks stop looking for kept ones, look again now and then, and find them.
std::string DistinctThenRepeated() {
    std::string distinct;
    for (int i = 0; i < 300; ++i) {
        const int mark = 0x300 + i % 0x70;
        distinct += "x" + std::string(1, char(0xC0 | mark >> 6)) + char(0x80 | (mark & 0x3F)) +
                    std::string(1, char('a' + i / 0x70)) + " ";
    }
    return distinct + Repeat(kBenchmarkUnit, 100) + distinct + Repeat(kBenchmarkUnit, 2);
}

#if defined(__x86_64__)
// Text whose clusters never repeat makes the walks give up looking for kept ones; once the
// clusters repeat, the walks that still look now and then find theirs and all look again.
TEST(ClusterWalks, TheWalksLookAgainOnceClustersRepeat) {
    if (ActiveScanLevel() == ScanLevel::Scalar) GTEST_SKIP() << "no walks are kept at this level";
    const std::string text = DistinctThenRepeated();
    const std::size_t distinct = text.find(kBenchmarkUnit);
    auto app = MakeApp(OutputFormat::Font, 0);
    known_walks::missed = 0;
    Whole(*app, text.substr(0, distinct));
    EXPECT_GE(known_walks::missed, known_walks::kGiveUp) << "after walks that never repeat";
    Whole(*app, text.substr(0, distinct + 100 * kBenchmarkUnit.size()));
    EXPECT_LT(known_walks::missed, known_walks::kGiveUp) << "after clusters that repeat";
}
#endif

// Whole, a character at a time, and as the units the plain model of the formats writes, under
// every option in turn, so that walks kept under one option meet the same bytes under the
// next.
TEST(ClusterWalks, TextsThatRepeatClustersGiveWhatTheCharacterPathGives) {
    const std::string texts[] = {Mixed(), Repeat(kBenchmarkUnit, 4), DistinctThenRepeated()};
    for (const std::string& text : texts) {
        for (OutputFormat format : kFormats) {
            for (int options = 0; options < 8; ++options) {
                auto app = MakeApp(format, options);
                long long count = 0;
                const std::string whole = Whole(*app, text, &count);
                long long coloured = 0;
                const std::string what = "format " + std::to_string(int(format)) + ", options " +
                                         std::to_string(options);
                ASSERT_EQ(Pieces(*app, text, {1}, &coloured), whole) << what;
                ASSERT_EQ(coloured, count) << what;
                ASSERT_EQ(Whole(*app, text), whole) << what;
                if (format != OutputFormat::Template) {
                    ASSERT_EQ(format_reference::Render(format_reference::Units(*app, text), format,
                                                       app->output.mergeRuns, false,
                                                       app->output.ignoreSpaces),
                              whole)
                        << what;
                }
            }
        }
    }
}

// Pieces that end at every byte of repeated clusters, once with the rest in one piece (whose
// walks have all of it at hand) and once one byte on: a walk that a piece cuts stops there,
// and the next piece goes on from the scanner's state.
TEST(ClusterWalks, EveryCutThroughRepeatedClustersGivesTheWholeFragment) {
    const std::string text = Repeat(kBenchmarkUnit, 2) + "\xe6\x97\xa5\xcc\x81\xcc\x82 " +
                             "\xf0\x9f\x87\xa9\xf0\x9f\x87\xaa\xf0\x9f\x87\xab \xd8\x80"
                             "a " +
                             "\xe1\x84\x80\xe1\x85\xa1\xe1\x86\xa8 \xe2\x9d\xa4\xef\xb8\x8f " +
                             kBenchmarkUnit;
    for (OutputFormat format : kFormats) {
        for (int options = 0; options < 8; ++options) {
            auto app = MakeApp(format, options);
            const std::string whole = Whole(*app, text);
            for (std::size_t cut = 1; cut < text.size(); ++cut) {
                const std::string what = "format " + std::to_string(int(format)) + ", options " +
                                         std::to_string(options) + ", cut at " +
                                         std::to_string(cut);
                ASSERT_EQ(Pieces(*app, text, {cut, text.size()}), whole) << what;
                ASSERT_EQ(Pieces(*app, text, {cut, 1, text.size()}), whole) << what;
            }
        }
    }
}

// Chunks on 1 to 8 threads, each thread with the walks it kept itself, and the same text on
// several threads at once.
TEST(ClusterWalks, ChunksOnSeveralThreadsGiveTheOnePassFragment) {
    const std::string text = Repeat(Mixed() + Repeat(kBenchmarkUnit, 3), 3);
    for (OutputFormat format :
         {OutputFormat::Font, OutputFormat::MiniMessage, OutputFormat::Ansi256}) {
        for (int options = 0; options < 4; ++options) {
            auto app = MakeApp(format, options);
            const std::string whole = Whole(*app, text);
            for (int threads = 1; threads <= 8; ++threads) {
                for (std::size_t chunkBytes : {97, 400}) {
                    ASSERT_EQ(writer_runs::Chunked(*app, text, ChunkSettings{threads, chunkBytes}),
                              whole)
                        << "format " << int(format) << ", options " << options << ", " << threads
                        << " threads, chunks of " << chunkBytes;
                }
            }
        }
    }
    // Threads of their own, each colouring under its own options.
    std::string results[4];
    std::string expected[4];
    for (int i = 0; i < 4; ++i) {
        auto app = MakeApp(OutputFormat::Font, i);
        expected[i] = Whole(*app, text);
    }
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back([&, i] {
            auto app = MakeApp(OutputFormat::Font, i);
            for (int round = 0; round < 3; ++round) results[i] = Whole(*app, text);
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (int i = 0; i < 4; ++i) EXPECT_EQ(results[i], expected[i]) << "options " << i;
}

}  // namespace
