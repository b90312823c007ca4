// The page's way into the shell: start-up, the handlers that the page's events forward to, the
// paints it asks for and the tables it builds its controls and menus from. Every function is
// called by page.js; none of them blocks.
#include <emscripten.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "app_state.h"
#include "deliver.h"
#include "edit_text.h"
#include "info_dialogs.h"
#include "live_preview.h"
#include "output/preview_page.h"
#include "palette/palette.h"
#include "palette_view.h"
#include "saved_settings.h"
#include "platform.h"
#include "shell.h"
#include "front_end.h"
#include "resource_ids.h"

namespace {

AppState* app = nullptr;

std::string Quoted(const char* text) { return mirvo_web::JsonString(text ? text : ""); }

std::string Field(const char* name, int value) {
    return std::string("\"") + name + "\":" + std::to_string(value);
}

std::string Field(const char* name, const char* value) {
    return std::string("\"") + name + "\":" + (value ? Quoted(value) : "null");
}

const char* KindName(ControlKind kind) {
    switch (kind) {
    case ControlKind::CheckBox: return "check";
    case ControlKind::PushButton: return "button";
    case ControlKind::Label: return "label";
    case ControlKind::ScrollBar: return "scroll";
    case ControlKind::EditBox: return "edit";
    }
    return "";
}

const char* MenuKindName(MenuItemKind kind) {
    switch (kind) {
    case MenuItemKind::Popup: return "popup";
    case MenuItemKind::Command: return "command";
    case MenuItemKind::Check: return "check";
    case MenuItemKind::Radio: return "radio";
    case MenuItemKind::Separator: return "separator";
    case MenuItemKind::EndPopup: return "end";
    }
    return "";
}

const char* DialogKindName(DialogControlKind kind) {
    switch (kind) {
    case DialogControlKind::DefaultButton: return "button";
    case DialogControlKind::CentredLabel: return "centred";
    case DialogControlKind::LeftLabel: return "left";
    case DialogControlKind::AddressBox: return "address";
    }
    return "";
}

std::string DialogJson(const DialogTemplate& form) {
    std::string json = "{" + Field("name", form.name) + "," + Field("caption", form.caption) +
                       "," + Field("width", form.width) + "," + Field("height", form.height) +
                       ",\"controls\":[";
    for (int i = 0; i < form.controlCount; ++i) {
        const DialogControlRow& row = form.controls[i];
        if (i) json += ',';
        json += "{" + Field("kind", DialogKindName(row.kind)) + "," + Field("id", row.id) + "," +
                Field("text", row.text) + "," + Field("x", row.x) + "," + Field("y", row.y) + "," +
                Field("width", row.width) + "," + Field("height", row.height) + "}";
    }
    return json + "]}";
}

std::string TablesJson() {
    std::string json = "{" + Field("clientWidth", kClientWidth) + "," +
                       Field("clientHeight", kClientHeight) + "," + Field("caption", kWindowCaption) +
                       "," + Field("textMaxChars", kTextMaxChars) + "," +
                       Field("gridLeft", kGridLeft) + "," + Field("gridTop", kGridTop) + "," +
                       Field("cellSize", kCellSize) + "," + Field("gridColumns", kGridColumns) + "," +
                       Field("gridRows", kGridRows) + "," + Field("gridId", IDC_PALETTE_GRID) + "," +
                       Field("gridName", ControlName(IDC_PALETTE_GRID)) + "," +
                       Field("swatchId", IDC_SWATCH) + "," + Field("swatchLeft", kSwatchLeft) + "," +
                       Field("swatchTop", kSwatchTop) + "," + Field("swatchRight", kSwatchRight) +
                       "," + Field("swatchBottom", kSwatchBottom) + "," +
                       Field("statusId", IDC_STATUS_LINE) + "," +
                       Field("statusName", ControlName(IDC_STATUS_LINE)) + "," +
                       Field("statusDescription", FindControlHelp(IDC_STATUS_LINE)->description) +
                       "," + Field("hexId", IDC_HEX_COLOUR) + "," +
                       Field("hexName", ControlName(IDC_HEX_COLOUR)) + "," +
                       Field("hexDescription", FindControlHelp(IDC_HEX_COLOUR)->description) + "," +
                       Field("hexWidth", kHexFieldWidth) + ",\"controls\":[";
    for (int i = 0; i < kControlCount; ++i) {
        const ControlRow& row = kControls[i];
        const ControlHelp* help = row.id ? FindControlHelp(row.id) : nullptr;
        const ScrollRange range = row.kind == ControlKind::ScrollBar ? ScrollBarRange(row.id)
                                                                      : ScrollRange{0, 0};
        if (i) json += ',';
        json += "{" + Field("kind", KindName(row.kind)) + "," + Field("text", row.text) + "," +
                Field("id", row.id) + "," + Field("x", row.x) + "," + Field("y", row.y) + "," +
                Field("width", row.width) + "," + Field("height", row.height) + "," +
                Field("name", row.id ? ControlName(row.id) : nullptr) + "," +
                Field("description", help ? help->description : nullptr) + "," +
                Field("minimum", range.minimum) + "," + Field("maximum", range.maximum) + "}";
    }
    json += "],\"menu\":[";
    for (int i = 0; i < kMenuLength; ++i) {
        const MenuRow& row = kMenu[i];
        if (i) json += ',';
        json += "{" + Field("kind", MenuKindName(row.kind)) + "," + Field("text", row.text) + "," +
                Field("id", row.commandId) + "," + Field("shortcut", row.shortcut) + "," +
                Field("alternate", row.alternateShortcut) + "}";
    }
    json += "],\"dialogs\":{";
    bool first = true;
    for (const DialogTemplate* form : {&kAboutTemplate, &kQuickHelpTemplate}) {
        if (!first) json += ',';
        first = false;
        json += Quoted(form->name) + ":" + DialogJson(*form);
    }
    return json + "}}";
}

char* Kept(std::string& keeper, std::string text) {
    keeper = std::move(text);
    return keeper.data();
}

}  // namespace

