// The recording fake platform's definitions and the listener that resets it for every test.
#include "support/fake_platform.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "persist/settings.h"
#include "shell.h"

// Replaces the platform layer with one shared State: calls are written into its lists, maps and
// counters, and modal questions take their answers from its script queues, where an empty queue
// means cancel or quit. The platform functions reach the State through Fake(), which builds it on
// first use. Reset() throws it away and builds another, so a reference, record pointer or path
// taken before a Reset is stale after it. Canvas calls go two ways, as a text line into canvasLog
// and as drawing into the raster. Text blocks are plain byte vectors, counted while alive and
// freed either directly or by giving them to the clipboard.
struct platform::TextBlock {
    std::vector<char> bytes;
};

namespace fake {
namespace {

// Null until the first Fake() or Reset(). Owned here and replaced only by Reset(); at the end of
// the program its folder is removed but the object itself is left to the process exit.
State* g_state = nullptr;

// Two lower-case digits per channel, red first: {18, 52, 86} gives "123456". The canvas log lines
// depend on this fixed form.
std::string Hex(Rgb c) {
    char text[8];
    std::snprintf(text, sizeof text, "%02x%02x%02x", c.red, c.green, c.blue);
    return text;
}

// Errors are swallowed, so a file that cannot be deleted does not fail the test that happens to
// start next. The empty name is what the very first Reset passes, when there is no old folder.
void RemoveTempDir(const std::string& dir) {
    if (dir.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
}

std::string MakeTempDir() {
    std::random_device seed;
    // Seeded once; the attempts below draw successive 64-bit numbers from it, so a name that is
    // already taken leads to a different one.
    std::mt19937_64 random(seed());
    std::filesystem::path base = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        char name[40];
        // 11 characters of prefix, 16 hex digits and the terminating zero make 28 bytes, within
        // the 40 of name.
        std::snprintf(name, sizeof name, "mirvo-fake-%016llx",
                      static_cast<unsigned long long>(random()));
        std::error_code error;
        // create_directory reports false for a folder that already exists: never share one.
        if (std::filesystem::create_directory(base / name, error)) return (base / name).string();
    }
    return base.string();
}

std::string Separator() {
#ifdef _WIN32
    return "\\";
#else
    return "/";
#endif
}

// The File menu as the resource builds it, from the first popup of the menu table. A
// popup inside it (Presets) is one item, with id 0 and its text, as in a Windows menu.
std::vector<MenuItem> FileMenuFromTable() {
    std::vector<MenuItem> items;
    int row = 0;
    while (row < kMenuLength && kMenu[row].kind != MenuItemKind::Popup) ++row;
    // Counts the popups open inside the File menu. Presets takes it from 0 to 1 and its EndPopup
    // back to 0; the next EndPopup finds 0 and is the File menu's own end.
    int depth = 0;
    // Starts one row past the File popup itself. If the table has no popup, row is already at
    // kMenuLength and the result stays empty.
    for (++row; row < kMenuLength; ++row) {
        const MenuRow& item = kMenu[row];
        if (item.kind == MenuItemKind::EndPopup && depth-- == 0) break;
        // Must come before the depth check below: the popup's own entry is added while depth goes
        // from 0 to 1, and its contents are then skipped. A popup nested deeper adds nothing.
        if (item.kind == MenuItemKind::Popup && depth++ == 0) items.push_back(MenuItem{0, item.text});
        if (depth > 0) continue;
        if (item.kind == MenuItemKind::Command)
            items.push_back(MenuItem{item.commandId, item.text});
        else if (item.kind == MenuItemKind::Separator)
            items.push_back(MenuItem{0, ""});
    }
    return items;
}

// GoogleTest calls OnTestStart before it constructs the test's fixture, so a fixture constructor
// may already set up the fake. The last test has no later Reset to remove its folder, which is why
// the end of the program does it.
class ResetListener : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override { Reset(); }
    void OnTestProgramEnd(const testing::UnitTest&) override {
        if (g_state) RemoveTempDir(g_state->tempDir);
    }
};

// Runs during static initialisation, so the listener is in place before main starts the tests.
// GoogleTest takes ownership of the listener; the bool exists only to give the initialiser
// something to set.
const bool g_listenerInstalled = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new ResetListener);
    return true;
}();

}  // namespace

