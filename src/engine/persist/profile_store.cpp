// The INI profile store: parsing on demand, key lookup, in-place edits and the atomic save.
#include "persist/profile_store.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "files.h"

namespace {

// Equals the default of Section::lastKey, so a section in which no key line has been seen compares
// equal to it.
constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// The white space the Windows functions ignore around names and values; Ctrl-Z is among
// it because old editors ended text files with one.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r' || c == '\n' ||
           c == '\x1a';
}

// Only A-Z are folded, whatever the locale; bytes above 0x7F, such as those of UTF-8 letters,
// compare exactly.
char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// The result is a view into the caller's text, so it lives only as long as that text. Text that is
// all blanks gives an empty view.
std::string_view Trim(std::string_view text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && IsBlank(text[begin])) ++begin;
    while (end > begin && IsBlank(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

// A name as lookups compare it: lower case, and ending at a zero byte as a C string would.
std::string LowerName(std::string_view name) {
    std::string lower;
    lower.reserve(name.size());
    for (char c : name) {
        if (c == '\0') break;
        lower += LowerAscii(c);
    }
    return lower;
}

// Offsets into the scanned bytes, with end exclusive. For "a\r\nb" the first line has start 0, end
// 1 and next 3.
struct Line {
    std::size_t start;  // text
    std::size_t end;
    std::size_t next;   // after the line end
};

// For a position inside the bytes, next is always greater than position, which is what ends the
// callers' loops. On a last line without a line end, next equals end.
Line LineAt(const std::string& bytes, std::size_t position) {
    const char* data = bytes.data();
    const std::size_t size = bytes.size();
    std::size_t end = position;
    while (end < size && data[end] != '\n' && data[end] != '\r') ++end;
    std::size_t next = end;
    if (next < size) next += (data[next] == '\r' && next + 1 < size && data[next + 1] == '\n') ? 2 : 1;
    return Line{position, end, next};
}

// "[name]" with the name up to the line's last ']'.
bool ParseHeader(std::string_view text, std::string_view& name) {
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) ++i;
    if (i == text.size() || text[i] != '[') return false;
    // Searching from the right lets a name hold ']': "[a]b]" gives "a]b". Text after the last ']'
    // is ignored.
    std::size_t close = text.rfind(']');
    if (close == std::string_view::npos || close <= i) return false;
    name = Trim(text.substr(i + 1, close - i - 1));
    return true;
}

// "name = value"; comments, blank lines and lines without '=' are not keys.
bool ParseKey(std::string_view text, std::string_view& name, std::size_t& valueStart,
              std::size_t& valueEnd) {
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) ++i;
    if (i == text.size() || text[i] == ';') return false;
    // The first '=' splits the line, so a value may hold further ones: "a=b=1" is key "a" with
    // value "b=1".
    std::size_t equals = text.find('=', i);
    if (equals == std::string_view::npos) return false;
    name = Trim(text.substr(i, equals - i));
    // The value is given as offsets into text, blanks excluded, so that WriteString can replace
    // just those characters. "Size = 10" gives 7 and 9, and writing 12 there keeps the spacing:
    // "Size = 12".
    valueStart = equals + 1;
    valueEnd = text.size();
    while (valueStart < valueEnd && IsBlank(text[valueStart])) ++valueStart;
    while (valueEnd > valueStart && IsBlank(text[valueEnd - 1])) --valueEnd;
    return true;
}

// size must be at least 1, or size - 1 would wrap around; GetString makes sure of it. Quotes come
// off before the cut, so "a b" in quotes with a size of 3 places the two characters of "a " and
// returns 2. A lone quote character is kept, as it has no partner.
std::size_t CopyValueOut(std::string_view value, char* buffer, std::size_t size) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    std::size_t count = std::min(value.size(), size - 1);
    std::memcpy(buffer, value.data(), count);
    buffer[count] = '\0';
    return count;
}

