// The edit box's byte limit for UTF-8 text.
#include "text_limit.h"

#include <algorithm>

namespace mirvo_qt {

namespace {

std::size_t Utf8Size(QStringView text) { return std::size_t(text.toUtf8().size()); }

// Length in UTF-16 units of the longest run of whole characters from the start of text whose
// UTF-8 form takes at most budget bytes.
qsizetype FittingUnits(QStringView text, std::size_t budget) {
    qsizetype units = 0;
    std::size_t used = 0;
    while (units < text.size()) {
        qsizetype step = 1;
        if (text[units].isHighSurrogate() && units + 1 < text.size() &&
            text[units + 1].isLowSurrogate()) {
            step = 2;
        }
        const std::size_t bytes = Utf8Size(text.mid(units, step));
        if (used + bytes > budget) break;
        used += bytes;
        units += step;
    }
    return units;
}

}  // namespace

std::size_t Utf8PrefixLength(const char* text, std::size_t size, std::size_t limit) {
    if (size <= limit) return size;
    std::size_t n = limit;
    // A continuation byte at the cut means the character started before it.
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    return n;
}

QString FitInsertion(const QString& before, const QString& after, std::size_t limitBytes,
                     int* cursor) {
    if (Utf8Size(after) <= limitBytes) return after;

    const qsizetype shorter = std::min(before.size(), after.size());
    qsizetype prefix = 0;
    while (prefix < shorter && before[prefix] == after[prefix]) ++prefix;
    if (prefix > 0 && after[prefix - 1].isHighSurrogate()) --prefix;
    qsizetype suffix = 0;
    while (suffix < shorter - prefix &&
           before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix]) {
        ++suffix;
    }
    if (suffix > 0 && after[after.size() - suffix].isLowSurrogate()) --suffix;

    const QStringView kept(after);
    const std::size_t around = Utf8Size(kept.first(prefix)) + Utf8Size(kept.last(suffix));
    if (around > limitBytes) {
        // The text before the edit did not fit either: keep what fits from the start.
        const qsizetype units = FittingUnits(kept, limitBytes);
        if (cursor) *cursor = int(units);
        return after.first(units);
    }
    const QStringView inserted = kept.mid(prefix, after.size() - prefix - suffix);
    const qsizetype units = FittingUnits(inserted, limitBytes - around);
    if (cursor) *cursor = int(prefix + units);
    return after.first(prefix) + inserted.first(units).toString() + after.last(suffix);
}

Utf8LimitValidator::Utf8LimitValidator(std::size_t limitBytes, QObject* parent)
    : QValidator(parent), limit_(limitBytes) {}

QValidator::State Utf8LimitValidator::validate(QString& input, int& pos) const {
    if (Utf8Size(input) > limit_) {
        int cursor = pos;
        input = FitInsertion(accepted_, input, limit_, &cursor);
        pos = cursor;
    }
    accepted_ = input;
    return Acceptable;
}

}  // namespace mirvo_qt