// Building on demand lets code that runs before the first test use the fake. What it records is
// gone once that test starts.
State& Fake() {
    if (!g_state) Reset();
    return *g_state;
}

// Must not be called from a hook stored in the State, such as onQuestion: it would destroy the
// function that is running and the State its caller still uses.
void Reset() {
    // Copied out because the delete below destroys the string. From that delete until the new
    // State is assigned, g_state dangles, so nothing called in between may use Fake().
    std::string oldDir = g_state ? g_state->tempDir : std::string();
    delete g_state;
    RemoveTempDir(oldDir);
    g_state = new State;
    g_state->fileMenu = FileMenuFromTable();
    g_state->tempDir = MakeTempDir();
}

std::string SettingsPath() { return Fake().tempDir + Separator() + kSettingsFileName; }

// Finds ended dialogs too, and returns null for an unknown reference. The pointer leads into the
// dialogs vector, so a later CreateInfoDialog may invalidate it.
DialogRecord* FindDialog(platform::DialogRef ref) {
    for (DialogRecord& dialog : Fake().dialogs)
        if (dialog.ref == ref) return &dialog;
    return nullptr;
}

int CountWholeInvalidations() {
    int count = 0;
    // whole is a bool and adds 1 or 0.
    for (const Invalidation& invalidation : Fake().invalidations) count += invalidation.whole;
    return count;
}

// Separators and nested popups appear as 0, so the positions match those of the menu.
std::vector<int> FileMenuIds() {
    std::vector<int> ids;
    for (const MenuItem& item : Fake().fileMenu) ids.push_back(item.commandId);
    return ids;
}

