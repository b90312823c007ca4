// The two destinations of the gradient fragment: the clipboard and the preview page file.
#include "deliver.h"

#include <cstdio>
#include <cstring>

#include "output/gradient_writer.h"
#include "output/preview_page.h"
#include "files.h"

platform::TextBlock* BuildGradientHtml(AppState& app) {
    std::size_t length = std::strlen(app.text);
    long long count = CountVisibleUnits(app, app.text, length);
    if (count == 0) return nullptr;
    platform::TextBlock* block = platform::AllocTextBlock(FragmentCapacity(length));
    if (!block) return nullptr;
    WriteGradientHtml(app, app.text, length, count, platform::TextBlockData(block));
    return block;
}

namespace {

void WritePreview(AppState& app, platform::TextBlock* block) {
    if (app.previewPath[0] == '\0') {
        // A new file that nobody else can have named or planted: created exclusively under
        // an unpredictable name. Later previews of the run rewrite this same file.
        if (!files::CreateUniqueTempFile(".html", app.previewPath, sizeof app.previewPath)) {
            app.previewPath[0] = '\0';
            return;
        }
    }
    std::FILE* file = std::fopen(app.previewPath, "wb");
    if (!file) return;  // the name stays for the next attempt
    WritePreviewPage(app, file, platform::TextBlockData(block));
    std::fclose(file);
    platform::OpenWithDefaultProgram(app.previewPath);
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
    std::remove(app.previewPath);
    app.previewPath[0] = '\0';
}
