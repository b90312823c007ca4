// The two destinations of the fragment: the clipboard and the preview page file.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "shell.h"
#include "deliver.h"
#include "output/gradient_writer.h"
#include "resource_ids.h"
#include "support/app_fixtures.h"
#include "support/fake_platform.h"

namespace {

std::unique_ptr<AppState> AppWithText(const char* text) {
    auto app = MakeApp<AppState>();
    app->selection.primary = 3;
    app->selection.secondary = 250;
    app->output.backColor = Rgb{0, 128, 255};
    std::strcpy(app->text, text);
    ComputeDisplayPalette(app->edit.palette, app->display);
    return app;
}

// The fragment as the writer makes it for this state, for comparison.
std::string Fragment(const AppState& app) {
    auto copy = std::make_unique<AppState>(app);
    std::size_t length = std::strlen(copy->text);
    long long count = CountVisibleUnits(copy->output, copy->scanner, copy->text, length);
    const bool previewPage = copy->previewMode != 0;
    std::string buffer(FragmentCapacity(OutputStyleOf(copy->output, previewPage), length), '\0');
    std::size_t written =
        WriteGradientHtml(copy->output, copy->selection, copy->display, copy->scanner, copy->text,
                          length, count, buffer.data(), previewPage);
    return buffer.substr(0, written);
}

bool Exists(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
}

TEST(BuildGradientHtml, NoVisibleUnitGivesNoBlock) {
    for (const char* text : {"", "<b></b>", "<a href=x>"}) {
        auto app = AppWithText(text);
        EXPECT_EQ(BuildGradientHtml(*app), nullptr) << text;
        EXPECT_EQ(fake::Fake().blocksAllocated, 0) << text;
    }
}

TEST(BuildGradientHtml, TheBlockHoldsTheFragmentWithRoomForTheWholeText) {
    auto app = AppWithText("Hi <i>there</i> &amp; you");
    platform::TextBlock* block = BuildGradientHtml(*app);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(fake::Fake().lastBlockSize, FragmentCapacity(app->output, std::strlen(app->text)));
    EXPECT_EQ(std::string(platform::TextBlockData(block)), Fragment(*app));
    platform::FreeTextBlock(block);
}

TEST(BuildGradientHtml, NoBlockToBeHadGivesNothing) {
    auto app = AppWithText("Hi");
    fake::Fake().failAlloc = true;
    EXPECT_EQ(BuildGradientHtml(*app), nullptr);
}

TEST(Clipboard, CopyReplacesTheClipboardWithExactlyTheFragment) {
    auto app = AppWithText("Red & <b>bold</b>");
    fake::Fake().clipboardHasText = true;
    fake::Fake().clipboard = "what was there";
    OnCommand(*app, IDC_COPY_TO_CLIPBOARD);
    EXPECT_EQ(fake::Fake().clipboard, Fragment(*app));
    EXPECT_EQ(fake::Fake().clipboardGifts, 1);
    EXPECT_EQ(fake::Fake().liveBlocks, 0);
    EXPECT_EQ(app->previewPath[0], '\0');
    EXPECT_TRUE(fake::Fake().opened.empty());
}

TEST(Clipboard, NoVisibleUnitLeavesTheClipboardAsItWas) {
    auto app = AppWithText("<br>");
    fake::Fake().clipboardHasText = true;
    fake::Fake().clipboard = "what was there";
    OnCommand(*app, IDC_COPY_TO_CLIPBOARD);
    EXPECT_EQ(fake::Fake().clipboard, "what was there");
    EXPECT_EQ(fake::Fake().clipboardGifts, 0);
}

std::string Page(const AppState& app, const std::string& fragment) {
    char body[64];
    std::snprintf(body, sizeof body, "<BODY BGCOLOR=\"#%02x%02x%02x\">\n", app.output.backColor.red,
                  app.output.backColor.green, app.output.backColor.blue);
    return "<HTML>\n<HEAD>\n<META charset=\"utf-8\">\n<TITLE>Lumora Temporary HTML View</TITLE>\n</HEAD>\n" +
           std::string(body) + fragment + "</BODY>\n</HTML>\n";
}

TEST(Preview, TheFirstPreviewMakesANewPageAndOpensIt) {
    auto app = AppWithText("A");
    OnCommand(*app, IDC_PREVIEW);
    const std::string path = app->previewPath;
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.substr(path.size() - 5), ".html");
    ASSERT_EQ(fake::Fake().opened.size(), 1u);
    EXPECT_EQ(fake::Fake().opened[0].path, path);
    EXPECT_EQ(fake::Fake().opened[0].content, Page(*app, Fragment(*app)));
    EXPECT_FALSE(fake::Fake().clipboardHasText);
    EXPECT_EQ(fake::Fake().liveBlocks, 0);
    EXPECT_TRUE(fake::Fake().errors.empty()) << "a preview that opens says nothing";
    struct stat info;
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 077, 0u) << "the page is readable by the user only";
    DeletePreviewPage(*app);
}

