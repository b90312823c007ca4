// Line breaks and the character limit of the edit box, over the UTF-16 of both window systems.
#include "edit_text.h"

#include <algorithm>
#include <cstdint>

#include "output/grapheme_breaks.h"

namespace {

// The functions index UTF-16 units but count code points, so a surrogate pair weighs one character
// and a cut does not split it. Flattening shortens the text only at CR LF, and the position
// mapping subtracts exactly those losses. Fitting compares the text before and after an edit to
// find the changed middle, then cuts that middle to the room left by its surroundings.
bool IsHigh(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLow(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// The code point at offset i and the units it takes; a lone surrogate is one of its own.
std::int32_t CodePointAt(std::u16string_view text, std::size_t i, std::size_t* units) {
    if (IsHigh(text[i]) && i + 1 < text.size() && IsLow(text[i + 1])) {
        *units = 2;
        return 0x10000 + ((std::int32_t(text[i]) - 0xD800) << 10) + (std::int32_t(text[i + 1]) - 0xDC00);
    }
    *units = 1;
    return text[i];
}

// The last offset at or before `units` where a grapheme cluster of text starts, so that a
// cut there leaves no mark, modifier or joined part without what it belongs to.
std::size_t ClusterStartAtOrBefore(std::u16string_view text, std::size_t units) {
    if (units >= text.size()) return text.size();
    std::size_t start = 0;
    std::int32_t state = 0, previous = -1;
    for (std::size_t i = 0, length = 0; i <= units; i += length) {
        const std::int32_t current = CodePointAt(text, i, &length);
        if (previous >= 0 && GraphemeBreak(previous, current, &state)) start = i;
        previous = current;
    }
    return start;
}

// UTF-16 units of the longest start of text that holds at most budget code points and ends
// where a grapheme cluster ends.
std::size_t FittingUnits(std::u16string_view text, std::size_t budget) {
    std::size_t units = 0;
    for (std::size_t count = 0; count < budget && units < text.size(); ++count) {
        const bool pair = IsHigh(text[units]) && units + 1 < text.size() && IsLow(text[units + 1]);
        units += pair ? 2 : 1;
    }
    return ClusterStartAtOrBefore(text, units);
}

}  // namespace

std::u16string FlattenLineBreaks(std::u16string_view text) {
    std::u16string flat;
    flat.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Steps over the CR of a pair, so that its LF alone yields the blank; two breaks in a row
        // still give two blanks.
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
        flat += text[i] == u'\r' || text[i] == u'\n' ? u' ' : text[i];
    }
    return flat;
}

std::size_t FlattenedPosition(std::u16string_view text, std::size_t position) {
    position = std::min(position, text.size());
    std::size_t lost = 0;
    // A pair counts only when it lies wholly before the position. In "a\r\nb" position 3 becomes
    // 2, while position 2, between CR and LF, stays 2, just after the blank.
    for (std::size_t i = 0; i + 1 < position; ++i)
        if (text[i] == u'\r' && text[i + 1] == u'\n') ++lost;
    return position - lost;
}

std::size_t CodePointCount(std::u16string_view text) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++count)
        i += IsHigh(text[i]) && i + 1 < text.size() && IsLow(text[i + 1]) ? 2 : 1;
    return count;
}

std::u16string FitEditedText(std::u16string_view before, std::u16string_view after,
                             std::size_t maxCodePoints, std::size_t* cursor) {
    if (CodePointCount(after) <= maxCodePoints) {
        // Without a cut the cursor is the end of the text, not the place of the edit, so a caller
        // that wants its cursor kept must check the length first.
        if (cursor) *cursor = after.size();
        return std::u16string(after);
    }
    // The unchanged start and end around the edit, never ending or starting inside a pair.
    const std::size_t shorter = std::min(before.size(), after.size());
    std::size_t prefix = 0;
    while (prefix < shorter && before[prefix] == after[prefix]) ++prefix;
    // Two different characters can share their high surrogate; it goes back to the changed middle
    // with its low half.
    if (prefix > 0 && IsHigh(after[prefix - 1])) --prefix;
    std::size_t suffix = 0;
    // The bound keeps the end from overlapping the start: from "aa" to "aaa" the start takes 2
    // units, the end 0, and the last "a" is the insertion.
    while (suffix < shorter - prefix &&
           before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix])
        ++suffix;
    if (suffix > 0 && IsLow(after[after.size() - suffix])) --suffix;

    const std::size_t around =
        CodePointCount(after.substr(0, prefix)) + CodePointCount(after.substr(after.size() - suffix));
    if (around > maxCodePoints) {
        const std::size_t units = FittingUnits(after, maxCodePoints);
        if (cursor) *cursor = units;
        return std::u16string(after.substr(0, units));
    }
    const std::u16string_view inserted = after.substr(prefix, after.size() - prefix - suffix);
    // With a limit of 5, "abcd" edited to "abXYZcd" has 4 characters around the insertion, so 1
    // fits: the result is "abXcd" with the cursor at 3.
    const std::size_t units = FittingUnits(inserted, maxCodePoints - around);
    if (cursor) *cursor = prefix + units;
    std::u16string fitted(after.substr(0, prefix));
    fitted += inserted.substr(0, units);
    fitted += after.substr(after.size() - suffix);
    return fitted;
}
