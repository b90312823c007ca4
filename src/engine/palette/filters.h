// Operations that rework all 256 palette entries at once.
#pragma once

struct AppState;

enum class Channel { Red, Green, Blue };

void SmoothPalette(AppState& app);  // takes its own snapshot, after its working copy
void StretchLow(AppState& app);
void StretchHigh(AppState& app);
void StretchFull(AppState& app);
void InvertPalette(AppState& app);
void RotateChannels(AppState& app);
void MapChannelSum(AppState& app, Channel low, Channel high);
void AntiqueTint(AppState& app);
