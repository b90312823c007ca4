// The window-system services of platform.h on Qt: controls, menu, clipboard, shell, message
// box, the colour and file choosers and where the settings file lives.
#include <cstdlib>
#include <cstring>
#include <new>

#include <QAbstractButton>
#include <QAction>
#include <QClipboard>
#include <QColorDialog>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QProcess>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QUrl>
#include <QVariant>

#include "persist/settings.h"
#include "xdg_config.h"
#include "heap_text_block.h"
#include "platform.h"
#include "front_end.h"
#include "text_encoding.h"

namespace {

QWidget* Control(int id) {
    mirvo_qt::MainWindow* window = mirvo_qt::CurrentMainWindow();
    return window ? window->control(id) : nullptr;
}

QWidget* Owner() { return mirvo_qt::CurrentMainWindow(); }

// A modal dialog lives on the heap, never on the stack: the window that owns it deletes its
// children when it goes, and a dialog on the stack would then be deleted twice. Shows it and
// returns it with its result, or nullptr when it went while it was shown.
template <typename Dialog>
QPointer<Dialog> RunModal(Dialog* dialog, int* result) {
    QPointer<Dialog> alive(dialog);
    const int ended = dialog->exec();
    if (result) *result = alive ? ended : int(QDialog::Rejected);
    return alive;
}

// Deletes a dialog of RunModal's when the scope ends, unless it has gone already.
template <typename Dialog>
struct DeleteWhenDone {
    QPointer<Dialog>& dialog;
    ~DeleteWhenDone() { delete dialog.data(); }
};

// The property of an edit box that holds the bytes SetControlText gave it.
constexpr const char* kBytesSet = "mirvoBytesSet";

// Copies bytes into a zero-terminated buffer, cut to capacity - 1 without splitting a UTF-8
// character; returns the number of bytes placed.
std::size_t CopyCut(const QByteArray& bytes, char* buffer, std::size_t capacity) {
    if (!buffer || capacity == 0) return 0;
    const std::string_view text(bytes.constData(), std::size_t(bytes.size()));
    const std::size_t n = text::Utf8PrefixLength(text, text.size(), capacity - 1);
    std::memcpy(buffer, bytes.constData(), n);
    buffer[n] = '\0';
    return n;
}

// A type's pattern list ("*.tfp;*.pal", "*.*") as Qt's: blank-separated, and "*.*" meaning
// every file, as it does on Windows, where Qt would want a dot in the name.
QString QtPatterns(const char* patternList) {
    QStringList patterns = QString::fromUtf8(patternList).split(u';', Qt::SkipEmptyParts);
    for (QString& pattern : patterns) {
        pattern = pattern.trimmed();
        if (pattern == QStringLiteral("*.*")) pattern = QStringLiteral("*");
    }
    return patterns.join(u' ');
}

// The request's file types as Qt name filters. The dialog hides the appended "(patterns)"
// part, so the user sees each label exactly as given.
QStringList NameFilters(const platform::FileDialogRequest& request, QStringList* labels) {
    QStringList filters;
    for (int i = 0; i < request.fileTypeCount; ++i) {
        const platform::FileTypeRow& type = request.fileTypes[i];
        const char* patterns = type.patterns && *type.patterns ? type.patterns : "*";
        labels->append(QString::fromUtf8(type.label ? type.label : ""));
        filters << QStringLiteral("%1 (%2)").arg(labels->last(), QtPatterns(patterns));
    }
    return filters;
}

// Whether the desktop may have a program for HTML pages. xdg-mime answers where it is
// installed, and an empty answer means none; without it only the opening itself can tell.
bool HtmlProgramMayBeRegistered() {
    const QString query = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (query.isEmpty()) return true;
    QProcess process;
    process.start(query, {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("text/html")});
    if (!process.waitForFinished(3000)) {
        process.kill();
        process.waitForFinished(1000);
        return true;
    }
    if (process.exitStatus() != QProcess::NormalExit) return true;
    return !process.readAllStandardOutput().trimmed().isEmpty();
}

}  // namespace

