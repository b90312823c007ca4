// The services of platform.h in the browser: each asks the page (Module.frontEnd in
// page.js), which owns the DOM. A modal dialog cannot wait in a browser, so the page answers
// the colour and file choosers and the question from its queue of answers: a call without an
// answer records what was asked and returns as a cancel does, and the page then shows its own
// dialog and runs the gesture again with the user's answer.
#include <emscripten.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "app_state.h"
#include "info_dialogs.h"
#include "front_end.h"
#include "heap_text_block.h"
#include "platform.h"

// The settings file in the page's in-memory file system; the page keeps its text in
// localStorage.
constexpr const char* kWebSettingsPath = "/settings/tintforg.ini";

EM_JS(void, mirvo_js_invalidate, (int left, int top, int right, int bottom), {
    Module.frontEnd.invalidate(left, top, right, bottom);
});
EM_JS(void, mirvo_js_close_main_window, (), { Module.frontEnd.closeMainWindow(); });
EM_JS(int, mirvo_js_is_checked, (int id), { return Module.frontEnd.isChecked(id) ? 1 : 0; });
EM_JS(void, mirvo_js_set_checked, (int id, int checked), {
    Module.frontEnd.setChecked(id, checked !== 0);
});
EM_JS(void, mirvo_js_set_scroll, (int id, int position), {
    Module.frontEnd.setScrollPosition(id, position);
});
EM_JS(int, mirvo_js_get_text, (int id, char* buffer, int capacity), {
    return stringToUTF8(Module.frontEnd.getControlText(id), buffer, capacity);
});
EM_JS(void, mirvo_js_set_text, (int id, const char* text), {
    Module.frontEnd.setControlText(id, UTF8ToString(text));
});
EM_JS(void, mirvo_js_select_all, (int id), { Module.frontEnd.selectAllAndFocus(id); });
EM_JS(void, mirvo_js_menu_checked, (int id, int checked), {
    Module.frontEnd.setMenuItemChecked(id, checked !== 0);
});
EM_JS(void, mirvo_js_menu_enabled, (int id, int enabled), {
    Module.frontEnd.setMenuItemEnabled(id, enabled !== 0);
});
EM_JS(void, mirvo_js_remove_file_item, (int id), { Module.frontEnd.removeFileMenuItem(id); });
EM_JS(void, mirvo_js_append_file_item, (int id, const char* text), {
    Module.frontEnd.appendFileMenuItem(id, UTF8ToString(text));
});
EM_JS(void, mirvo_js_copy_text, (const char* text, int length), {
    Module.frontEnd.copyText(UTF8ToString(text, length));
});
EM_JS(void, mirvo_js_copy_rich, (const char* html, int htmlLength, const char* plain,
                                 int plainLength), {
    Module.frontEnd.copyRichText(UTF8ToString(html, htmlLength), UTF8ToString(plain, plainLength));
});
EM_JS(int, mirvo_js_open_page, (const char* path), {
    return Module.frontEnd.openPage(UTF8ToString(path)) ? 1 : 0;
});
EM_JS(void, mirvo_js_error, (const char* title, const char* message), {
    Module.frontEnd.showErrorMessage(UTF8ToString(title), UTF8ToString(message));
});
EM_JS(int, mirvo_js_ask_retry, (const char* title, const char* message), {
    return Module.frontEnd.askRetryOrQuit(UTF8ToString(title), UTF8ToString(message)) ? 1 : 0;
});
// -1 for a cancel; the colour packed as PackRgb otherwise.
EM_JS(int, mirvo_js_choose_colour, (int initial), {
    return Module.frontEnd.chooseColour(initial);
});
// The chosen type (1-based) with the path in buffer, or 0 for a cancel.
EM_JS(int, mirvo_js_file_dialog, (int save, const char* title, const char* types, int fileType,
                                  const char* defaultExtension, char* buffer, int capacity), {
    const answer = Module.frontEnd.fileDialog({
        save: save !== 0, title: UTF8ToString(title), types: JSON.parse(UTF8ToString(types)),
        fileType: fileType, defaultExtension: UTF8ToString(defaultExtension)});
    if (!answer) return 0;
    if (lengthBytesUTF8(answer.path) + 1 > capacity) return 0;
    stringToUTF8(answer.path, buffer, capacity);
    return answer.fileType;
});
EM_JS(int, mirvo_js_create_dialog, (const char* name), {
    return Module.frontEnd.createInfoDialog(UTF8ToString(name));
});
EM_JS(void, mirvo_js_dialog_text, (int dialog, int id, const char* text), {
    Module.frontEnd.setDialogItemText(dialog, id, UTF8ToString(text));
});
EM_JS(void, mirvo_js_end_dialog, (int dialog), { Module.frontEnd.endInfoDialog(dialog); });
EM_JS(int, mirvo_js_open_preview, (int width, int height), {
    return Module.frontEnd.openLivePreview(width, height) ? 1 : 0;
});
EM_JS(void, mirvo_js_close_preview, (), { Module.frontEnd.closeLivePreview(); });
EM_JS(void, mirvo_js_invalidate_preview, (), { Module.frontEnd.invalidateLivePreview(); });

namespace {

std::size_t CopyCut(const char* text, char* reason, std::size_t capacity) {
    if (!reason || capacity == 0) return 0;
    std::size_t length = std::strlen(text);
    if (length > capacity - 1) length = capacity - 1;
    std::memcpy(reason, text, length);
    reason[length] = '\0';
    return length;
}

}  // namespace

namespace mirvo_web {

std::string JsonString(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + '"';
}

}  // namespace mirvo_web

