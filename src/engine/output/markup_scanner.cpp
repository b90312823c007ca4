// The markup scanner's reset to where a text starts.
#include "output/markup_scanner.h"

// entityLength and entityBuffer are left alone: the next "&" sets both afresh.
void ResetScanner(MarkupScanner& scanner) {
    scanner.inTag = 0;
    scanner.entityState = NoEntity;
    scanner.inEscape = 0;
    scanner.introducer = 0;
    scanner.clusterOpen = 0;
    scanner.lastCodePoint = 0;
    scanner.breakState = 0;
    scanner.lastOutput = NothingYet;
}
