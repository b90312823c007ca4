// Whole numbers from text: the strict rule of the options, the lenient one of the settings.
#include "persist/number_text.h"

namespace {

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The sign and digits that start text at `at` (after any white space): the characters they
// take, 0 when there are none or the number is beyond 32 bits.
std::size_t ReadSignedDigits(std::string_view text, std::size_t at, long long& value) {
    const std::size_t start = at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
    // A sign with no digit after it takes nothing, so "-" and "+ 5" both give 0.
    if (at == text.size() || !IsDigit(text[at])) return 0;
    long long magnitude = 0;
    for (; at < text.size() && IsDigit(text[at]); ++at) {
        magnitude = magnitude * 10 + (text[at] - '0');
        // Checked after each digit, so the next multiplication cannot overflow. The limit is one
        // above the largest positive number to let -2147483648 through; the test after the loop
        // refuses +2147483648.
        if (magnitude > 2147483648LL) return 0;
    }
    const long long number = negative ? -magnitude : magnitude;
    if (number > 2147483647LL) return 0;
    value = number;
    return at - start;
}

}  // namespace

bool ParseWholeNumber(std::string_view text, long long& value) {
    std::size_t at = 0;
    std::size_t end = text.size();
    while (at < end && IsSpace(text[at])) ++at;
    while (end > at && IsSpace(text[end - 1])) --end;
    long long number = 0;
    // The digits must fill the whole trimmed range: "12abc" takes 2 characters of 5 and fails. A
    // refused number takes 0, which cannot match because the range is not empty here.
    if (at == end || ReadSignedDigits(text.substr(0, end), at, number) != end - at) return false;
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
        // "1 2x 3" gives 1: the failed word leaves its slot in numbers as it was.
        if (end == at || !ParseWholeNumber(text.substr(at, end - at), numbers[parsed])) break;
        ++parsed;
        at = end;
    }
    return parsed;
}

std::size_t ParseLeadingNumber(std::string_view text, long long& value) {
    std::size_t at = 0;
    while (at < text.size() && IsSpace(text[at])) ++at;
    const std::size_t taken = ReadSignedDigits(text, at, value);
    // The white space skipped counts too, so "  7 ; note" returns 3 and ParseLeadingNumbers can
    // step on by the result.
    return taken == 0 ? 0 : at + taken;
}

int ParseLeadingNumbers(std::string_view text, long long* numbers, int count) {
    int parsed = 0;
    std::size_t at = 0;
    while (parsed < count) {
        // Numbers need no space between them: "1-2" reads as 1 and then -2.
        const std::size_t taken = ParseLeadingNumber(text.substr(at), numbers[parsed]);
        if (taken == 0) break;
        ++parsed;
        at += taken;
    }
    return parsed;
}
