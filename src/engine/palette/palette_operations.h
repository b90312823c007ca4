// The palette operations behind the window's buttons and mirvo-cli --apply: one row each,
// with its name and who records the history step before it.
#pragma once

#include <string_view>
#include <type_traits>

#include "palette/filters.h"
#include "palette/palette.h"
#include "palette/range_ops.h"

// Who records the history step of an operation or a command.
enum class SnapshotRule {
    None,
    Dispatcher,  // the caller takes it just before the operation
    Operation,   // the operation takes it itself, before its first change
};

struct PaletteOperationRow {
    const char* name;  // the word mirvo-cli --apply takes
    SnapshotRule snapshot;
    // Returns whether it acted; only Mirror, Undo and Redo can decline. Every operation works on the edited
    // palette; those on the range read the selection and the display order too.
    bool (*apply)(EditedPalette& edit, const Selection& selection, const DisplayMapping& display);
};

namespace palette_operations {
// An operation given what it works on, out of the three records.
template <auto Operation>
bool Acts(EditedPalette& edit, const Selection& selection, const DisplayMapping& display) {
    if constexpr (std::is_invocable_v<decltype(Operation), EditedPalette&, const Selection&,
                                      const DisplayMapping&>) {
        return (void)Operation(edit, selection, display), true;
    } else if constexpr (std::is_invocable_v<decltype(Operation), EditedPalette&,
                                             const Selection&>) {
        return (void)Operation(edit, selection), true;
    } else {
        return (void)Operation(edit), true;
    }
}
// An operation on the edited palette alone that says whether it acted.
template <bool (*Operation)(EditedPalette&)>
bool Declines(EditedPalette& edit, const Selection&, const DisplayMapping&) {
    return Operation(edit);
}
template <Channel Low, Channel High>
bool MapsChannelSum(EditedPalette& edit, const Selection&, const DisplayMapping&) {
    MapChannelSum(edit, Low, High);
    return true;
}
}  // namespace palette_operations

// In the order mirvo-cli's help lists them. Visible here so that the shell's command table
// can name its rows' operations and be checked while it compiles.
inline constexpr PaletteOperationRow kPaletteOperations[] = {
    {"spread", SnapshotRule::Operation, palette_operations::Acts<SpreadRange>},
    {"mirror", SnapshotRule::Operation, MirrorRange},
    {"swap", SnapshotRule::Dispatcher, palette_operations::Acts<SwapSelected>},
    {"copyover", SnapshotRule::Operation, palette_operations::Acts<CopyOverSelected>},
    {"undo", SnapshotRule::None, palette_operations::Declines<UndoPalette>},
    {"redo", SnapshotRule::None, palette_operations::Declines<RedoPalette>},
    {"filter", SnapshotRule::Operation, palette_operations::Acts<SmoothPalette>},
    {"rnd", SnapshotRule::Dispatcher,
     palette_operations::Acts<static_cast<void (*)(EditedPalette&)>(RandomFill)>},
    {"lo", SnapshotRule::Dispatcher, palette_operations::Acts<StretchLow>},
    {"hi", SnapshotRule::Dispatcher, palette_operations::Acts<StretchHigh>},
    {"max", SnapshotRule::Dispatcher, palette_operations::Acts<StretchFull>},
    {"negative", SnapshotRule::Dispatcher, palette_operations::Acts<InvertPalette>},
    {"false", SnapshotRule::Dispatcher, palette_operations::Acts<RotateChannels>},
    {"solarize", SnapshotRule::Dispatcher,
     palette_operations::MapsChannelSum<Channel::Red, Channel::Blue>},
    {"pseudo", SnapshotRule::Dispatcher,
     palette_operations::MapsChannelSum<Channel::Blue, Channel::Red>},
    {"antique", SnapshotRule::Dispatcher, palette_operations::Acts<AntiqueTint>},
};

// The row of that name, or nullptr.
constexpr const PaletteOperationRow* FindPaletteOperation(std::string_view name) {
    for (const PaletteOperationRow& row : kPaletteOperations) {
        if (name == row.name) return &row;
    }
    return nullptr;
}

// Takes the snapshot that the row leaves to its caller, then runs the operation.
inline bool RunPaletteOperation(EditedPalette& edit, const Selection& selection,
                                const DisplayMapping& display,
                                const PaletteOperationRow& operation) {
    if (operation.snapshot == SnapshotRule::Dispatcher) SnapshotUndo(edit);
    return operation.apply(edit, selection, display);
}