namespace platform {

void InvalidateClient() { mirvo_js_invalidate(0, 0, 0, 0); }

void InvalidateRegion(int left, int top, int right, int bottom) {
    if (right <= left || bottom <= top) return;
    mirvo_js_invalidate(left, top, right, bottom);
}

void CloseMainWindow() { mirvo_js_close_main_window(); }

bool IsButtonChecked(int controlId) { return mirvo_js_is_checked(controlId) != 0; }
void SetButtonChecked(int controlId, bool checked) { mirvo_js_set_checked(controlId, checked); }
void SetScrollPosition(int controlId, int position) { mirvo_js_set_scroll(controlId, position); }

std::size_t GetControlText(int controlId, char* buffer, std::size_t capacity) {
    if (!buffer || capacity == 0) return 0;
    // The page cuts at a character: a character that does not fit whole is left out.
    const int placed = mirvo_js_get_text(controlId, buffer, int(capacity));
    return placed < 0 ? 0 : std::size_t(placed);
}

void SetControlText(int controlId, const char* text) { mirvo_js_set_text(controlId, text ? text : ""); }
void SelectAllAndFocus(int controlId) { mirvo_js_select_all(controlId); }
void SetMenuItemChecked(int commandId, bool checked) { mirvo_js_menu_checked(commandId, checked); }

void SetMenuItemEnabled(int commandId, bool enabled) { mirvo_js_menu_enabled(commandId, enabled); }

void SetMenuRadioChecked(int firstId, int lastId, int checkedId) {
    for (int id = firstId; id <= lastId; ++id) SetMenuItemChecked(id, id == checkedId);
}

void RemoveFileMenuItem(int commandId) { mirvo_js_remove_file_item(commandId); }
void AppendFileMenuItem(int commandId, const char* text) {
    mirvo_js_append_file_item(commandId, text ? text : "");
}

void GiveTextBlockToClipboard(TextBlock* block) {
    if (!block) return;
    // The block is zero-filled past the fragment, so its end is the first zero.
    mirvo_js_copy_text(block->data, int(strnlen(block->data, block->size)));
    FreeTextBlock(block);
}

void GiveRichTextToClipboard(const char* html, std::size_t htmlLength, const char* plain,
                             std::size_t plainLength) {
    mirvo_js_copy_rich(html, int(htmlLength), plain, int(plainLength));
}

// The page opens the file of the in-memory file system in a new tab, as a blob: address.
bool OpenWithDefaultProgram(const char* path, char* reason, std::size_t capacity) {
    if (!path || !*path) {
        CopyCut("There is no page to open.", reason, capacity);
        return false;
    }
    if (mirvo_js_open_page(path) != 0) return true;
    CopyCut("The browser did not open a new tab (a pop-up blocker may have stopped it).", reason,
            capacity);
    return false;
}

void ShowErrorMessage(const char* title, const char* message) {
    mirvo_js_error(title ? title : "", message ? message : "");
}

bool AskRetryOrQuit(const char* title, const char* message) {
    return mirvo_js_ask_retry(title ? title : "", message ? message : "") != 0;
}

bool ChooseColour(Rgb initial, std::uint32_t[16], Rgb* chosen) {
    const int answer = mirvo_js_choose_colour(int(PackRgb(initial)));
    if (answer < 0) return false;
    if (chosen) *chosen = UnpackRgb(std::uint32_t(answer));
    return true;
}

bool ShowFileDialog(FileDialogRequest& request) {
    std::string types = "[";
    for (int i = 0; i < request.fileTypeCount; ++i) {
        if (i) types += ',';
        const FileTypeRow& row = request.fileTypes[i];
        types += "{\"label\":" + mirvo_web::JsonString(row.label ? row.label : "") +
                 ",\"patterns\":" + mirvo_web::JsonString(row.patterns ? row.patterns : "") + "}";
    }
    types += ']';
    if (!request.path || request.pathCapacity == 0) return false;
    const int chosen = mirvo_js_file_dialog(request.save, request.title ? request.title : "",
                                            types.c_str(), request.fileType,
                                            request.defaultExtension ? request.defaultExtension : "",
                                            request.path, int(request.pathCapacity));
    if (chosen <= 0) return false;
    request.fileType = chosen;
    const char* slash = std::strrchr(request.path, '/');
    request.nameStart = slash ? int(slash - request.path + 1) : 0;
    return true;
}

bool CreateInfoDialog(const char* templateName) {
    AppState* app = mirvo_web::State();
    if (!app || !FindDialogTemplate(templateName)) return false;
    const int dialog = mirvo_js_create_dialog(templateName);
    if (dialog <= 0) return false;
    InfoDialogProc(*app, reinterpret_cast<DialogRef>(std::intptr_t(dialog)),
                   InfoDialogMessage::InitDialog, 0);
    return true;
}

void SetDialogItemText(DialogRef dialog, int controlId, const char* text) {
    mirvo_js_dialog_text(int(reinterpret_cast<std::intptr_t>(dialog)), controlId, text ? text : "");
}

void EndInfoDialog(DialogRef dialog) {
    mirvo_js_end_dialog(int(reinterpret_cast<std::intptr_t>(dialog)));
}

// The Live Preview is a panel of the page: it opens at the size the settings remember, where
// the page's layout puts it, and reports each new size that the user gives it.
bool OpenLivePreviewWindow(const WindowPlacement& placement) {
    return mirvo_js_open_preview(placement.width, placement.height) != 0;
}

void CloseLivePreviewWindow() { mirvo_js_close_preview(); }
void InvalidateLivePreview() { mirvo_js_invalidate_preview(); }

bool SettingsFilePath(char* buffer, std::size_t capacity) {
    return CopyCut(kWebSettingsPath, buffer, capacity) == std::strlen(kWebSettingsPath);
}

}  // namespace platform
