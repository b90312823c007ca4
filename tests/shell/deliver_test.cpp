// The two destinations of the fragment: the clipboard and the preview page file.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "shell.h"
#include "deliver.h"
#include "output/output_format.h"
#include "resource_ids.h"
#include "support/app_fixtures.h"
#include "support/fake_platform.h"

namespace {

// The shared starting state. The first visible unit takes palette entry 3 and the last entry 250,
// so the recorded strings below depend on these numbers. The display palette is derived from the
// edit palette and the display settings, so a test that changes either must compute it again.
std::unique_ptr<AppState> AppWithText(const char* text) {
    auto app = MakeApp<AppState>();
    app->selection.primary = 3;
    app->selection.secondary = 250;
    app->output.backColor = Rgb{0, 128, 255};
    std::strcpy(app->text, text);
    ComputeDisplayPalette(app->edit.palette, app->display);
    return app;
}

// What the shell delivers, recorded for the states above: primary 3 to secondary 250 of the
// asymmetric palette, in the font format unless a case says otherwise.
constexpr const char* kHiThereYou =
    "<font color=\"#031af0\">H</font><font color=\"#165391\">i</font><font color=\"#298c32\"> </font>"
    "<i><font color=\"#3cc5d3\">t</font><font color=\"#4ffe74\">h</font><font color=\"#623715\">e</font>"
    "<font color=\"#7570b6\">r</font><font color=\"#88a957\">e</font></i><font color=\"#9be2f8\"> </font>"
    "<font color=\"#ae1b99\">&amp;</font><font color=\"#c1543a\"> </font><font color=\"#d48ddb\">y</font>"
    "<font color=\"#e7c67c\">o</font><font color=\"#faff1d\">u</font>";
// A bare ampersand starts an entity that never ends, so that the rest is markup.
constexpr const char* kRedAndBold =
    "<font color=\"#031af0\">R</font><font color=\"#551154\">e</font><font color=\"#a708b8\">d</font>"
    "<font color=\"#faff1d\"> </font>& <b>bold</b>";
// A lone unit takes the primary end of the range, entry 3, and nothing of the secondary.
constexpr const char* kA = "<font color=\"#031af0\">A</font>";
// The red bytes run 3, 126, 250. The middle of three units lies halfway at 126.5, and the fraction
// is dropped. Four units, as in kRedAndBold, give 3, 85, 167, 250 in the same way.
constexpr const char* k2nd =
    "<font color=\"#031af0\">2</font><font color=\"#7e8c86\">n</font><font color=\"#faff1d\">d</font>";

// The preview page around a fragment, on the background of AppWithText.
std::string PageOnBlue(const std::string& fragment) {
    // 0080ff is Rgb{0, 128, 255} in hex. The fragment is followed by the closing tag without a
    // line break, so a page compared with this must match to the byte.
    return "<HTML>\n<HEAD>\n<META charset=\"utf-8\">\n<TITLE>Lumora Temporary HTML View</TITLE>\n"
           "</HEAD>\n<BODY BGCOLOR=\"#0080ff\">\n" +
           fragment + "</BODY>\n</HTML>\n";
}

// Follows symbolic links, and counts every failure of stat as absence, whatever its cause.
bool Exists(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
}

TEST(BuildGradientHtml, NoVisibleUnitGivesNoBlock) {
    // Nothing at all, tags alone, and a tag that is never closed: none of them holds a unit to
    // colour.
    for (const char* text : {"", "<b></b>", "<a href=x>"}) {
        auto app = AppWithText(text);
        EXPECT_EQ(BuildGradientHtml(*app), nullptr) << text;
        // The empty result is decided before memory is asked for, so there is no block for a
        // caller to free.
        EXPECT_EQ(fake::Fake().blocksAllocated, 0) << text;
    }
}

TEST(BuildGradientHtml, TheBlockHoldsTheFragmentWithRoomForTheWholeText) {
    auto app = AppWithText("Hi <i>there</i> &amp; you");
    app->previewMode = 0;
    platform::TextBlock* block = BuildGradientHtml(*app);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(std::string(platform::TextBlockData(block)), kHiThereYou);
    // The block belongs to the caller of BuildGradientHtml, who frees it once the text has been
    // copied out.
    platform::FreeTextBlock(block);
    // The room is for a text of that length whatever it holds: one in which every byte is
    // a unit of its own fits into the block made for the text with markup.
    const std::size_t room = fake::Fake().lastBlockSize;
    // The marked-up text is 25 bytes long but has 14 visible units, as tags take no colour and the
    // entity counts once. 25 letters give 25 units, the larger output for the same length.
    auto letters = AppWithText(std::string(std::strlen(app->text), 'w').c_str());
    letters->previewMode = 0;
    block = BuildGradientHtml(*letters);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(fake::Fake().lastBlockSize, room);
    // Strictly less, because the closing zero needs a byte of the block too.
    EXPECT_LT(std::strlen(platform::TextBlockData(block)), room);
    platform::FreeTextBlock(block);
}

// The clipboard takes the chosen format; a page shows HTML, so a format that is not HTML
// comes as span elements there.
TEST(BuildGradientHtml, APreviewTakesHtmlWhereTheFormatIsNot) {
    struct Case {
        const char* name;
        int previewMode;
        OutputFormat format;
        const char* fragment;
    };
    // With two units the ends of the range are hit exactly, entries 3 and 250. The last row guards
    // the other side of the rule: a format that is HTML already must not be turned into spans.
    const Case cases[] = {
        {"bbcode to the clipboard", 0, OutputFormat::BBCode,
         "[color=#031af0]H[/color][color=#faff1d]i[/color]"},
        {"bbcode to a page", 1, OutputFormat::BBCode,
         "<span style=\"color:#031af0\">H</span><span style=\"color:#faff1d\">i</span>"},
        {"ansi to a page", 1, OutputFormat::Ansi,
         "<span style=\"color:#031af0\">H</span><span style=\"color:#faff1d\">i</span>"},
        {"font to a page", 1, OutputFormat::Font,
         "<font color=\"#031af0\">H</font><font color=\"#faff1d\">i</font>"},
    };
    for (const Case& c : cases) {
        auto app = AppWithText("Hi");
        app->previewMode = c.previewMode;
        app->output.outputFormat = static_cast<int>(c.format);
        platform::TextBlock* block = BuildGradientHtml(*app);
        ASSERT_NE(block, nullptr) << c.name;
        EXPECT_EQ(std::string(platform::TextBlockData(block)), c.fragment) << c.name;
        platform::FreeTextBlock(block);
    }
}

TEST(BuildGradientHtml, NoBlockToBeHadGivesNothing) {
    auto app = AppWithText("Hi");
    // The text has visible units, so the null can come from the failed allocation alone and not
    // from an empty fragment.
    fake::Fake().failAlloc = true;
    EXPECT_EQ(BuildGradientHtml(*app), nullptr);
}

TEST(Clipboard, CopyReplacesTheClipboardWithExactlyTheFragment) {
    auto app = AppWithText("Red & <b>bold</b>");
    // Old contents are put there first, so that appending to them would show as well as failing to
    // replace them.
    fake::Fake().clipboardHasText = true;
    fake::Fake().clipboard = "what was there";
    OnCommand(*app, IDC_COPY_TO_CLIPBOARD);
    EXPECT_EQ(fake::Fake().clipboard, kRedAndBold);
    EXPECT_EQ(fake::Fake().clipboardGifts, 1);
    // After the copy no block is left over from building the fragment. The two checks below show
    // that copying neither names nor opens a page.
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
    // The old text alone would not rule out a clipboard written again with the same words; the
    // count does.
    EXPECT_EQ(fake::Fake().clipboardGifts, 0);
}

TEST(Preview, TheFirstPreviewMakesANewPageAndOpensIt) {
    auto app = AppWithText("A");
    OnCommand(*app, IDC_PREVIEW);
    const std::string path = app->previewPath;
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.substr(path.size() - 5), ".html");
    ASSERT_EQ(fake::Fake().opened.size(), 1u);
    EXPECT_EQ(fake::Fake().opened[0].path, path);
    EXPECT_EQ(fake::Fake().opened[0].content, PageOnBlue(kA));
    EXPECT_FALSE(fake::Fake().clipboardHasText);
    EXPECT_EQ(fake::Fake().liveBlocks, 0);
    EXPECT_TRUE(fake::Fake().errors.empty()) << "a preview that opens says nothing";
    struct stat info;
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // 077 covers the group's and the others' bits: mode 0600 leaves 0, while 0644 would leave 044.
    EXPECT_EQ(info.st_mode & 077, 0u) << "the page is readable by the user only";
    // The page is a real file on disk, so each test that makes one removes it again.
    DeletePreviewPage(*app);
}

