// The markup scanner's entry points over the scanner held in the state record.
#include "output/markup_scanner.h"

#include "app_state.h"

int CompletesUnit(AppState& app, unsigned char c) { return CompletesUnit(app.scanner, app.ignoreSpaces, c); }

// entityLength and entityBuffer are left alone: the next "&" sets both afresh.
void ResetScanner(AppState& app) {
    app.scanner.inTag = 0;
    app.scanner.entityState = NoEntity;
    app.scanner.inEscape = 0;
    app.scanner.introducer = 0;
    app.scanner.clusterOpen = 0;
    app.scanner.lastCodePoint = 0;
    app.scanner.breakState = 0;
    app.scanner.lastOutput = NothingYet;
}
