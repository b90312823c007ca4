// The edit box's validator over the shared rules of the edit box.
#include "text_limit.h"

#include <string_view>

#include "edit_text.h"

namespace mirvo_qt {

namespace {

// Validation corrects the text in place and then accepts it: line breaks are flattened first, and
// a result still over the limit is cut by comparing it with the last accepted text.
std::u16string_view View(const QString& text) {
    return std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                               std::size_t(text.size()));
}

// fromUtf16 copies the units, so the view may point into a temporary string or into the QString
// about to be assigned.
QString FromView(std::u16string_view text) {
    return QString::fromUtf16(text.data(), qsizetype(text.size()));
}

}  // namespace

EditTextValidator::EditTextValidator(std::size_t maxCodePoints, QObject* parent)
    : QValidator(parent), limit_(maxCodePoints) {}

QValidator::State EditTextValidator::validate(QString& input, int& pos) const {
    if (input.contains(u'\r') || input.contains(u'\n')) {
        // Mapped before input is replaced, because the CR LF pairs to be counted exist only in the
        // unflattened text.
        pos = int(FlattenedPosition(View(input), std::size_t(pos < 0 ? 0 : pos)));
        input = FromView(FlattenLineBreaks(View(input)));
    }
    if (CodePointCount(View(input)) > limit_) {
        std::size_t cursor = 0;
        input = FromView(FitEditedText(View(accepted_), View(input), limit_, &cursor));
        pos = int(cursor);
    }
    accepted_ = input;
    return Acceptable;
}

}  // namespace mirvo_qt
