// The modeless Quick Help and About dialogs on Qt, laid out from the portable templates and
// driven by InfoDialogProc.
#include <map>

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "info_dialogs.h"
#include "platform.h"
#include "front_end.h"

namespace mirvo_qt {

namespace {

// Dialog units of the dialog's font: a quarter of the average character width across, an
// eighth of the character height down, with the average taken over the 52 letters as
// Windows does.
struct DialogUnits {
    int baseX;
    int baseY;

    explicit DialogUnits(const QFont& font) {
        const QFontMetrics metrics(font);
        const int letters =
            metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
        baseX = (letters + 26) / 52;
        baseY = metrics.height();
    }
    // Rounded to the nearest pixel, as MapDialogRect does.
    int x(int units) const { return (units * baseX + 2) / 4; }
    int y(int units) const { return (units * baseY + 4) / 8; }
};

class InfoDialog : public QDialog {
public:
    InfoDialog(AppState& app, const DialogTemplate& form, QWidget* owner)
        : QDialog(owner), app_(app) {
        setWindowTitle(QString::fromUtf8(form.caption));
        // The template's face where it exists, else one with its narrow metrics: the texts
        // were fitted to it, and a wider face would cut their last lines. The size stays the
        // desktop's.
        QFont face = font();
        face.setFamilies({QString::fromUtf8(form.fontName), QStringLiteral("Liberation Sans"),
                          QStringLiteral("Arimo"), QStringLiteral("Arial"), face.family()});
        setFont(face);
        const DialogUnits units(font());
        setFixedSize(units.x(form.width), units.y(form.height));
        for (int i = 0; i < form.controlCount; ++i) addControl(form.controls[i], units);
    }

    void setItemText(int id, const QString& text) {
        const auto found = items_.find(id);
        if (found == items_.end()) return;
        if (auto* edit = qobject_cast<QLineEdit*>(found->second)) edit->setText(text);
        if (auto* label = qobject_cast<QLabel*>(found->second)) label->setText(text);
        if (auto* button = qobject_cast<QPushButton*>(found->second)) button->setText(text);
    }

    void end() {
        ended_ = true;
        close();
        deleteLater();
    }

    QPushButton* defaultButton() const { return defaultButton_; }

protected:
    void closeEvent(QCloseEvent* event) override {
        if (!ended_) InfoDialogProc(app_, this, InfoDialogMessage::Close, 0);
        if (ended_) {
            event->accept();
        } else {
            event->ignore();
        }
    }
    // Esc: the cancel command, id 2.
    void reject() override {
        if (!ended_) InfoDialogProc(app_, this, InfoDialogMessage::Command, 2);
    }

private:
    void addControl(const DialogControlRow& control, const DialogUnits& units) {
        const QString text = QString::fromUtf8(control.text ? control.text : "");
        QWidget* widget = nullptr;
        switch (control.kind) {
        case DialogControlKind::DefaultButton: {
            auto* button = new QPushButton(text, this);
            button->setDefault(true);
            const int id = control.id;
            connect(button, &QPushButton::clicked, this, [this, id] {
                if (!ended_) InfoDialogProc(app_, this, InfoDialogMessage::Command, id);
            });
            if (!defaultButton_) defaultButton_ = button;
            widget = button;
            break;
        }
        case DialogControlKind::CentredLabel:
        case DialogControlKind::LeftLabel: {
            auto* label = new QLabel(text, this);
            label->setTextFormat(Qt::PlainText);
            label->setWordWrap(true);
            label->setAlignment((control.kind == DialogControlKind::CentredLabel ? Qt::AlignHCenter
                                                                                 : Qt::AlignLeft) |
                                Qt::AlignTop);
            widget = label;
            break;
        }
        case DialogControlKind::AddressBox: {
            auto* edit = new QLineEdit(text, this);
            edit->setReadOnly(true);
            edit->setAlignment(Qt::AlignCenter);
            widget = edit;
            break;
        }
        }
        widget->setGeometry(units.x(control.x), units.y(control.y), units.x(control.width),
                            units.y(control.height));
        if (control.id > 0) items_[control.id] = widget;
    }

    AppState& app_;
    std::map<int, QWidget*> items_;
    QPushButton* defaultButton_ = nullptr;
    bool ended_ = false;
};

}  // namespace

}  // namespace mirvo_qt

namespace platform {

bool CreateInfoDialog(const char* templateName) {
    mirvo_qt::MainWindow* window = mirvo_qt::CurrentMainWindow();
    const DialogTemplate* form = templateName ? FindDialogTemplate(templateName) : nullptr;
    if (!window || !form) return false;
    auto* dialog = new mirvo_qt::InfoDialog(window->app(), *form, window);
    dialog->setObjectName(QString::fromUtf8(form->name));
    InfoDialogProc(window->app(), dialog, InfoDialogMessage::InitDialog, 0);
    dialog->show();
    // The first control that takes the focus, as the dialog manager gives it.
    if (QPushButton* button = dialog->defaultButton()) button->setFocus(Qt::OtherFocusReason);
    return true;
}

void SetDialogItemText(DialogRef dialog, int controlId, const char* text) {
    if (!dialog) return;
    static_cast<mirvo_qt::InfoDialog*>(dialog)->setItemText(controlId,
                                                            QString::fromUtf8(text ? text : ""));
}

void EndInfoDialog(DialogRef dialog) {
    if (dialog) static_cast<mirvo_qt::InfoDialog*>(dialog)->end();
}

}  // namespace platform