bool HasLineBreak(std::string_view text) {
    return text.find_first_of("\r\n") != std::string_view::npos;
}

}  // namespace

// Reads of a written key see the value as a reread file would: without trailing blanks.
void ProfileStore::Reparse(Piece& piece) {
    // The result of ParseKey can go unchecked: the line either came from ParseBody or was built
    // from a name that WriteString accepted. Trailing blanks stay in the line but fall outside
    // valueEnd.
    std::string_view name;
    ParseKey(piece.line, name, piece.valueStart, piece.valueEnd);
}

ProfileStore::LoadResult ProfileStore::Load(const char* path, char* reason,
                                            std::size_t reasonCapacity) {
    // Emptying the store first means that every early return below leaves it empty rather than
    // holding the previous file.
    LoadBytes(std::string_view());
    std::string bytes;
    switch (files::ReadRegularFile(path, kLargestFile, bytes, reason, reasonCapacity)) {
    case files::ReadResult::kRead: break;
    case files::ReadResult::kMissing: return LoadResult::kMissing;
    case files::ReadResult::kTooLarge: return LoadResult::kTooLarge;
    case files::ReadResult::kNotRegular:
    case files::ReadResult::kFailed: return LoadResult::kUnreadable;
    }
    LoadBytes(bytes);
    return LoadResult::kLoaded;
}

void ProfileStore::LoadBytes(std::string_view bytes) {
    bytes_.assign(bytes.data(), bytes.size());
    // The mark is skipped for parsing, as it would otherwise hide a '[' on the first line. It
    // stays in bytes_, so Bytes() writes it back.
    contentStart_ = bytes_.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    // Sections hold offsets into the old bytes_, so they must go with it, and edits not yet saved
    // go too.
    sections_.clear();
    addedCount_ = 0;
}

// Returns the one entry for a name, scanning the file only the first time the name is asked for.
// It is const for the sake of GetString, yet may append to sections_; the deque keeps references
// to earlier entries valid when it does.
ProfileStore::Section& ProfileStore::FindSection(const std::string& lowerName) const {
    for (Section& section : sections_)
        if (section.name == lowerName) return section;
    // The entry stays even when the file has no such section. Later lookups then need no scan, and
    // WriteString can turn this same entry into an added section.
    Section& section = sections_.emplace_back();
    section.name = lowerName;
    // Lines before the first header form the section without a name.
    bool inside = lowerName.empty();
    if (inside) section.headerEnd = contentStart_;
    for (std::size_t position = contentStart_; position < bytes_.size();) {
        Line line = LineAt(bytes_, position);
        std::string_view text(bytes_.data() + line.start, line.end - line.start);
        std::string_view name;
        if (ParseHeader(text, name)) {
            // Any header closes the body, even one that repeats the name, so a second section of
            // the same name is never merged into the first.
            if (inside) {
                section.inFile = true;
                section.bodyEnd = line.start;
                return section;
            }
            if (LowerName(name) == lowerName) {
                inside = true;
                section.headerEnd = line.next;
            }
        }
        position = line.next;
    }
    if (inside) {
        section.inFile = true;
        section.bodyEnd = bytes_.size();
    }
    return section;
}