namespace platform {

void InvalidateClient() {
    if (mirvo_qt::MainWindow* window = mirvo_qt::CurrentMainWindow()) window->clientArea()->update();
}

void InvalidateRegion(int left, int top, int right, int bottom) {
    if (right <= left || bottom <= top) return;
    if (mirvo_qt::MainWindow* window = mirvo_qt::CurrentMainWindow()) {
        window->clientArea()->updateClientPixels(left, top, right, bottom);
    }
}

void CloseMainWindow() {
    if (mirvo_qt::MainWindow* window = mirvo_qt::CurrentMainWindow()) window->close();
}

bool IsButtonChecked(int controlId) {
    auto* button = qobject_cast<QAbstractButton*>(Control(controlId));
    return button && button->isChecked();
}

void SetButtonChecked(int controlId, bool checked) {
    if (auto* button = qobject_cast<QAbstractButton*>(Control(controlId))) {
        const QSignalBlocker quiet(button);
        button->setChecked(checked);
    }
}

void SetScrollPosition(int controlId, int position) {
    if (auto* bar = qobject_cast<QScrollBar*>(Control(controlId))) {
        // A position set by the program is no user action: nothing may come back as a scroll.
        const QSignalBlocker quiet(bar);
        bar->setValue(position);
    }
}

std::size_t GetControlText(int controlId, char* buffer, std::size_t capacity) {
    QWidget* widget = Control(controlId);
    QString text;
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        // Bytes that are not UTF-8 show as U+FFFD; until the user changes the text, the
        // bytes set are the text, so that an edit box only looked at gives them back whole.
        const QVariant set = edit->property(kBytesSet);
        if (set.isValid() && edit->text() == QString::fromUtf8(set.toByteArray()))
            return CopyCut(set.toByteArray(), buffer, capacity);
        text = edit->text();
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        text = button->text();
    } else if (auto* label = qobject_cast<QLabel*>(widget)) {
        text = label->text();
    }
    return CopyCut(text.toUtf8(), buffer, capacity);
}

void SetControlText(int controlId, const char* text) {
    const QString value = QString::fromUtf8(text ? text : "");
    QWidget* widget = Control(controlId);
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        edit->setProperty(kBytesSet, QByteArray(text ? text : ""));
        edit->setText(value);
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        button->setText(value);
    } else if (auto* label = qobject_cast<QLabel*>(widget)) {
        label->setText(value);
    }
}

void SelectAllAndFocus(int controlId) {
    if (auto* edit = qobject_cast<QLineEdit*>(Control(controlId))) {
        edit->selectAll();
        edit->setFocus(Qt::OtherFocusReason);
    }
}

void SetMenuItemChecked(int commandId, bool checked) {
    mirvo_qt::MainWindow* window = mirvo_qt::CurrentMainWindow();
    if (QAction* action = window ? window->menuCommand(commandId) : nullptr) {
        action->setCheckable(true);
        action->setChecked(checked);
    }
}

void SetMenuItemEnabled(int commandId, bool enabled) {
    mirvo_qt::MainWindow* window = mirvo_qt::CurrentMainWindow();
    if (QAction* action = window ? window->menuCommand(commandId) : nullptr)
        action->setEnabled(enabled);
}

void SetMenuRadioChecked(int firstId, int lastId, int checkedId) {
    for (int id = firstId; id <= lastId; ++id) SetMenuItemChecked(id, id == checkedId);
}

void RemoveFileMenuItem(int commandId) {
    if (mirvo_qt::MainWindow* window = mirvo_qt::CurrentMainWindow()) {
        window->removeFileMenuItem(commandId);
    }
}

void AppendFileMenuItem(int commandId, const char* text) {
    if (mirvo_qt::MainWindow* window = mirvo_qt::CurrentMainWindow()) {
        window->appendFileMenuItem(commandId, QString::fromUtf8(text ? text : ""));
    }
}

