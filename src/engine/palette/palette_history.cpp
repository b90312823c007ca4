// The ring of palettes behind Undo and Redo.
#include "palette/palette.h"

namespace {

// Keeps both sides of the history in one ring, counted from oldest: first the undo steps, then one
// slot at index undoCount, then the redo steps. Undo and Redo store the live palette in that
// middle slot and move the boundary by one.
constexpr int kSlotCount = kHistorySteps + 1;

// The slot that holds step `index`, counted from the oldest undo step.
Palette& Slot(PaletteHistory& history, int index) {
    return history.slots[(history.oldest + index) % kSlotCount];
}

}  // namespace

void RecordStep(PaletteHistory& history, const Palette& before) {
    Slot(history, history.undoCount) = before;
    // The write above used the spare slot, so moving the start drops the oldest step and makes its
    // slot the new spare.
    if (history.undoCount == kHistorySteps)
        history.oldest = (history.oldest + 1) % kSlotCount;
    else
        ++history.undoCount;
    history.redoCount = 0;
}

bool UndoStep(PaletteHistory& history, Palette& palette) {
    if (history.undoCount == 0) return false;
    // With steps A, B and live palette C, C goes to index 2 and B comes back from index 1;
    // RedoStep then finds C at index 2.
    Slot(history, history.undoCount) = palette;
    --history.undoCount;
    ++history.redoCount;
    palette = Slot(history, history.undoCount);
    return true;
}

bool RedoStep(PaletteHistory& history, Palette& palette) {
    if (history.redoCount == 0) return false;
    Slot(history, history.undoCount) = palette;
    ++history.undoCount;
    --history.redoCount;
    palette = Slot(history, history.undoCount);
    return true;
}

void ClearHistory(PaletteHistory& history) {
    history.oldest = 0;
    history.undoCount = 0;
    history.redoCount = 0;
}
