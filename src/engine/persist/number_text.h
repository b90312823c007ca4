// Numbers written as text: the strict rule of the command line, and the settings file's rule,
// which reads numbers as the Windows profile functions do.
#pragma once

#include <cstddef>
#include <string_view>

// A whole number: optional white space, an optional sign ('+' or '-'), decimal digits,
// optional white space, and nothing else. A number beyond the 32-bit range is no number,
// rather than wrapping into some other value. False, leaving value alone, for anything else.
bool ParseWholeNumber(std::string_view text, long long& value);

// Up to `count` whole numbers separated by white space, in order. Reading stops at the
// first word that is not a number. Returns how many were read.
int ParseNumberList(std::string_view text, long long* numbers, int count);

// A number as the Windows profile functions (and "%d") read one: optional white space, an
// optional sign, at least one decimal digit, and whatever follows ignored, so that
// "12abc" is 12 and "7 ; note" is 7. Returns how many characters the number took, or 0,
// leaving value alone, when the text does not begin with one or it is beyond 32 bits.
std::size_t ParseLeadingNumber(std::string_view text, long long& value);

// Up to `count` numbers as "%d %d %d" reads them: each after optional white space, the
// reading stopping at the first that is not one. Returns how many were read.
int ParseLeadingNumbers(std::string_view text, long long* numbers, int count);
