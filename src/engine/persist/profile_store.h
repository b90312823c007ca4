// An INI file held in memory: read once, read and written key by key, saved once atomically.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// Reads follow the rules of the Windows profile-string functions, so that one file reads the
// same on every system:
// - A line ends at LF, CR LF or a lone CR. Leading and trailing white space (blank, tab,
//   vertical tab, form feed, CR, LF and Ctrl-Z) is ignored around section names, key names
//   and values.
// - "[name]" opens a section; the name runs to the line's last ']'. Lines before the first
//   section belong to a section whose name is empty.
// - A line that starts with ';' is a comment, and a line without '=' is not a key.
// - Section and key names compare ignoring the case of A-Z; the first matching section, and
//   in it the first matching key, is the one read and written.
// - One pair of matching quotes (" or ') around a value is taken off, also around the default.
// Writes change nothing but the value of the key they name, or add one line: a new key after
// the last key of its section, a new section at the end of the file, both ended by CR LF.
class ProfileStore {
public:
    enum class LoadResult {
        kLoaded,
        kMissing,     // no such file: the store is empty, as for a first start
        kUnreadable,  // the file exists but could not be read: the store is empty
        kTooLarge,    // the file holds more than the limit: not read, the store is empty
    };
    // No settings file comes near this; a larger one is not a settings file worth the memory.
    static constexpr std::size_t kLargestFile = std::size_t(16) << 20;

    // Reads the whole file, when it is a regular file of at most kLargestFile bytes.
    // Replaces anything the store held. reason (when given) says why a file was not read.
    LoadResult Load(const char* path, char* reason = nullptr, std::size_t reasonCapacity = 0);
    // Takes the bytes of a file directly.
    void LoadBytes(std::string_view bytes);

    // Like GetPrivateProfileStringA: places the value of key in section, or defaultValue
    // (nullptr is "") when the key is absent, into buffer, cut to size - 1 characters and
    // zero-terminated, and returns the number of characters placed. A present key with an
    // empty value gives 0. A size of 0 places nothing and returns 0. The default loses its
    // trailing blanks, as it does on Windows.
    std::size_t GetString(const char* section, const char* key, const char* defaultValue,
                          char* buffer, std::size_t size) const;

    // Like WritePrivateProfileStringA, in memory: sets the value of key in section, adding
    // the key or the section when missing. The value is cut at its first CR or LF, since a
    // value is one line, and loses its leading white space. False, changing nothing, for a
    // name that could not be read back: an empty one, one with a line break, or a key that
    // starts with ';' or '[' or holds '='.
    bool WriteString(const char* section, const char* key, const char* value);
    // Like WritePrivateProfileStringA with no value: removes the key's lines from section, so
    // that it reads as absent. False when there was no such key.
    bool DeleteKey(const char* section, const char* key);

    // The file's bytes as Save would write them.
    std::string Bytes() const;
    // Writes Bytes() over path with files::ReplaceFileAtomically.
    bool Save(const char* path, char* reason = nullptr, std::size_t reasonCapacity = 0) const;

private:
    // One piece of a section's body: a key line, or a run of other lines kept byte for byte.
    struct Piece {
        bool isKey = false;
        bool deleted = false;  // key line: left out of the bytes
        std::size_t rawStart = 0;  // run of other lines: where it lies in bytes_
        std::size_t rawLength = 0;
        std::string line;    // key line: its text without the line end
        std::string ending;  // "\r\n", "\n", "\r" or "" for a last line without one
        std::size_t valueStart = 0;
        std::size_t valueEnd = 0;
    };

    struct Section {
        std::string name;  // lower case, trimmed: what lookups compare with
        bool inFile = false;  // found in bytes_; else added by a write, or absent
        bool added = false;
        std::size_t headerEnd = 0;  // inFile: body begins here, after the header's line end
        std::size_t bodyEnd = 0;
        bool addHeaderEnding = false;  // the header ended the file and a key follows it now
        std::string displayName;  // added: the name as written
        std::size_t addedOrder = 0;
        bool parsed = false;
        std::vector<Piece> pieces;
        std::unordered_map<std::string, std::size_t> keys;  // lower-case name -> first piece
        std::size_t lastKey = static_cast<std::size_t>(-1);
    };

    Section& FindSection(const std::string& lowerName) const;
    void ParseBody(Section& section) const;
    static void Reparse(Piece& piece);

    std::string bytes_;
    std::size_t contentStart_ = 0;  // after a UTF-8 byte order mark
    // Sections looked up so far, found or not; a file's other sections are never parsed.
    mutable std::deque<Section> sections_;
    std::size_t addedCount_ = 0;
};