void ProfileStore::ParseBody(Section& section) const {
    if (section.parsed) return;
    // Parsing happens once: a second pass would append the pieces again and lose the edits made to
    // them.
    section.parsed = true;
    if (!section.inFile) return;
    for (std::size_t position = section.headerEnd; position < section.bodyEnd;) {
        Line line = LineAt(bytes_, position);
        std::string_view text(bytes_.data() + line.start, line.end - line.start);
        std::string_view name;
        std::size_t valueStart = 0;
        std::size_t valueEnd = 0;
        if (ParseKey(text, name, valueStart, valueEnd)) {
            Piece piece;
            piece.isKey = true;
            piece.line.assign(text);
            piece.ending.assign(bytes_, line.end, line.next - line.end);
            piece.valueStart = valueStart;
            piece.valueEnd = valueEnd;
            // emplace leaves an existing entry alone, so with "a=1" and then "A=2" the key maps to
            // the first line, while lastKey moves on to the second.
            section.keys.emplace(LowerName(name), section.pieces.size());
            section.lastKey = section.pieces.size();
            section.pieces.push_back(std::move(piece));
        } else if (!section.pieces.empty() && !section.pieces.back().isKey) {
            // Neighbouring lines that are not keys are contiguous in bytes_, so one range can grow
            // to cover them all.
            section.pieces.back().rawLength += line.next - line.start;
        } else {
            Piece piece;
            piece.rawStart = line.start;
            piece.rawLength = line.next - line.start;
            section.pieces.push_back(std::move(piece));
        }
        position = line.next;
    }
}

std::size_t ProfileStore::GetString(const char* section, const char* key, const char* defaultValue,
                                    char* buffer, std::size_t size) const {
    if (!buffer || size == 0) return 0;
    if (!section || !key) {
        buffer[0] = '\0';
        return 0;
    }
    Section& found = FindSection(LowerName(Trim(section)));
    if (found.inFile || found.added) {
        ParseBody(found);
        auto it = found.keys.find(LowerName(Trim(key)));
        if (it != found.keys.end()) {
            const Piece& piece = found.pieces[it->second];
            std::string_view value(piece.line.data() + piece.valueStart,
                                   piece.valueEnd - piece.valueStart);
            // A value ends at a zero byte, as it would in a C string.
            value = value.substr(0, value.find('\0'));
            return CopyValueOut(value, buffer, size);
        }
    }
    std::string_view fallback = defaultValue ? defaultValue : "";
    while (!fallback.empty() && fallback.back() == ' ') fallback.remove_suffix(1);
    return CopyValueOut(fallback, buffer, size);
}

bool ProfileStore::WriteString(const char* section, const char* key, const char* value) {
    if (!section || !key || !value) return false;
    const std::string_view sectionName = Trim(section);
    const std::string_view keyName = Trim(key);
    // A ']' is allowed, since ParseHeader reads to the last one: the name "a]" is written as
    // "[a]]" and reads back as "a]".
    if (sectionName.empty() || HasLineBreak(sectionName)) return false;
    if (keyName.empty() || HasLineBreak(keyName) || keyName.find('=') != std::string_view::npos ||
        keyName.front() == ';' || keyName.front() == '[')
        return false;
    std::string_view text = value;
    text = text.substr(0, text.find_first_of("\r\n"));
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);

    // All checks on the names come before this point, so a refused call adds nothing to the store.
    Section& target = FindSection(LowerName(sectionName));
    if (!target.inFile && !target.added) {
        target.added = true;
        // There is no body in the file to read, so ParseBody must leave the pieces to the writes.
        target.parsed = true;
        target.displayName.assign(sectionName);
        target.addedOrder = addedCount_++;
    }
    ParseBody(target);
    const std::string lowerKey = LowerName(keyName);
    auto it = target.keys.find(lowerKey);
    if (it != target.keys.end()) {
        Piece& piece = target.pieces[it->second];
        piece.line.replace(piece.valueStart, piece.valueEnd - piece.valueStart, text);
        Reparse(piece);
        return true;
    }
    // Only lines that are not keys follow the last key, so no key's place moves.
    const std::size_t at = target.lastKey == kNone ? 0 : target.lastKey + 1;
    // Without this, a file ending in "a=1" with no line end would run the new key on to the same
    // line.
    if (target.lastKey != kNone && target.pieces[target.lastKey].ending.empty())
        target.pieces[target.lastKey].ending = "\r\n";
    // A header that ends the file without a line end needs one before its first key.
    if (target.lastKey == kNone && target.inFile && target.headerEnd == bytes_.size() &&
        target.headerEnd > 0 && bytes_.back() != '\n' && bytes_.back() != '\r')
        target.addHeaderEnding = true;
    Piece piece;
    piece.isKey = true;
    piece.line.assign(keyName);
    piece.line += '=';
    piece.valueStart = piece.line.size();
    piece.line.append(text);
    Reparse(piece);
    piece.ending = "\r\n";
    target.pieces.insert(target.pieces.begin() + std::ptrdiff_t(at), std::move(piece));
    target.keys.emplace(lowerKey, at);
    target.lastKey = at;
    return true;
}