TEST(Preview, APreviewLaterInTheRunRewritesTheSameFile) {
    auto app = AppWithText("first text");
    OnCommand(*app, IDC_PREVIEW);
    const std::string path = app->previewPath;
    // The second text is shorter than the first, so a rewrite that did not cut the file would
    // leave the old tail behind, and the comparison of the whole file would catch it.
    std::strcpy(app->text, "2nd");
    app->output.backColor = Rgb{255, 255, 255};
    OnCommand(*app, IDC_PREVIEW);
    EXPECT_EQ(std::string(app->previewPath), path);
    ASSERT_EQ(fake::Fake().opened.size(), 2u);
    EXPECT_EQ(fake::Fake().opened[1].path, path);
    EXPECT_EQ(fake::ReadFileBytes(path),
              "<HTML>\n<HEAD>\n<META charset=\"utf-8\">\n<TITLE>Lumora Temporary HTML View</TITLE>\n"
              "</HEAD>\n<BODY BGCOLOR=\"#ffffff\">\n" +
                  std::string(k2nd) + "</BODY>\n</HTML>\n");
    DeletePreviewPage(*app);
}

TEST(Preview, EachRunGetsAFreshNameBesideAnEarlierPage) {
    auto first = AppWithText("A");
    auto second = AppWithText("A");
    OnCommand(*first, IDC_PREVIEW);
    OnCommand(*second, IDC_PREVIEW);
    EXPECT_STRNE(first->previewPath, second->previewPath);
    // Read after both previews, so a second run that wrote over the first page would be noticed.
    EXPECT_EQ(fake::ReadFileBytes(first->previewPath), PageOnBlue(kA));
    EXPECT_EQ(fake::ReadFileBytes(second->previewPath), PageOnBlue(kA));
    DeletePreviewPage(*first);
    DeletePreviewPage(*second);
}

