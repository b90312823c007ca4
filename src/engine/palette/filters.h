// Operations that rework all 256 palette entries at once.
#pragma once

struct EditedPalette;

enum class Channel { Red, Green, Blue };

void SmoothPalette(EditedPalette& edit);  // takes its own snapshot, after its working copy
void StretchLow(EditedPalette& edit);
void StretchHigh(EditedPalette& edit);
void StretchFull(EditedPalette& edit);
void InvertPalette(EditedPalette& edit);
void RotateChannels(EditedPalette& edit);
void MapChannelSum(EditedPalette& edit, Channel low, Channel high);
void AntiqueTint(EditedPalette& edit);
