// Building the gradient fragment into a text block and handing it to the clipboard or the
// preview page.
#pragma once

#include "app_state.h"
#include "platform.h"

// The fragment of app.text in a zero-filled text block of FragmentCapacity(length) bytes;
// nullptr when the text has no visible unit or no block can be had.
platform::TextBlock* BuildGradientHtml(AppState& app);
// Takes the block over: to the clipboard when previewMode is 0, else into the preview page,
// which is then opened with the default program. The block is gone afterwards either way.
void DeliverFragment(AppState& app, platform::TextBlock* block);
// Removes the preview page written in this run, if any, and empties previewPath.
void DeletePreviewPage(AppState& app);
