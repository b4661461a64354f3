#include "platform/dialog_window.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEvent>
#include <QFile>
#include <QMimeData>
#include <QTimer>
#include <QUrl>

#include "platform/cdialog.h"

namespace vantor::platform {
namespace {

// The local files a drag carries, as bytes; none when any of its items is not a local file, so
// that a drag of files mixed with other things is refused as a whole.
std::vector<std::string> localFiles(const QMimeData* data) {
    std::vector<std::string> files;
    if (data == nullptr || !data->hasUrls()) {
        return files;
    }
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile()) {
            return {};
        }
        files.push_back(QFile::encodeName(url.toLocalFile()).toStdString());
    }
    return files;
}

}  // namespace

DialogWindow::DialogWindow(CDialog& dialog, QWidget* parent) : QDialog(parent), m_dialog(&dialog) {}

void DialogWindow::notify(int id, int notification) {
    if (m_dialog != nullptr) {
        m_dialog->OnCommand(id, notification);
    }
}

void DialogWindow::reject() {
    notify(IDCANCEL, BN_CLICKED);
}

bool DialogWindow::takesDrop(QDropEvent& event) const {
    const std::vector<std::string> files = localFiles(event.mimeData());
    // Only ever a copy: a move would let the file manager delete the file once it is dropped.
    return m_dialog != nullptr && !files.empty() &&
           (event.possibleActions() & Qt::CopyAction) != 0 && m_dialog->OnDragFiles(files);
}

void DialogWindow::dragEnterEvent(QDragEnterEvent* event) {
    // Asked once per drag: the answer may look into the files.
    m_dragTaken = takesDrop(*event);
    if (!m_dragTaken && m_dialog != nullptr) {
        if (const std::vector<std::string> files = localFiles(event->mimeData()); !files.empty()) {
            m_dialog->OnDragRefused(files);
        }
    }
    dragMoveEvent(event);
}

void DialogWindow::dragMoveEvent(QDragMoveEvent* event) {
    if (m_dragTaken) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void DialogWindow::dropEvent(QDropEvent* event) {
    if (!takesDrop(*event)) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    // The files are taken once the drop has ended: a command may show a box, and the program
    // the files came from waits until its drop is answered.
    QTimer::singleShot(0, this, [this, files = localFiles(event->mimeData())] {
        if (m_dialog != nullptr) {
            m_dialog->OnDropFiles(files);
        }
    });
}

void DialogWindow::takeFileDropsFromControls() {
    // An editable field would take a dropped file as its path's text; files go to the window.
    for (QWidget* child : findChildren<QWidget*>()) {
        if (child->acceptDrops()) {
            child->installEventFilter(this);
        }
    }
}

bool DialogWindow::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (watched != this && acceptDrops() &&
        (type == QEvent::DragEnter || type == QEvent::DragMove || type == QEvent::Drop) &&
        !localFiles(static_cast<QDropEvent*>(event)->mimeData()).empty()) {
        if (type == QEvent::DragEnter) {
            dragEnterEvent(static_cast<QDragEnterEvent*>(event));
        } else if (type == QEvent::DragMove) {
            dragMoveEvent(static_cast<QDragMoveEvent*>(event));
        } else {
            dropEvent(static_cast<QDropEvent*>(event));
        }
        return true;
    }
    if (type == QEvent::FocusOut) {
        const QVariant id = watched->property("controlId");
        if (id.isValid()) {
            notify(id.toInt(), EN_KILLFOCUS);
        }
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace vantor::platform