// Lines are marked rather than erased, since the indices in keys and lastKey must go on pointing
// at the same pieces. Writing the key again later inserts a new line after lastKey.
bool ProfileStore::DeleteKey(const char* section, const char* key) {
    if (!section || !key) return false;
    Section& target = FindSection(LowerName(Trim(section)));
    if (!target.inFile && !target.added) return false;
    ParseBody(target);
    const std::string lowerKey = LowerName(Trim(key));
    auto it = target.keys.find(lowerKey);
    if (it == target.keys.end()) return false;
    target.keys.erase(it);
    // Every line of the name goes, since a later one would be read once the first is gone.
    for (Piece& piece : target.pieces) {
        if (!piece.isKey || piece.deleted) continue;
        std::string_view name;
        std::size_t valueStart = 0;
        std::size_t valueEnd = 0;
        if (ParseKey(piece.line, name, valueStart, valueEnd) && LowerName(name) == lowerKey)
            piece.deleted = true;
    }
    return true;
}

// Splices edited bodies into the original bytes. Sections never parsed are not listed and so are
// copied through unread.
std::string ProfileStore::Bytes() const {
    std::vector<const Section*> inFile;
    std::vector<const Section*> added;
    for (const Section& section : sections_) {
        if (section.inFile && section.parsed) inFile.push_back(&section);
        if (section.added) added.push_back(&section);
    }
    // sections_ is in the order of lookup, but the cursor below can only move forward through the
    // file.
    std::sort(inFile.begin(), inFile.end(),
              [](const Section* a, const Section* b) { return a->headerEnd < b->headerEnd; });
    std::sort(added.begin(), added.end(),
              [](const Section* a, const Section* b) { return a->addedOrder < b->addedOrder; });

    auto append = [](std::string& out, const Section& section, const std::string& bytes) {
        for (const Piece& piece : section.pieces) {
            if (piece.deleted) continue;
            if (piece.isKey) {
                out += piece.line;
                out += piece.ending;
            } else {
                out.append(bytes, piece.rawStart, piece.rawLength);
            }
        }
    };
    std::string out;
    out.reserve(bytes_.size() + 64);
    std::size_t cursor = 0;
    for (const Section* section : inFile) {
        // Copies what lies between the previous parsed body and this one, this section's header
        // included. In "[a]\r\nx=1\r\n[b]\r\n" with only a parsed, this copies bytes 0 to 5, the
        // pieces replace 5 to 10, and the tail from 10 follows after the loop.
        out.append(bytes_, cursor, section->headerEnd - cursor);
        if (section->addHeaderEnding) out += "\r\n";
        append(out, *section, bytes_);
        cursor = section->bodyEnd;
    }
    out.append(bytes_, cursor, std::string::npos);
    for (const Section* section : added) {
        // A file whose last line has no line end would otherwise swallow the new header.
        if (!out.empty() && out.back() != '\n' && out.back() != '\r') out += "\r\n";
        out += '[';
        out += section->displayName;
        out += "]\r\n";
        append(out, *section, bytes_);
    }
    return out;
}

// The store is not changed by saving, so after a failure the edits are still held and Save can be
// called again.
bool ProfileStore::Save(const char* path, char* reason, std::size_t reasonCapacity) const {
    const std::string bytes = Bytes();
    return files::ReplaceFileAtomically(path, bytes.data(), bytes.size(), reason, reasonCapacity);
}