TEST(Preview, APreviewLaterInTheRunRewritesTheSameFile) {
    auto app = AppWithText("first text");
    OnCommand(*app, IDC_PREVIEW);
    const std::string path = app->previewPath;
    std::strcpy(app->text, "2nd");
    app->output.backColor = Rgb{255, 255, 255};
    OnCommand(*app, IDC_PREVIEW);
    EXPECT_EQ(std::string(app->previewPath), path);
    ASSERT_EQ(fake::Fake().opened.size(), 2u);
    EXPECT_EQ(fake::Fake().opened[1].path, path);
    EXPECT_EQ(fake::ReadFileBytes(path), Page(*app, Fragment(*app)));
    EXPECT_NE(fake::ReadFileBytes(path).find("<BODY BGCOLOR=\"#ffffff\">\n"), std::string::npos);
    DeletePreviewPage(*app);
}

TEST(Preview, EachRunGetsAFreshNameBesideAnEarlierPage) {
    auto first = AppWithText("A");
    auto second = AppWithText("A");
    OnCommand(*first, IDC_PREVIEW);
    OnCommand(*second, IDC_PREVIEW);
    EXPECT_STRNE(first->previewPath, second->previewPath);
    EXPECT_EQ(fake::ReadFileBytes(first->previewPath), Page(*first, Fragment(*first)));
    DeletePreviewPage(*first);
    DeletePreviewPage(*second);
}

TEST(Preview, NoVisibleUnitWritesNoPageAndKeepsTheNameEmpty) {
    auto app = AppWithText("  <p> ");
    app->output.ignoreSpaces = 1;
    OnCommand(*app, IDC_PREVIEW);
    EXPECT_EQ(app->previewPath[0], '\0');
    EXPECT_TRUE(fake::Fake().opened.empty());
}

TEST(Preview, APageThatCannotBeWrittenKeepsItsNameAndSaysWhy) {
    auto app = AppWithText("A");
    const std::string unwritable = fake::Fake().tempDir + "/missing-folder/page.html";
    std::strcpy(app->previewPath, unwritable.c_str());
    OnCommand(*app, IDC_PREVIEW);
    EXPECT_EQ(std::string(app->previewPath), unwritable);
    EXPECT_TRUE(fake::Fake().opened.empty());
    EXPECT_EQ(fake::Fake().liveBlocks, 0);
    ASSERT_EQ(fake::Fake().errors.size(), 1u);
    EXPECT_EQ(fake::Fake().errors[0].title, "Preview");
    EXPECT_EQ(fake::Fake().errors[0].message, "The preview page could not be written:\n" +
                                                  unwritable + "\nNo such file or directory");
}

TEST(Preview, AProgramThatCannotBeStartedIsNamedWithThePage) {
    auto app = AppWithText("A");
    fake::Fake().openFailure = "No program is registered for HTML pages.";
    OnCommand(*app, IDC_PREVIEW);
    ASSERT_EQ(fake::Fake().opened.size(), 1u);
    ASSERT_EQ(fake::Fake().errors.size(), 1u);
    EXPECT_EQ(fake::Fake().errors[0].message,
              "The preview page could not be opened:\n" + std::string(app->previewPath) +
                  "\nNo program is registered for HTML pages.");
    // The page stays for the next attempt, and goes at the end of the run as always.
    EXPECT_EQ(fake::ReadFileBytes(app->previewPath), Page(*app, Fragment(*app)));
    DeletePreviewPage(*app);
}

TEST(Preview, NoTemporaryFolderIsReportedAndLeavesNoName) {
    const char* saved = std::getenv("TMPDIR");
    const std::string keep = saved ? saved : "";
    const std::string missing = fake::Fake().tempDir + "/no-such-folder";
    ::setenv("TMPDIR", missing.c_str(), 1);
    auto app = AppWithText("A");
    OnCommand(*app, IDC_PREVIEW);
    if (saved) ::setenv("TMPDIR", keep.c_str(), 1);
    else ::unsetenv("TMPDIR");
    EXPECT_EQ(app->previewPath[0], '\0');
    EXPECT_TRUE(fake::Fake().opened.empty());
    ASSERT_EQ(fake::Fake().errors.size(), 1u);
    EXPECT_EQ(fake::Fake().errors[0].message,
              "The preview page could not be created in the temporary folder.");
}

TEST(DeletePreviewPage, RemovesThePageOfThisRunAndEmptiesTheName) {
    auto app = AppWithText("A");
    OnCommand(*app, IDC_PREVIEW);
    const std::string path = app->previewPath;
    ASSERT_TRUE(Exists(path));
    DeletePreviewPage(*app);
    EXPECT_FALSE(Exists(path));
    EXPECT_EQ(app->previewPath[0], '\0');
}

TEST(DeletePreviewPage, WithoutAPreviewRemovesNothing) {
    auto app = AppWithText("A");
    const std::string bystander = fake::Fake().tempDir + "/keep.html";
    fake::WriteFileBytes(bystander, "x");
    DeletePreviewPage(*app);
    EXPECT_TRUE(Exists(bystander));
    EXPECT_EQ(app->previewPath[0], '\0');
}

}  // namespace