void GiveRichTextToClipboard(const char* html, std::size_t htmlLength, const char* plain,
                             std::size_t plainLength) {
    if (!qGuiApp) return;
    auto* data = new QMimeData;
    data->setHtml(QString::fromUtf8(html, qsizetype(htmlLength)));
    data->setText(QString::fromUtf8(plain, qsizetype(plainLength)));
    QGuiApplication::clipboard()->setMimeData(data);  // the clipboard owns it from here
}

void GiveTextBlockToClipboard(TextBlock* block) {
    if (!block) return;
    if (qGuiApp) {
        QClipboard* clipboard = QGuiApplication::clipboard();
        // The block is zero-filled past the fragment, so its end is the first zero.
        const std::size_t length = strnlen(block->data, block->size);
        clipboard->setText(QString::fromUtf8(block->data, qsizetype(length)));
    }
    FreeTextBlock(block);
}

bool OpenWithDefaultProgram(const char* path, char* reason, std::size_t capacity) {
    const auto fail = [&](const char* why) {
        CopyCut(QByteArray(why), reason, capacity);
        return false;
    };
    if (!path || !*path) return fail("There is no page to open.");
    if (!HtmlProgramMayBeRegistered())
        return fail("No program is registered for HTML pages.");
    // A file URL, handed to the desktop as a URL: the path never becomes a command line.
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(QFile::decodeName(path))))
        return fail("The desktop could not start a program for HTML pages.");
    return true;
}

void ShowErrorMessage(const char* title, const char* message) {
    QPointer<QMessageBox> box = RunModal(
        new QMessageBox(QMessageBox::Critical, QString::fromUtf8(title ? title : ""),
                        QString::fromUtf8(message ? message : ""), QMessageBox::Ok, Owner()),
        nullptr);
    DeleteWhenDone<QMessageBox> done{box};
}

bool AskRetryOrQuit(const char* title, const char* message) {
    auto* question = new QMessageBox(QMessageBox::Critical, QString::fromUtf8(title ? title : ""),
                                     QString::fromUtf8(message ? message : ""),
                                     QMessageBox::NoButton, Owner());
    QPushButton* retry = question->addButton(QMessageBox::Retry);
    question->addButton(QStringLiteral("&Quit Without Saving"), QMessageBox::DestructiveRole);
    question->setDefaultButton(retry);
    QPointer<QMessageBox> box = RunModal(question, nullptr);
    DeleteWhenDone<QMessageBox> done{box};
    return box && box->clickedButton() == retry;
}

bool ChooseColour(Rgb initial, std::uint32_t customColors[16], Rgb* chosen) {
    for (int i = 0; i < 16; ++i) {
        const Rgb c = UnpackRgb(customColors[i]);
        QColorDialog::setCustomColor(i, QColor(c.red, c.green, c.blue));
    }
    auto* chooser = new QColorDialog(QColor(initial.red, initial.green, initial.blue), Owner());
    chooser->setOption(QColorDialog::DontUseNativeDialog);
    int result = QDialog::Rejected;
    QPointer<QColorDialog> dialog = RunModal(chooser, &result);
    DeleteWhenDone<QColorDialog> done{dialog};
    if (result != QDialog::Accepted) return false;
    const QColor picked = dialog->selectedColor();
    if (chosen) {
        *chosen = Rgb{std::uint8_t(picked.red()), std::uint8_t(picked.green()),
                      std::uint8_t(picked.blue())};
    }
    for (int i = 0; i < 16; ++i) {
        const QColor c = QColorDialog::customColor(i);
        customColors[i] =
            PackRgb(Rgb{std::uint8_t(c.red()), std::uint8_t(c.green()), std::uint8_t(c.blue())});
    }
    return true;
}