// A missing file and an empty one both give an empty string; existed, which may be null, tells
// them apart. Binary mode keeps line endings as they are on disk.
std::string ReadFileBytes(const std::string& path, bool* existed) {
    std::ifstream in(path, std::ios::binary);
    if (existed) *existed = bool(in);
    if (!in) return std::string();
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace fake

namespace platform {

using fake::Fake;

void InvalidateClient() {
    if (!Fake().windowExists) return;
    Fake().invalidations.push_back(fake::Invalidation{true, 0, 0, 0, 0});
}

void InvalidateRegion(int left, int top, int right, int bottom) {
    if (!Fake().windowExists) return;
    Fake().invalidations.push_back(fake::Invalidation{false, left, top, right, bottom});
}

// The request is counted before the hook runs, so the hook already sees the new count.
void CloseMainWindow() {
    ++Fake().closeRequests;
    if (Fake().onCloseMainWindow) Fake().onCloseMainWindow();
}

// Looks up with find, since operator[] would add an entry for a button that was never set. Such a
// button reads as unchecked.
bool IsButtonChecked(int controlId) {
    auto found = Fake().buttonChecked.find(controlId);
    return found != Fake().buttonChecked.end() && found->second;
}

void SetButtonChecked(int controlId, bool checked) { Fake().buttonChecked[controlId] = checked; }

// The map keeps the latest position; the log also keeps repeated and overwritten ones.
void SetScrollPosition(int controlId, int position) {
    Fake().scrollPositions[controlId] = position;
    Fake().scrollLog.emplace_back(controlId, position);
}

// Cuts the text to capacity - 1 bytes and always terminates it when capacity is not 0: "abcdef"
// with capacity 4 gives "abc" and returns 3. A control that was never set reads as empty.
std::size_t GetControlText(int controlId, char* buffer, std::size_t capacity) {
    if (capacity == 0) return 0;
    const std::string& text = Fake().controlTexts[controlId];
    std::size_t length = text.size() < capacity - 1 ? text.size() : capacity - 1;
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
    return length;
}

void SetControlText(int controlId, const char* text) {
    Fake().controlTexts[controlId] = text ? text : "";
}

void SelectAllAndFocus(int controlId) { Fake().focusedControls.push_back(controlId); }

void SetMenuItemChecked(int commandId, bool checked) { Fake().menuChecked[commandId] = checked; }
void SetMenuItemEnabled(int commandId, bool enabled) { Fake().menuEnabled[commandId] = enabled; }

// A radio mark is a check mark that holds on one item of the group.
void SetMenuRadioChecked(int firstId, int lastId, int checkedId) {
    // Both ends are included. With ids 10 to 12 and 11 checked, 10 and 12 become false and 11
    // true; a checkedId outside the range clears the whole group.
    for (int id = firstId; id <= lastId; ++id) Fake().menuChecked[id] = id == checkedId;
}

// The log line is written even when no item matches. Only the first match is removed.
void RemoveFileMenuItem(int commandId) {
    Fake().menuLog.push_back("remove " + std::to_string(commandId));
    auto& menu = Fake().fileMenu;
    for (auto item = menu.begin(); item != menu.end(); ++item) {
        // Id 0 is shared by separators and nested popups, so it never counts as a match.
        if (item->commandId == commandId && commandId != 0) {
            menu.erase(item);
            return;
        }
    }
}

// text must not be null, as it is joined into the log line.
void AppendFileMenuItem(int commandId, const char* text) {
    Fake().menuLog.push_back("append " + std::to_string(commandId) + " " + text);
    Fake().fileMenu.push_back(fake::MenuItem{commandId, text});
}

TextBlock* AllocTextBlock(std::size_t bytes) {
    // A scripted failure returns before any counter changes, so blocksAllocated and liveBlocks
    // count successful allocations only.
    if (Fake().failAlloc) return nullptr;
    ++Fake().liveBlocks;
    ++Fake().blocksAllocated;
    Fake().lastBlockSize = bytes;
    auto* block = new TextBlock;
    // Zero-filled, so a text shorter than the block is terminated even if the caller writes no
    // zero.
    block->bytes.assign(bytes, '\0');
    return block;
}

char* TextBlockData(TextBlock* block) { return block->bytes.data(); }

// Null is ignored and not counted, which keeps liveBlocks at 0 when allocations and frees balance.
void FreeTextBlock(TextBlock* block) {
    if (!block) return;
    --Fake().liveBlocks;
    delete block;
}

// Both lengths are explicit, so neither text needs a terminating zero. Replaces both clipboard
// forms and counts in richGifts, not in clipboardGifts.
void GiveRichTextToClipboard(const char* html, std::size_t htmlLength, const char* plain,
                             std::size_t plainLength) {
    ++Fake().richGifts;
    Fake().clipboardHasText = true;
    Fake().clipboardHtml.assign(html, htmlLength);
    Fake().clipboard.assign(plain, plainLength);
}

// Takes ownership: the block is freed here and the caller must not touch it again. Null leaves the
// clipboard and the counters as they were.
void GiveTextBlockToClipboard(TextBlock* block) {
    if (!block) return;
    ++Fake().clipboardGifts;
    Fake().clipboardHasText = true;
    // A plain copy replaces an earlier rich one, so its HTML must not linger.
    Fake().clipboardHtml.clear();
    // The clipboard reads the text up to its terminating zero, never past the block.
    const std::vector<char>& bytes = block->bytes;
    std::size_t length = 0;
    while (length < bytes.size() && bytes[length] != '\0') ++length;
    // Has to precede the free, because bytes refers into the block.
    Fake().clipboard.assign(bytes.data(), length);
    FreeTextBlock(block);
}

bool OpenWithDefaultProgram(const char* path, char* reason, std::size_t capacity) {
    bool existed = false;
    // Reads the content at the moment of the call, so a test can check it even if the file is
    // changed or deleted afterwards.
    std::string content = fake::ReadFileBytes(path, &existed);
    // Recorded before the failure check, so refused opens are listed too. reason is written only
    // on failure, cut to capacity.
    Fake().opened.push_back(fake::OpenedFile{path, content, existed});
    if (Fake().openFailure.empty()) return true;
    std::snprintf(reason, capacity, "%s", Fake().openFailure.c_str());
    return false;
}

void ShowErrorMessage(const char* title, const char* message) {
    Fake().errors.push_back(fake::ErrorMessage{title ? title : "", message ? message : ""});
}

bool AskRetryOrQuit(const char* title, const char* message) {
    fake::State& state = Fake();
    state.questions.push_back(fake::ErrorMessage{title ? title : "", message ? message : ""});
    // Runs before the script is read, so the hook may still queue the answer to this very
    // question.
    if (state.onQuestion) state.onQuestion();
    if (state.retryScript.empty()) return false;
    const bool retry = state.retryScript.front();
    state.retryScript.pop_front();
    return retry;
}

bool ChooseColour(Rgb initial, std::uint32_t customColors[16], Rgb* chosen) {
    fake::ColourCall call{};
    call.initial = initial;
    // Copied before an answer can edit the slots. The size comes from the record's array, since
    // the parameter is really a pointer and its sizeof would not cover the 16 values.
    std::memcpy(call.customColors, customColors, sizeof call.customColors);
    Fake().colourCalls.push_back(call);
    if (Fake().colourScript.empty()) return false;
    // A copy, because pop_front destroys the queued answer. A declined answer is used up as well,
    // and leaves customColors and chosen untouched.
    fake::ColourAnswer answer = Fake().colourScript.front();
    Fake().colourScript.pop_front();
    if (!answer.accept) return false;
    if (answer.customSlot >= 0 && answer.customSlot < 16)
        customColors[answer.customSlot] = answer.customValue;
    *chosen = answer.colour;
    return true;
}

bool ShowFileDialog(FileDialogRequest& request) {
    // The strings are copied because the request holds only pointers, and its path buffer is
    // overwritten below when a file is chosen.
    fake::FileDialogCall call{};
    call.save = request.save;
    call.title = request.title ? request.title : "";
    for (int i = 0; i < request.fileTypeCount; ++i)
        call.fileTypes.push_back({request.fileTypes[i].label, request.fileTypes[i].patterns});
    call.fileType = request.fileType;
    call.initialPath = request.path ? request.path : "";
    call.pathCapacity = request.pathCapacity;
    // Keeps a null initial folder distinct from an empty one, which initialDir alone would show
    // alike.
    call.hasInitialDir = request.initialDir != nullptr;
    call.initialDir = request.initialDir ? request.initialDir : "";
    call.defaultExtension = request.defaultExtension ? request.defaultExtension : "";
    call.fileMustExist = request.fileMustExist;
    call.confirmReplace = request.confirmReplace;
    Fake().fileCalls.push_back(call);

    if (Fake().fileScript.empty()) return false;
    fake::FileAnswer answer = Fake().fileScript.front();
    Fake().fileScript.pop_front();
    if (!answer.accept) return false;

    // A real dialog refuses a path that does not fit its buffer.
    if (answer.path.size() + 1 > request.pathCapacity) return false;
    // The extra byte is the terminating zero, already allowed for in the capacity check.
    std::memcpy(request.path, answer.path.c_str(), answer.path.size() + 1);
    // A negative nameStart is worked out from the path: in "/home/a/b.tfp" the last slash is at 7,
    // so the name starts at 8. Without a slash it starts at 0.
    int start = answer.nameStart;
    if (start < 0) {
        std::size_t slash = answer.path.find_last_of("/\\");
        start = slash == std::string::npos ? 0 : int(slash + 1);
    }
    request.nameStart = start;
    if (answer.fileType != 0) request.fileType = answer.fileType;
    return true;
}

// The request is recorded first, so a scripted failure shows up in dialogRequests but adds no
// dialog.
bool CreateInfoDialog(const char* templateName) {
    Fake().dialogRequests.push_back(templateName ? templateName : "");
    if (Fake().failDialogCreate) return false;
    // Opaque references that are distinct and never null.
    auto ref = reinterpret_cast<DialogRef>(std::uintptr_t(0x1000 + 0x10 * Fake().dialogs.size()));
    // Records are kept after a dialog ends, so the growing count gives new references: 0x1000,
    // 0x1010, 0x1020. The record must be stored before the hook runs, or texts the hook sets
    // through ref would find no dialog and be dropped.
    Fake().dialogs.push_back(fake::DialogRecord{templateName ? templateName : "", ref, {}, false});
    if (Fake().onDialogInit) Fake().onDialogInit(ref);
    return true;
}

void SetDialogItemText(DialogRef dialog, int controlId, const char* text) {
    if (fake::DialogRecord* record = fake::FindDialog(dialog))
        record->itemTexts[controlId] = text ? text : "";
}

// Only marks the record, so the item texts stay readable after the dialog has closed.
void EndInfoDialog(DialogRef dialog) {
    if (fake::DialogRecord* record = fake::FindDialog(dialog)) record->ended = true;
}

void CanvasSetPen(PenStyle style, Rgb colour) {
    Fake().canvasLog.push_back(std::string("pen ") +
                               (style == PenStyle::Dotted ? "dotted " : "solid ") +
                               fake::Hex(colour));
    Fake().canvas.SetPen(style, colour);
}

Rgb CanvasSetBackColour(Rgb colour) {
    Fake().canvasLog.push_back("back " + fake::Hex(colour));
    return Fake().canvas.SetBackColour(colour);
}

void CanvasSetBackTransparent() {
    Fake().canvasLog.push_back("transparent");
    Fake().canvas.SetBackTransparent();
}

void CanvasMoveTo(int x, int y) {
    Fake().canvasLog.push_back("move " + std::to_string(x) + " " + std::to_string(y));
    Fake().canvas.MoveTo(x, y);
}

void CanvasLineTo(int x, int y) {
    Fake().canvasLog.push_back("line " + std::to_string(x) + " " + std::to_string(y));
    Fake().canvas.LineTo(x, y);
}

void CanvasFillRect(int left, int top, int right, int bottom, Rgb colour) {
    Fake().canvasLog.push_back("fill " + std::to_string(left) + " " + std::to_string(top) + " " +
                               std::to_string(right) + " " + std::to_string(bottom) + " " +
                               fake::Hex(colour));
    Fake().canvas.FillRect(left, top, right, bottom, colour);
}

void CanvasSetPixel(int x, int y, Rgb colour) {
    Fake().canvasLog.push_back("pixel " + std::to_string(x) + " " + std::to_string(y) + " " +
                               fake::Hex(colour));
    Fake().canvas.SetPixel(x, y, colour);
}

// A null text is logged as empty but handed to the raster unchanged.
void CanvasDrawText(int left, int top, int right, int bottom, const char* text) {
    Fake().canvasLog.push_back("text " + std::to_string(left) + " " + std::to_string(top) + " " +
                               std::to_string(right) + " " + std::to_string(bottom) + " " +
                               (text ? text : ""));
    Fake().canvas.DrawText(left, top, right, bottom, text);
}

TextExtent CanvasMeasureText(const char* text, std::size_t length, unsigned style) {
    return Fake().canvas.MeasureText(text, length, style);
}

void CanvasDrawStyledText(int x, int y, const char* text, std::size_t length, Rgb colour,
                          unsigned style) {
    // The style is written in decimal. The text is taken by length, so it need not be
    // zero-terminated.
    Fake().canvasLog.push_back("styled " + std::to_string(x) + " " + std::to_string(y) + " " +
                               std::to_string(style) + " " + fake::Hex(colour) + " " +
                               std::string(text, length));
    Fake().canvas.DrawStyledText(x, y, text, length, colour, style);
}

// The placement is recorded even when the opening is set to fail, and previewOpen then keeps its
// earlier value.
bool OpenLivePreviewWindow(const WindowPlacement& placement) {
    Fake().previewOpenings.push_back(placement);
    if (Fake().failPreviewOpen) return false;
    Fake().previewOpen = true;
    return true;
}

// Counts calls, including those made while no preview is open.
void CloseLivePreviewWindow() {
    ++Fake().previewCloses;
    Fake().previewOpen = false;
}

void InvalidateLivePreview() {
    if (Fake().previewOpen) ++Fake().previewInvalidations;
}

// On failure the buffer is left untouched.
bool SettingsFilePath(char* buffer, std::size_t capacity) {
    if (Fake().failSettingsPath || capacity == 0) return false;
    std::string path = fake::SettingsPath();
    std::size_t length = path.size() < capacity - 1 ? path.size() : capacity - 1;
    std::memcpy(buffer, path.data(), length);
    buffer[length] = '\0';
    return true;
}

}  // namespace platform
