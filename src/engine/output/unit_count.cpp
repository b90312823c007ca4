// The gradient writer's counting pass: the number of visible units of a text, by the same
// unit rules as the colouring pass, with a common case that goes by runs and stops (the
// level's kernel, in kernels/).
#include "output/unit_count.h"

#include <cstdint>
#include <cstring>

#include "output/output_options.h"
#include "output/markup_scanner.h"
#include "output/plain_run.h"
#include "output/scan_level.h"
#include "output/unit_scanner.h"

using namespace writer_units;

namespace {

// The counting pass's sink: the units, and what the writer was handed last (a LastOutput),
// which a chunk that starts at a checkpoint needs.
struct CountingSink {
    static constexpr bool kWantsBytes = false;
    long long count = 0;
    int lastOutput = NothingYet;
    void Begin() {
        ++count;
        lastOutput = AfterUnit;
    }
    void Text(const unsigned char*, std::size_t) {}
    void Pass(const unsigned char*, std::size_t, bool markup) {
        lastOutput = markup ? int(AfterMarkup) : AfterIgnoredSpace(lastOutput);
    }
    void SimpleRun(const unsigned char* p, const unsigned char* end) {
        for (; p < end; p += *p < 0x80 ? 1 : 2) Begin();
    }
};


// The simple characters' leads, and under the grapheme rule the leads whose characters all
// stand apart; under the code point rule, every lead but those whose continuations are not
// all well formed.
void SetQuietLeads(CountRules& rules) {
    if (!rules.grapheme) {
        const unsigned char first[3] = {0xC2, 0xE1, 0xEE};
        const unsigned char span[3] = {0xDF - 0xC2, 0xEC - 0xE1, 0xEF - 0xEE};
        std::memcpy(rules.quietFirst, first, 3);
        std::memcpy(rules.quietSpan, span, 3);
        return;
    }
    const ApartLeads& apart = ApartLeadRanges();
    const unsigned char first[3] = {0xC2, apart.twoFirst, apart.threeFirst};
    const unsigned char span[3] = {0xCB - 0xC2, apart.twoSpan, apart.threeSpan};
    std::memcpy(rules.quietFirst, first, 3);
    std::memcpy(rules.quietSpan, span, 3);
}

}  // namespace

MarkupRules MarkupRulesOf(const OutputOptions& options) {
    const auto format = static_cast<OutputFormat>(options.outputFormat);
    return format == OutputFormat::Template ? MarkupRules::None : FormatRowOf(format).markup;
}

long long CountUnitsFrom(const OutputOptions& options, MarkupScanner& state, const char* text,
                         std::size_t length) {
    MarkupScanner& scanner = state;
    const MarkupRules markup = MarkupRulesOf(options);
    const UnitRule unitRule = UnitRuleOf(options);
    const bool utf8 = unitRule != UnitRule::SingleByte;
    const bool ignoreSpaces = options.ignoreSpaces != 0;
    const PlainTable& table = PlainTableOf(markup, ignoreSpaces, !utf8);
    const MarkupRow& row = MarkupRowOf(markup);
    const bool htmlRules = row.entities;
    const ScanKernels& kernels = ActiveKernels();
    CountRules rules{RunStopsOf(markup, ignoreSpaces),
                     unitRule == UnitRule::Grapheme,
                     row.entities,
                     row.tagOpener,
                     row.tagClose,
                     row.codes || row.escapes,
                     row.codes,
                     {},
                     {}};
    if (utf8 && length >= std::size_t(kWindowReach)) SetQuietLeads(rules);
    WindowMemo memo;
    CountingSink sink;
    sink.lastOutput = scanner.lastOutput;
    UnitScanner<CountingSink> units(scanner, markup, options.ignoreSpaces, unitRule, sink);
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    const auto* end = p + length;
    while (p < end) {
        if (scanner.inTag) {
            // Nothing inside a tag counts, no byte of a multi-byte character closes it, and
            // an entity that the tag sits in goes on after it.
            const unsigned char* found = kernels.findCloseByte(p, end, rules.tagClose);
            if (!found) break;
            p = found + 1;
            scanner.inTag = 0;
            continue;
        }
        if (utf8 && units.OutsideMarkup() &&
            (!scanner.clusterOpen ||
             (scanner.breakState == 0 &&
              (scanner.lastCodePoint < 0x300 || StandsApart(scanner.lastCodePoint))))) {
            const unsigned char* from = p;
            p = kernels.countCommonCase(rules, memo, scanner, p, end, sink.count, sink.lastOutput);
            if (p != from) continue;
            if (p == end) break;
        } else if (!utf8 && table.plain[*p] && units.Quiet()) {
            // A run of plain characters, each one unit; plain ASCII goes by the block.
            const unsigned char* run = p;
            if (htmlRules) p += PlainAsciiRun(p, std::size_t(end - p), ignoreSpaces);
            while (p < end && table.plain[*p]) ++p;
            sink.count += p - run;
            sink.lastOutput = AfterUnit;
            units.AfterPlainRun(p[-1]);
            continue;
        }
        const std::size_t n = CharLength(utf8, p, std::size_t(end - p), false);
        units.Character(p, n);
        p += n;
    }
    scanner.lastOutput = sink.lastOutput;
    return sink.count;
}

long long CountUnitsAtEnd(const OutputOptions& options, MarkupScanner& scanner) {
    const MarkupRules markup = MarkupRulesOf(options);
    CountingSink sink;
    sink.lastOutput = scanner.lastOutput;
    UnitScanner<CountingSink> units(scanner, markup, options.ignoreSpaces, UnitRuleOf(options),
                                    sink);
    units.End();
    scanner.lastOutput = sink.lastOutput;
    return sink.count;
}

long long CountVisibleUnits(const OutputOptions& options, MarkupScanner& scanner, const char* text,
                            std::size_t length) {
    ResetScanner(scanner);
    const long long count = CountUnitsFrom(options, scanner, text, length);
    return count + CountUnitsAtEnd(options, scanner);
}
