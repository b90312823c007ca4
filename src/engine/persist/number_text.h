// The one rule for numbers written as text, in the settings file and on the command line.
#pragma once

#include <string_view>

// A whole number: optional white space, an optional sign ('+' or '-'), decimal digits,
// optional white space, and nothing else. A number beyond the 32-bit range is no number,
// rather than wrapping into some other value. False, leaving value alone, for anything else.
bool ParseWholeNumber(std::string_view text, long long& value);

// Up to `count` whole numbers separated by white space, in order. Reading stops at the
// first word that is not a number. Returns how many were read.
int ParseNumberList(std::string_view text, long long* numbers, int count);
