// The counting pass's common case, built by each level over its own lookups, and the kernels
// of the table made of those lookups. Included inside a level's namespace after the level
// has defined kWindows, CountWindows, FindCloseByte, AsciiEntityEnd and ShortSimpleRun (for
// the SSE2 and AVX2 levels, short_lookups.h); it includes nothing itself.

// The counting pass over UTF-8 text outside markup, where it spends most of its time: runs
// of simple characters, characters that stand apart, tags, entities without a tag inside,
// and ignored whitespace, with the scanner's state in locals. Every cluster this opens is of
// a code point below U+0300 or one that stands apart, with the break state at rest, so no
// character it takes can join one: each is a unit of its own. Starts where the scanner is
// outside markup with no other cluster open, and stops before the first character that
// needs the scanner's own rules, leaving the scanner as Character() would have.
// Not inlined, so that the loop of single-byte text keeps its registers.
[[gnu::noinline]] const unsigned char* CountCommonCase(const CountRules& rules,
                                                      [[maybe_unused]] WindowMemo& memo,
                                                      MarkupScanner& scanner,
                                                      const unsigned char* p,
                                                      const unsigned char* end, long long& count,
                                                      int& last) {
    // The code point of the open cluster, or -1.
    std::int32_t open = scanner.clusterOpen ? scanner.lastCodePoint : -1;
    bool entityEnded = scanner.entityState == EntityEnded;
    long long units = 0;
    while (p < end) {
        // Where the windows stop, the steps below take the character, or the last bytes.
        if constexpr (kWindows) {
            if (end - p >= kWindowReach) {
                p = CountWindows(rules, memo, p, end, units, open, entityEnded, last);
            }
            if (p >= end) break;
        }
        const unsigned char lead = *p;
        if (lead < 0x80 || SimpleLead(lead)) {
            if (lead == rules.tagOpener && lead != 0) {
                open = -1;
                entityEnded = false;
                last = AfterMarkup;
                const unsigned char* close = FindCloseByte(p + 1, end, rules.tagClose);
                if (!close) {
                    scanner.inTag = 1;
                    p = end;
                    break;
                }
                p = close + 1;
                continue;
            }
            if (lead == '&' && rules.entities) {
                // An entity ends at ";" or at its 16th character; the counting pass does not
                // collect its bytes. A tag inside it is left to the scanner.
                open = -1;
                entityEnded = false;
                scanner.entityBuffer[0] = '\0';
                scanner.entityBufferLength = 0;
                if (const unsigned char* after = AsciiEntityEnd(p + 1, end)) {
                    p = after;
                    ++units;
                    entityEnded = true;
                    last = AfterUnit;
                    continue;
                }
                int entityLength = 1;
                const unsigned char* q = p + 1;
                bool ended = false;
                while (q < end && *q != '<') {
                    const unsigned char c = *q;
                    q += CharLength(true, q, std::size_t(end - q), false);
                    if (c == ';' || ++entityLength > 15) {
                        ended = true;
                        break;
                    }
                }
                p = q;
                if (!ended) {
                    scanner.entityState = InEntity;
                    scanner.entityLength = entityLength;
                    scanner.clusterOpen = 0;
                    count += units;
                    return p;
                }
                ++units;
                entityEnded = true;
                last = AfterUnit;
                continue;
            }
            if (rules.stops.ignoreSpaces && IsSpaceByte(lead)) {
                open = -1;
                entityEnded = false;
                last = AfterIgnoredSpace(last);
                ++p;
                continue;
            }
            std::size_t found = 0;
            const std::size_t run =
                ShortSimpleRun(p, std::size_t(end - p), rules.stops, found);
            if (run == 0) break;
            units += static_cast<long long>(found);
            p += run;
            open = rules.grapheme && !IsSpaceByte(LeadOfLastInRun(p)) ? LastOfRun(p) : -1;
            entityEnded = false;
            last = AfterUnit;
            continue;
        }
        if (lead < 0xCC) break;
        const std::size_t n = Utf8CharLength(p, std::size_t(end - p), false);
        if (n == 1) break;
        const std::int32_t cp = CodePointOf(p, n);
        if (rules.grapheme) {
            if (!StandsApart(cp)) break;
            open = cp;
        }
        ++units;
        entityEnded = false;
        last = AfterUnit;
        p += n;
    }
    count += units;
    scanner.clusterOpen = open >= 0;
    if (open >= 0) {
        scanner.lastCodePoint = open;
        scanner.breakState = 0;
    }
    scanner.entityState = entityEnded ? EntityEnded : NoEntity;
    return p;
}

// The table's entries for the lookups, which it takes by address.
std::size_t ShortSimpleRunKernel(const unsigned char* p, std::size_t length,
                                 const RunStops& stops, std::size_t& units) {
    return ShortSimpleRun(p, length, stops, units);
}

const unsigned char* FindCloseByteKernel(const unsigned char* p, const unsigned char* end,
                                        unsigned char close) {
    return FindCloseByte(p, end, close);
}