namespace mirvo_web {
AppState* State() { return app; }
}  // namespace mirvo_web

using mirvo_web::SurfaceId;

extern "C" {

EMSCRIPTEN_KEEPALIVE const char* mirvo_tables() {
    static std::string tables;
    return Kept(tables, TablesJson());
}

// Start-up before the page builds its controls: the settings come from the file the page
// wrote from localStorage (and the link's state, which it merged into it).
EMSCRIPTEN_KEEPALIVE void mirvo_start() {
    static AppState state;  // large: keep it off the stack
    app = &state;
    // Emscripten starts with a umask of 0777, under which every file saved would be
    // unreadable; a desktop session's usual one instead.
    umask(022);
    mkdir("/settings", 0700);
    app->output.utf8Text = 1;
    InitAppState(*app);
    app->output.utf8Text = 1;
}

// Once the controls exist, as WM_CREATE does, then the recent list and the Live Preview.
EMSCRIPTEN_KEEPALIVE void mirvo_create() {
    OnCreate(*app);
    RestoreRecent(*app);
    RestoreLivePreview(*app);
}

EMSCRIPTEN_KEEPALIVE int mirvo_scroll_value(int barId) { return ScrollBarValue(*app, barId); }

EMSCRIPTEN_KEEPALIVE int mirvo_command(int commandId) { return OnCommand(*app, commandId) ? 1 : 0; }

EMSCRIPTEN_KEEPALIVE void mirvo_scroll(int barId, int action, int position) {
    OnHScroll(*app, barId, ScrollAction(action), position);
}

// 0: left press, 1: right press, 2: right release.
EMSCRIPTEN_KEEPALIVE void mirvo_mouse(int kind, int x, int y) {
    if (kind == 0) OnLButtonDown(*app, x, y);
    if (kind == 1) OnRButtonDown(*app, x, y);
    if (kind == 2) OnRButtonUp(*app, x, y);
}

// The pointer over the client area, and leaving it.
EMSCRIPTEN_KEEPALIVE void mirvo_mouse_move(int x, int y) { OnMouseMove(*app, x, y); }
EMSCRIPTEN_KEEPALIVE void mirvo_mouse_leave() { OnMouseLeave(*app); }

EMSCRIPTEN_KEEPALIVE void mirvo_grid_focus(int focused) { OnGridFocus(*app, focused != 0); }
EMSCRIPTEN_KEEPALIVE void mirvo_grid_key(int key) { OnGridKey(*app, GridKey(key)); }
EMSCRIPTEN_KEEPALIVE int mirvo_grid_cursor() { return GridCursorPosition(*app); }

// The cell at a display position for screen readers: "entry 17, #ff8800".
EMSCRIPTEN_KEEPALIVE const char* mirvo_cell_name(int position) {
    static char name[64];
    const int entry = EntryAt(app->display, position);
    const Rgb c = app->edit.palette[entry];
    std::snprintf(name, sizeof name, "entry %d, #%02x%02x%02x", entry, c.red, c.green, c.blue);
    return name;
}

EMSCRIPTEN_KEEPALIVE int mirvo_cell_selected(int position) {
    const int entry = EntryAt(app->display, position);
    return entry == app->selection.primary || entry == app->selection.secondary;
}

EMSCRIPTEN_KEEPALIVE const char* mirvo_swatch_name() {
    static char name[64];
    const Rgb c = app->output.backColor;
    std::snprintf(name, sizeof name, "%s, #%02x%02x%02x", ControlName(IDC_SWATCH), c.red, c.green,
                  c.blue);
    return name;
}

EMSCRIPTEN_KEEPALIVE const char* mirvo_tooltip(int controlId) {
    static char tip[256];
    ControlToolTip(*app, controlId, tip, sizeof tip);
    return tip;
}

// The edit box's rules on the page's strings, which are UTF-16: what a paste puts in, and
// what an edit keeps of itself within the text limit. The result stays valid until the next
// call; *length (and *cursor) receive its length (and the offset after the kept insertion).
EMSCRIPTEN_KEEPALIVE const char16_t* mirvo_flatten_line_breaks(const char16_t* text, int length,
                                                             int* flattenedLength) {
    static std::u16string flattened;
    flattened = FlattenLineBreaks(std::u16string_view(text, std::size_t(length)));
    *flattenedLength = int(flattened.size());
    return flattened.c_str();
}

EMSCRIPTEN_KEEPALIVE const char16_t* mirvo_fit_edited_text(const char16_t* before, int beforeLength,
                                                         const char16_t* after, int afterLength,
                                                         int* fittedLength, int* cursor) {
    static std::u16string fitted;
    std::size_t at = 0;
    fitted = FitEditedText(std::u16string_view(before, std::size_t(beforeLength)),
                           std::u16string_view(after, std::size_t(afterLength)),
                           std::size_t(kTextMaxChars), &at);
    *fittedLength = int(fitted.size());
    *cursor = int(at);
    return fitted.c_str();
}

// Paints the palette view whole; the pixels and the texts then wait in the surface.
EMSCRIPTEN_KEEPALIVE void mirvo_paint_view() {
    mirvo_web::Surface& surface = mirvo_web::SurfaceOf(SurfaceId::PaletteView);
    if (surface.width == 0) {
        // The class background, under whatever the view leaves alone.
        surface.width = kClientWidth;
        surface.height = kClientHeight;
        surface.rgba.resize(std::size_t(kClientWidth) * kClientHeight * 4);
        for (std::size_t i = 0; i < surface.rgba.size(); i += 4) {
            surface.rgba[i] = kClientBackground.red;
            surface.rgba[i + 1] = kClientBackground.green;
            surface.rgba[i + 2] = kClientBackground.blue;
            surface.rgba[i + 3] = 255;
        }
    }
    mirvo_web::PaintSurface(SurfaceId::PaletteView, kClientWidth, kClientHeight,
                            [] { PaintPaletteView(*app); });
}

EMSCRIPTEN_KEEPALIVE void mirvo_paint_preview(int width, int height) {
    mirvo_web::PaintSurface(SurfaceId::LivePreview, width, height,
                            [&] { PaintLivePreview(*app, width, height); });
}

EMSCRIPTEN_KEEPALIVE const std::uint8_t* mirvo_surface_pixels(int id) {
    return mirvo_web::SurfaceOf(SurfaceId(id)).rgba.data();
}

EMSCRIPTEN_KEEPALIVE const char* mirvo_surface_texts(int id) {
    return mirvo_web::SurfaceOf(SurfaceId(id)).textJson.c_str();
}

// The preview page of the text as it stands, for the live result below the controls.
EMSCRIPTEN_KEEPALIVE const char* mirvo_result_page() {
    static std::string page;
    ComputeDisplayPalette(app->edit.palette, app->display);
    const int mode = app->previewMode;
    app->previewMode = 1;
    platform::TextBlock* block = BuildGradientHtml(*app);
    app->previewMode = mode;
    page = PreviewPageText(app->output.backColor, block ? platform::TextBlockData(block) : "");
    platform::FreeTextBlock(block);
    return page.c_str();
}

EMSCRIPTEN_KEEPALIVE void mirvo_dialog_command(int dialog, int commandId) {
    InfoDialogProc(*app, reinterpret_cast<platform::DialogRef>(std::intptr_t(dialog)),
                   InfoDialogMessage::Command, commandId);
}

EMSCRIPTEN_KEEPALIVE void mirvo_dialog_close(int dialog) {
    InfoDialogProc(*app, reinterpret_cast<platform::DialogRef>(std::intptr_t(dialog)),
                   InfoDialogMessage::Close, 0);
}

EMSCRIPTEN_KEEPALIVE void mirvo_live_preview_closed() { OnLivePreviewClosed(*app); }

EMSCRIPTEN_KEEPALIVE void mirvo_live_preview_placed(int x, int y, int width, int height) {
    OnLivePreviewPlaced(*app, platform::WindowPlacement{x, y, width, height});
}

// Writes the settings file, which the page then keeps in localStorage. Returns "" when it
// was written, else the reason why not.
EMSCRIPTEN_KEEPALIVE const char* mirvo_save_settings() {
    static char reason[256];
    char path[256];
    std::strcpy(reason, "no settings file");
    if (!platform::SettingsFilePath(path, sizeof path)) return reason;
    reason[0] = '\0';
    if (SaveSettings(*app, path, reason, sizeof reason)) return "";
    if (!reason[0]) std::strcpy(reason, "the file could not be written");
    return reason;
}

// The page is going away for good (File > Exit): the shell's shut-down.
EMSCRIPTEN_KEEPALIVE void mirvo_destroy() { OnDestroy(*app); }

}  // extern "C"