TEST(Preview, NoVisibleUnitWritesNoPageAndKeepsTheNameEmpty) {
    auto app = AppWithText("  <p> ");
    // Blanks are units of their own otherwise, and the three in this text would give a page.
    app->output.ignoreSpaces = 1;
    OnCommand(*app, IDC_PREVIEW);
    EXPECT_EQ(app->previewPath[0], '\0');
    EXPECT_TRUE(fake::Fake().opened.empty());
}

TEST(Preview, APageThatCannotBeWrittenKeepsItsNameAndSaysWhy) {
    auto app = AppWithText("A");
    const std::string unwritable = fake::Fake().tempDir + "/missing-folder/page.html";
    // A name that is already set sends the preview to that path instead of making a new page. The
    // folder is missing, so the write fails with the system's own reason.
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
    // The fake records the attempt even though it fails, so the page was written before the
    // program was tried.
    ASSERT_EQ(fake::Fake().opened.size(), 1u);
    ASSERT_EQ(fake::Fake().errors.size(), 1u);
    EXPECT_EQ(fake::Fake().errors[0].message,
              "The preview page could not be opened:\n" + std::string(app->previewPath) +
                  "\nNo program is registered for HTML pages.");
    // The page stays for the next attempt, and goes at the end of the run as always.
    EXPECT_EQ(fake::ReadFileBytes(app->previewPath), PageOnBlue(kA));
    DeletePreviewPage(*app);
}

TEST(Preview, NoTemporaryFolderIsReportedAndLeavesNoName) {
    const char* saved = std::getenv("TMPDIR");
    // Copied, because setenv may change or free the string that getenv returned.
    const std::string keep = saved ? saved : "";
    const std::string missing = fake::Fake().tempDir + "/no-such-folder";
    ::setenv("TMPDIR", missing.c_str(), 1);
    auto app = AppWithText("A");
    OnCommand(*app, IDC_PREVIEW);
    // Put back before the checks, since a failing ASSERT leaves the test at once. A variable that
    // was not set is removed rather than set to an empty string.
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
    // Kept apart, because deleting the page empties the name in the state.
    const std::string path = app->previewPath;
    // Without this, a page that was never written would pass for one that was deleted.
    ASSERT_TRUE(Exists(path));
    DeletePreviewPage(*app);
    EXPECT_FALSE(Exists(path));
    EXPECT_EQ(app->previewPath[0], '\0');
}

TEST(DeletePreviewPage, WithoutAPreviewRemovesNothing) {
    auto app = AppWithText("A");
    // An HTML file that no preview made: with an empty name, the deletion must not touch it.
    const std::string bystander = fake::Fake().tempDir + "/keep.html";
    fake::WriteFileBytes(bystander, "x");
    DeletePreviewPage(*app);
    EXPECT_TRUE(Exists(bystander));
    EXPECT_EQ(app->previewPath[0], '\0');
}

}  // namespace
