// The two destinations of the gradient fragment: the clipboard and the preview page file.
#include "deliver.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "output/gradient_writer.h"
#include "output/preview_page.h"
#include "files.h"
#include "live_preview.h"

namespace {

constexpr const char* kPreviewSuffix = ".html";
// A page untouched this long belongs to no running session: each Preview rewrites its page.
constexpr long long kStalePageSeconds = 24 * 60 * 60;

// The fragment in app's format, or with htmlPage in the form an HTML page shows: a format
// that is not HTML comes as span elements.
platform::TextBlock* BuildFragment(AppState& app, bool htmlPage) {
    std::size_t length = std::strlen(app.text);
    long long count = CountVisibleUnits(app.output, app.scanner, app.text, length);
    if (count == 0) return nullptr;
    platform::TextBlock* block =
        platform::AllocTextBlock(FragmentCapacity(OutputStyleOf(app.output, htmlPage), length));
    if (!block) return nullptr;
    WriteGradientHtml(app.output, app.selection, app.display, app.scanner, app.text, length, count,
                      platform::TextBlockData(block), htmlPage);
    return block;
}

}  // namespace

platform::TextBlock* BuildGradientHtml(AppState& app) { return BuildFragment(app, app.previewMode != 0); }

namespace {

constexpr const char* kPreviewTitle = "Preview";

// A preview that never opens would look like a button that does nothing: say why.
void ReportPreviewFailure(const char* what, const char* path, const char* reason) {
    char message[kPreviewPathCapacity + 400];
    std::snprintf(message, sizeof message, "%s%s%s%s%s", what, path[0] ? "\n" : "", path,
                  reason[0] ? "\n" : "", reason);
    platform::ShowErrorMessage(kPreviewTitle, message);
}

void WritePreview(AppState& app, platform::TextBlock* block) {
    if (app.previewPath[0] == '\0') {
        // A new file that nobody else can have named or planted: created exclusively under
        // an unpredictable name.
        if (!files::CreateUniqueTempFile(kPreviewSuffix, app.previewPath, sizeof app.previewPath)) {
            app.previewPath[0] = '\0';
            ReportPreviewFailure("The preview page could not be created in the temporary folder.",
                                 "", "");
            return;
        }
    }
    // Every preview of the run replaces the page at that path whole, through a new private
    // file renamed over it: whatever was put at the path since (a link to another file, a
    // removal) is replaced, never followed, and the page stays readable by the user only.
    const std::string page = PreviewPageText(app.output.backColor, platform::TextBlockData(block));
    char reason[300] = "";
    if (!files::ReplacePrivateFile(app.previewPath, page.data(), page.size(), reason,
                                   sizeof reason)) {
        // The name stays for the next attempt.
        ReportPreviewFailure("The preview page could not be written:", app.previewPath, reason);
        return;
    }
    reason[0] = '\0';
    if (!platform::OpenWithDefaultProgram(app.previewPath, reason, sizeof reason))
        ReportPreviewFailure("The preview page could not be opened:", app.previewPath, reason);
}

}  // namespace

void DeliverFragment(AppState& app, platform::TextBlock* block) {
    if (!block) return;
    if (app.previewMode == 0) {
        platform::GiveTextBlockToClipboard(block);
        return;
    }
    WritePreview(app, block);
    platform::FreeTextBlock(block);
}

void DeletePreviewPage(AppState& app) {
    if (app.previewPath[0] == '\0') return;
    files::RemoveFile(app.previewPath);
    app.previewPath[0] = '\0';
}

void RemoveStalePreviewPages() { files::RemoveStaleUniqueTempFiles(kPreviewSuffix, kStalePageSeconds); }

void CopyRichText(AppState& app) {
    ComputeDisplayPalette(app.edit.palette, app.display);
    // Rich text is HTML whatever the chosen format.
    platform::TextBlock* block = BuildFragment(app, true);
    if (!block) return;
    static char plain[kTextCapacity];
    const std::size_t plainLength = WritePlainText(app, plain, sizeof plain);
    const char* html = platform::TextBlockData(block);
    platform::GiveRichTextToClipboard(html, std::strlen(html), plain, plainLength);
    platform::FreeTextBlock(block);
}
