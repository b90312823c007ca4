// The edit box's validator: the text stays one line and within its limit in characters.
#pragma once

#include <cstddef>

#include <QString>
#include <QValidator>

namespace mirvo_qt {

// Applies the edit box's rules of edit_text.h to each edit: line breaks become blanks, and
// an edit that would pass maxCodePoints keeps only what fits of what it put in.
class EditTextValidator : public QValidator {
public:
    EditTextValidator(std::size_t maxCodePoints, QObject* parent);
    State validate(QString& input, int& pos) const override;

private:
    std::size_t limit_;
    mutable QString accepted_;  // the last text let through, to see what an edit inserted
};

}  // namespace mirvo_qt
