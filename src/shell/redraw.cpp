// The whole-window repaint that commands and selections ask for, the Live Preview with it.
#include "redraw.h"

#include "platform.h"

// Every element of the view covers its own pixels, so the background need not be erased.
void RedrawAll() {
    platform::InvalidateClient();
    platform::InvalidateLivePreview();
}
