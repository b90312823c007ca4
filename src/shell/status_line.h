// The status line at the bottom of the main window and the hex field beside BackColor: what
// the cell under the pointer or the cursor holds, the range's ends, and the size of the output.
#pragma once

#include <cstddef>

#include "app_state.h"

// The line as the front end shows it, for example
//   "entry 17 · #ff8800 | range 37 #e81416 – 142 #30b0a0 | 12 units · 340 bytes"
// The cell part is the one under the pointer, else the grid cursor's while the grid has the
// focus, and is left out when there is neither. The sizes are those of the last refresh.
// Returns the length written, cut to capacity - 1.
std::size_t StatusLineText(const AppState& app, char* buffer, std::size_t capacity);

// Works out the number of units and the fragment's length anew, shows the line, and puts the
// primary entry's colour into the hex field when the primary or its colour changed. Every
// handler that changes the palette, the range, the text or the output options ends with it.
void RefreshStatus(AppState& app);
// Shows the line again with the sizes of the last refresh, for a change of the cell part.
void ShowStatusLine(const AppState& app);

// Enter in the hex field: a colour written as #rrggbb, rrggbb, #rgb or a CSS name (blanks
// around it allowed) becomes the primary entry's, as one step of the history. Anything else
// changes nothing and leaves the field as typed, so that the typing can be mended.
void ApplyHexField(AppState& app);
