// Keeps the edit box's text within a number of UTF-8 bytes, never cutting a character.
#pragma once

#include <cstddef>

#include <QString>
#include <QValidator>

namespace mirvo_qt {

// Number of bytes of text's UTF-8 form that fit in `limit` bytes without cutting a character.
std::size_t Utf8PrefixLength(const char* text, std::size_t size, std::size_t limit);

// Cuts an edit so that the whole text fits: when the new text is too long, only the part that
// was inserted is shortened (at a character boundary), as an edit control with a text limit
// does, so the text around the cursor stays as it was.
QString FitInsertion(const QString& before, const QString& after, std::size_t limitBytes,
                     int* cursor);

class Utf8LimitValidator : public QValidator {
public:
    Utf8LimitValidator(std::size_t limitBytes, QObject* parent);
    State validate(QString& input, int& pos) const override;

private:
    std::size_t limit_;
    mutable QString accepted_;  // the last text let through, to see what an edit inserted
};

}  // namespace mirvo_qt
