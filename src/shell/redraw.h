// The whole-window repaint that commands and selections ask for.
#pragma once

// Invalidates the whole client area of the main window, without erasing the background, and
// the Live Preview, which shows the same palette.
void RedrawAll();
