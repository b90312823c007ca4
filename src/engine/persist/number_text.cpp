// Whole numbers from text, by the one rule that options and settings share.
#include "persist/number_text.h"

namespace {

// Reads decimal numbers strictly: ParseNumberList cuts text into words at white space and hands
// each to ParseWholeNumber, which stores a value only after its last check, so a refused word
// leaves its slot untouched.
bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

bool ParseWholeNumber(std::string_view text, long long& value) {
    std::size_t at = 0;
    std::size_t end = text.size();
    while (at < end && IsSpace(text[at])) ++at;
    while (end > at && IsSpace(text[end - 1])) --end;
    bool negative = false;
    if (at < end && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
    // Empty text and a lone sign end here.
    if (at == end) return false;
    long long magnitude = 0;
    for (; at < end; ++at) {
        if (text[at] < '0' || text[at] > '9') return false;
        magnitude = magnitude * 10 + (text[at] - '0');
        // The limit is one above the largest positive result, so that -2147483648 passes; testing
        // after each digit also keeps magnitude from overflowing on long input.
        if (magnitude > 2147483648LL) return false;
    }
    const long long number = negative ? -magnitude : magnitude;
    if (number > 2147483647LL) return false;
    value = number;
    return true;
}

int ParseNumberList(std::string_view text, long long* numbers, int count) {
    int parsed = 0;
    std::size_t at = 0;
    while (parsed < count) {
        while (at < text.size() && IsSpace(text[at])) ++at;
        std::size_t end = at;
        while (end < text.size() && !IsSpace(text[end])) ++end;
        // "7 8x 9" stops at "8x" and returns 1.
        if (end == at || !ParseWholeNumber(text.substr(at, end - at), numbers[parsed])) break;
        ++parsed;
        at = end;
    }
    return parsed;
}
