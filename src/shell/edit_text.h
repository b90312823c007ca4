// The edit box's rules, shared by both desktops: what a paste puts in, and how much it holds.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The text is one line, so that what the box shows is what is coloured and saved: each line
// break (CR LF, CR or LF) becomes one blank.
std::u16string FlattenLineBreaks(std::u16string_view text);
// Where position (a UTF-16 offset into text) lands in FlattenLineBreaks(text).
std::size_t FlattenedPosition(std::u16string_view text, std::size_t position);

// Code points of UTF-16 text; a lone surrogate counts as one.
std::size_t CodePointCount(std::u16string_view text);

// Keeps an edit within maxCodePoints, as an edit control with a text limit does: when after
// (the text once edited) is too long, only the part that the edit put in is shortened, at a
// boundary of a grapheme cluster (an emoji keeps its skin tone, a letter its marks), so that
// the text around the cursor stays. When before did not fit
// either, the start of after that fits is kept. *cursor receives the offset just after what
// was kept of the insertion.
std::u16string FitEditedText(std::u16string_view before, std::u16string_view after,
                             std::size_t maxCodePoints, std::size_t* cursor);
