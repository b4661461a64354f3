/*
 * Shows message boxes, file and colour dialogs, modal windows and the wait cursor through Qt, and
 * turns Qt's answers back into the ID codes, byte paths and colour numbers of the desktop
 * interface. BeginWaitCursor and EndWaitCursor keep a depth that matches the entries they have put
 * on Qt's override cursor stack. Each call that waits for the user reads that depth first and, if
 * it is above zero, lays an arrow over the wait cursor until it returns.
 */
#include "platform/qt_desktop.h"

#include <QApplication>
#include <QColorDialog>
#include <QCursor>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

#include "platform/byte_text.h"
#include "platform/desktop_opener.h"
#include "platform/file_filter.h"

namespace vantor::platform {
namespace {

// A box or a dialog that the user must answer gets the arrow, even inside a long command.
class ArrowWhileAsking {
public:
    // The decision is stored, so the destructor pops exactly when the constructor pushed, even if
    // the wait depth changes while the dialog runs.
    explicit ArrowWhileAsking(int waitDepth) : m_active(waitDepth > 0) {
        if (m_active) {
            QApplication::setOverrideCursor(QCursor(Qt::ArrowCursor));
        }
    }
    ~ArrowWhileAsking() {
        if (m_active) {
            QApplication::restoreOverrideCursor();
        }
    }
    // A copy would pop the override stack a second time and take away a wait cursor still in use.
    ArrowWhileAsking(const ArrowWhileAsking&) = delete;
    ArrowWhileAsking& operator=(const ArrowWhileAsking&) = delete;

private:
    bool m_active;
};

// Only the icon bits count: MB_YESNO | MB_ICONEXCLAMATION is 0x34, masked to 0x30, which gives
// Warning.
QMessageBox::Icon iconOf(UINT type) {
    switch (type & MB_ICONMASK) {
        case MB_ICONEXCLAMATION:
            return QMessageBox::Warning;
        case MB_ICONINFORMATION:
            return QMessageBox::Information;
        case MB_ICONQUESTION:
            return QMessageBox::Question;
        default:
            return QMessageBox::NoIcon;
    }
}

}  // namespace

int QtDesktop::MessageBox(QWidget* owner, const std::string& text, const std::string& caption,
                          UINT type) {
    const ArrowWhileAsking arrow(m_waitDepth);
    if ((type & MB_TYPEMASK) == MB_YESNO) {
        QMessageBox box(iconOf(type), toDisplay(caption), toDisplay(text),
                        QMessageBox::Yes | QMessageBox::No, owner);
        // By default Qt guesses the format and would render text that looks like HTML as markup.
        box.setTextFormat(Qt::PlainText);
        box.setDefaultButton(defaultAnswer(type) == IDNO ? QMessageBox::No : QMessageBox::Yes);
        // Esc and the close box thus answer the same as Enter on the default button.
        box.setEscapeButton(static_cast<QAbstractButton*>(box.defaultButton()));
        return box.exec() == QMessageBox::Yes ? IDYES : IDNO;
    }
    if ((type & MB_TYPEMASK) == MB_YESNOCANCEL) {
        QMessageBox box(iconOf(type), toDisplay(caption), toDisplay(text),
                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, owner);
        box.setTextFormat(Qt::PlainText);
        // Enter and Esc both lead to Cancel, so a hasty key chooses neither Yes nor No.
        box.setDefaultButton(QMessageBox::Cancel);
        box.setEscapeButton(QMessageBox::Cancel);
        const int chosen = box.exec();
        return chosen == QMessageBox::Yes ? IDYES : chosen == QMessageBox::No ? IDNO : IDCANCEL;
    }
    QMessageBox box(iconOf(type), toDisplay(caption), toDisplay(text), QMessageBox::Ok, owner);
    box.setTextFormat(Qt::PlainText);
    box.exec();
    return IDOK;
}

std::optional<std::string> QtDesktop::GetOpenFileName(QWidget* owner,
                                                      const FileDialogRequest& request) {
    const ArrowWhileAsking arrow(m_waitDepth);
    QFileDialog dialog(owner);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    // Hides the patterns, which qtNameFilters spells out in both cases, such as "*.[bB][sS][pP]";
    // the user sees the description alone.
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setNameFilters(qtNameFilters(request.filter));
    dialog.setDefaultSuffix(toDisplay(defaultSuffix(request.defaultExtension)));
    dialog.setDirectory(toDisplay(request.initialDirectory));
    if (!request.fileName.empty()) {
        dialog.selectFile(toDisplay(request.fileName));
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    // encodeName gives the bytes the file system uses for the name, not the display form the
    // dialog works with.
    return QFile::encodeName(QDir::toNativeSeparators(dialog.selectedFiles().constFirst()))
        .toStdString();
}

bool QtDesktop::ShellOpen(const std::string& file, int /*showCommand*/,
                          OpenFailureHandler onFailure) {
    // The desktop decides how the program it starts shows itself; a minimised start cannot be
    // asked for here.
    return openWithDesktop(file, std::move(onFailure));
}

void QtDesktop::BeginWaitCursor() {
    ++m_waitDepth;
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

void QtDesktop::EndWaitCursor() {
    // An end without a begin is ignored; popping here would remove an override cursor that belongs
    // to someone else.
    if (m_waitDepth > 0) {
        --m_waitDepth;
        QApplication::restoreOverrideCursor();
    }
}

int QtDesktop::RunModal(QDialog& window) {
    const ArrowWhileAsking arrow(m_waitDepth);
    return window.exec();
}

std::optional<std::uint32_t> QtDesktop::ChooseColor(QWidget* owner, std::uint32_t initial) {
    const ArrowWhileAsking arrow(m_waitDepth);
    const QColor chosen =
        QColorDialog::getColor(QColor::fromRgb(static_cast<QRgb>(initial)), owner);
    if (!chosen.isValid()) {
        return std::nullopt;
    }
    // rgb() carries an opaque alpha in its top byte: 0xFF3366CC becomes 0x3366CC. Red is the high
    // byte here, the reverse of COLORREF.
    return static_cast<std::uint32_t>(chosen.rgb() & 0xffffffu);
}

}  // namespace vantor::platform
