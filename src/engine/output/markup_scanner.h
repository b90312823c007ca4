// The per-character classifier of tags, entities and whitespace used by the gradient writer,
// and the state that the counting and colouring passes carry from one character to the next.
#pragma once

#include <cstdint>

enum EntityState { NoEntity = 0, InEntity = 1, EntityEnded = 2 };

// What the writer was last handed before where the scanner stands, as the counting pass keeps
// it: after a unit an element is still open and the colour code still holds, ignored
// whitespace closes the element but keeps the code, and markup ends both. Counting that starts
// from a reset scanner cannot know what came before, so up to the first unit or markup it
// says only whether ignored whitespace has passed.
enum LastOutput {
    NothingYet = 0,     // since the reset: nothing
    OnlySpaceYet = 1,   // since the reset: ignored whitespace only
    AfterMarkup = 2,
    AfterSpace = 3,     // ignored whitespace after a unit
    AfterUnit = 4,
};

struct MarkupScanner {
    int inTag;
    int entityState;
    int entityLength;         // characters of the open entity, its "&" in, tag characters out
    char entityBuffer[256];   // the open entity's bytes, zero-terminated; the writer fills it
    int entityBufferLength;   // bytes in entityBuffer: a tag inside an entity may hold a zero byte
    int inEscape;             // inside ESC [ ... up to its final byte (the ANSI formats)
    unsigned char introducer; // "&" or ESC held until the next character tells what it starts
    int clusterOpen;          // the last unit was a character that a code point may still join
    std::int32_t lastCodePoint;
    std::int32_t breakState;  // the grapheme rules' state between code points of one unit
    int lastOutput;           // a LastOutput, kept by the counting pass only
};

// Whether the scanner is where a reset one starts: outside tags, entities and escapes, with
// nothing held, and no cluster open that the next character could join. An entity that has
// just ended is over at the next character, so it counts as closed; a cluster that an ASCII
// character opened takes no other ASCII character, which is all that follows a chunk's cut.
inline bool ScannerAtRest(const MarkupScanner& s) {
    return !s.inTag && s.entityState != InEntity && !s.inEscape && !s.introducer &&
           !(s.clusterOpen && s.lastCodePoint >= 0x80);
}

// The scanner where a text starts: outside tags, entities and escapes, nothing written yet.
void ResetScanner(MarkupScanner& scanner);

// Feeds c to the scanner under the Ignore Whitespace flag: 1 when c completes a visible unit,
// 0 otherwise. c is a character's first byte: the rest of a multi-byte character never changes the
// answer, since no such byte is markup or whitespace.
inline int CompletesUnit(MarkupScanner& s, int ignoreSpaces, unsigned char c) {
    if (s.entityState == EntityEnded) s.entityState = NoEntity;
    if (s.inTag) {
        if (c == '>') s.inTag = 0;
        return 0;
    }
    if (c == '<') {
        s.inTag = 1;
        return 0;
    }
    if (s.entityState == InEntity) {
        if (c == ';') {
            s.entityState = EntityEnded;
            return 1;
        }
        if (++s.entityLength <= 15) return 0;
        s.entityState = EntityEnded;
        return 1;
    }
    if (c == '&') {
        s.entityBuffer[0] = '\0';
        s.entityBufferLength = 0;
        s.entityState = InEntity;
        s.entityLength = 1;
        return 0;
    }
    if (!ignoreSpaces) return 1;
    return (c == 0 || c == 9 || c == 10 || c == 13 || c == 32) ? 0 : 1;
}
