// Building the gradient fragment into a text block and handing it to the clipboard (plain or
// rich) or the preview page.
#pragma once

#include "app_state.h"
#include "platform.h"

// The fragment of app.text in app's output format (for the preview page, previewMode 1, in
// its page form) in a zero-filled text block of FragmentCapacity bytes; nullptr when the
// text has no visible unit or no block can be had.
platform::TextBlock* BuildGradientHtml(AppState& app);
// Takes the block over: to the clipboard when previewMode is 0, else into the preview page,
// which is then opened with the default program. The block is gone afterwards either way.
void DeliverFragment(AppState& app, platform::TextBlock* block);
// Removes the preview page written in this run, if any, and empties previewPath.
void DeletePreviewPage(AppState& app);
// Removes the preview pages that killed sessions left in the temporary folder (they hold the
// user's text): the user's own, not written for a day, so that no running session loses
// the page it shows.
void RemoveStalePreviewPages();
// Edit > Copy as Rich Text: the fragment as HTML together with the plain text of its units,
// so that a word processor pastes the colours and a plain editor readable text. Nothing
// changes when the text has no visible unit.
void CopyRichText(AppState& app);
