// Colours written as text: #rrggbb, rrggbb, #rgb or one of the 148 CSS named colours.
#pragma once

#include <string_view>

#include "palette/palette.h"

// Reads one colour. Names are matched ignoring ASCII case; nothing else (blanks, a missing
// digit, a fourth channel) is accepted. False leaves `colour` as it was.
bool ParseColour(std::string_view text, Rgb& colour);
