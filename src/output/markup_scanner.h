// The per-character classifier of tags, entities and whitespace used by the gradient writer.
#pragma once

struct AppState;

enum EntityState { NoEntity = 0, InEntity = 1, EntityEnded = 2 };

struct MarkupScanner {
    int inTag;
    int entityState;
    int entityLength;
    char entityBuffer[256];
};

// Returns 1 when c completes a visible unit, 0 otherwise; reads app.ignoreSpaces.
int ClassifyChar(AppState& app, unsigned char c);
void ResetScanner(AppState& app);