bool ShowFileDialog(FileDialogRequest& request) {
    QPointer<QFileDialog> dialog =
        new QFileDialog(Owner(), QString::fromUtf8(request.title ? request.title : ""));
    DeleteWhenDone<QFileDialog> done{dialog};
    // The desktop's own dialog (the portal's under a sandbox), unless MIRVO_QT_FILE_DIALOG=qt
    // asks for Qt's, which the tests drive.
    if (qEnvironmentVariable("MIRVO_QT_FILE_DIALOG") == QLatin1String("qt"))
        dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setOption(QFileDialog::HideNameFilterDetails);
    dialog->setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // An existing file is asked for without a question about replacing it, as on Windows.
    dialog->setFileMode(request.fileMustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    if (!request.confirmReplace) dialog->setOption(QFileDialog::DontConfirmOverwrite);

    QStringList labels;
    const QStringList filters = NameFilters(request, &labels);
    if (!filters.isEmpty()) {
        dialog->setNameFilters(filters);
        const int index = request.fileType >= 1 && request.fileType <= filters.size()
                              ? request.fileType - 1
                              : 0;
        dialog->selectNameFilter(filters.at(index));
    }
    if (request.initialDir && *request.initialDir) {
        dialog->setDirectory(QFile::decodeName(request.initialDir));
    }
    if (request.path && *request.path) dialog->selectFile(QFile::decodeName(request.path));
    // As the Windows dialog does, a name typed without an extension takes the chosen type's
    // when that type is one extension, and the default one otherwise.
    const QString fallback = QString::fromUtf8(request.defaultExtension ? request.defaultExtension : "");
    auto suffixOf = [fallback](const QString& chosen) {
        const QRegularExpressionMatch one =
            QRegularExpression(QStringLiteral("\\(\\*\\.(\\w+)\\)$")).match(chosen);
        return one.hasMatch() ? one.captured(1) : fallback;
    };
    if (!fallback.isEmpty()) {
        dialog->setDefaultSuffix(suffixOf(dialog->selectedNameFilter()));
        QObject::connect(dialog, &QFileDialog::filterSelected, dialog,
                         [dialog, suffixOf](const QString& chosen) {
                             dialog->setDefaultSuffix(suffixOf(chosen));
                         });
    }

    int result = QDialog::Rejected;
    RunModal(dialog.data(), &result);
    if (result != QDialog::Accepted || !dialog) return false;
    // The dialog adds the suffix when it is asked for the files, so a type chosen without a
    // signal (by the program) still counts.
    if (!fallback.isEmpty()) dialog->setDefaultSuffix(suffixOf(dialog->selectedNameFilter()));
    const QStringList files = dialog->selectedFiles();
    if (files.isEmpty() || !request.path) return false;
    QString chosen = QDir::cleanPath(files.first());
    // A desktop's dialog may hand back a new name as typed, without the suffix.
    if (request.save && !fallback.isEmpty() && QFileInfo(chosen).suffix().isEmpty())
        chosen += u'.' + suffixOf(dialog->selectedNameFilter());
    const QByteArray path = QFile::encodeName(chosen);
    // A path that does not fit is a failure, as a too small buffer is for the Windows dialog.
    if (std::size_t(path.size()) + 1 > request.pathCapacity) return false;
    std::memcpy(request.path, path.constData(), std::size_t(path.size()) + 1);
    request.nameStart = int(path.lastIndexOf('/') + 1);
    // With the details hidden, Qt names the chosen type by the text it shows.
    const QString chosenType = dialog->selectedNameFilter();
    request.fileType = 1;
    for (qsizetype i = 0; i < filters.size(); ++i) {
        if (chosenType == filters[i] || chosenType == labels[i]) {
            request.fileType = int(i) + 1;
            break;
        }
    }
    return true;
}

bool SettingsFilePath(char* buffer, std::size_t capacity) {
    return XdgConfigFilePath(kSettingsFolderName, kSettingsFileName, buffer, capacity);
}

}  // namespace platform
