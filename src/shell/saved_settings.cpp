// The window's own keys of the settings file: the palette folder, Follow Sliders, the recent
// palettes and the Live Preview window.
#include "saved_settings.h"

#include <cstdio>

#include "persist/number_text.h"
#include "persist/profile_store.h"

namespace {

// The palette folder comes back as whole as the state holds it.
constexpr std::size_t kPathBuffer = kPaletteDirCapacity;
// Takes the text of four numbers with room to spare; the palette folder has its own, larger
// buffer.
constexpr std::size_t kValueBuffer = 180;

// "x y width height"; all four or nothing, and a size that a window can have.
void ReadPlacement(const ProfileStore& store, AppState& app) {
    // The fields in app are assigned only after the last check, so a refused value leaves the
    // placement as it was.
    char value[kValueBuffer];
    if (store.GetString(kSettingsSection, "LivePreviewGeometry", "", value, sizeof value) == 0)
        return;
    // Held as long long so that the range check comes before the narrowing to int.
    long long numbers[4];
    // A shorter text such as "10 20 300" yields three numbers and is refused.
    if (ParseLeadingNumbers(value, numbers, 4) != 4) return;
    constexpr long long kLargest = 32767;
    for (long long number : numbers)
        if (number < -kLargest || number > kLargest) return;
    // A position may be zero or negative, as on a screen left of the main one, but a size must be
    // at least 1.
    if (numbers[2] < 1 || numbers[3] < 1) return;
    app.livePreviewX = int(numbers[0]);
    app.livePreviewY = int(numbers[1]);
    app.livePreviewWidth = int(numbers[2]);
    app.livePreviewHeight = int(numbers[3]);
}

// Passed by address to the engine's LoadSettings, which hands back one group of keys at a time. It
// holds a reference to the state, so it must not outlive that state.
class WindowKeysIn final : public WindowKeyReader {
public:
    explicit WindowKeysIn(AppState& app) : app_(app) {}

    void Read(const ProfileStore& store, WindowKeyGroup group) override {
        switch (group) {
        case WindowKeyGroup::PaletteFolder:
            ReadSettingsText(store, "PalettePath", kPathBuffer, kPathBuffer, app_.paletteDir,
                             sizeof app_.paletteDir);
            break;
        case WindowKeyGroup::FollowSliders:
            ReadSettingsNumber(store, "FollowSliders", "0", 0, 1, app_.followSliders);
            break;
        // The entries wait in startupRecent because the menu does not exist yet; the writer below
        // takes them from app.recent instead.
        case WindowKeyGroup::RecentFiles: ReadRecentKeys(store, app_.startupRecent); break;
        case WindowKeyGroup::LivePreview:
            ReadSettingsNumber(store, "LivePreview", "0", 0, 1, app_.livePreview);
            ReadPlacement(store, app_);
            break;
        }
    }

private:
    AppState& app_;
};

// The counterpart of WindowKeysIn: key names and value forms must match in both, or a saved value
// is not found again.
class WindowKeysOut final : public WindowKeyWriter {
public:
    explicit WindowKeysOut(const AppState& app) : app_(app) {}

    void Write(ProfileStore& store, WindowKeyGroup group) const override {
        switch (group) {
        case WindowKeyGroup::PaletteFolder:
            store.WriteString(kSettingsSection, "PalettePath", app_.paletteDir);
            break;
        case WindowKeyGroup::FollowSliders:
            WriteSettingsNumber(store, "FollowSliders", app_.followSliders);
            break;
        case WindowKeyGroup::RecentFiles: WriteRecentKeys(store, app_.recent); break;
        case WindowKeyGroup::LivePreview:
            // Any value other than 0 is written as 1, which keeps it inside the 0 to 1 range asked
            // for on reading.
            WriteSettingsNumber(store, "LivePreview", app_.livePreview != 0 ? 1 : 0);
            // Without a real size the key is not written, since ReadPlacement would refuse it
            // anyway.
            if (app_.livePreviewWidth > 0 && app_.livePreviewHeight > 0) {
                // Four ints of at most 11 characters, three blanks and the terminator make 48
                // bytes.
                char value[64];
                std::snprintf(value, sizeof value, "%d %d %d %d", app_.livePreviewX,
                              app_.livePreviewY, app_.livePreviewWidth, app_.livePreviewHeight);
                store.WriteString(kSettingsSection, "LivePreviewGeometry", value);
            }
            break;
        }
    }

private:
    const AppState& app_;
};

}  // namespace

SettingsLoad LoadSettings(AppState& app, const char* path, char* reason,
                          std::size_t reasonCapacity) {
    WindowKeysIn window(app);
    // The first argument is app.edit, not app, so this picks the engine's overload and does not
    // call itself.
    return LoadSettings(app.edit, app.selection, app.display, app.output, app.text, &window, path,
                        reason, reasonCapacity);
}

bool SaveSettings(const AppState& app, const char* path, char* reason, std::size_t reasonCapacity) {
    const WindowKeysOut window(app);
    return SaveSettings(app.edit, app.selection, app.display, app.output, app.text, &window, path,
                        reason, reasonCapacity);
}
