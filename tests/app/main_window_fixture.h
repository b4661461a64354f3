#pragma once

#include <string>
#include <vector>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QUrl>

#include "app/bsp_editor_dlg.h"
#include "app/entity_view_dlg.h"
#include "platform/scripted_desktop.h"
#include "res/resource.h"
#include "tests/platform/qt_application.h"
#include "tests/support/temp_dir.h"

namespace vantor::test {

// The main window, open without a modal loop, over a scripted desktop, in a fresh working
// folder; every command must leave the wait cursor as it found it.
class MainWindowTest : public ProcessStateTest {
protected:
    void SetUp() override {
        ProcessStateTest::SetUp();
        clearSettings();
        ASSERT_TRUE(m_window.Create());
    }

    void TearDown() override {
        // The viewer stays open beside the window until the window closes.
        app::g_entityViewDlg.DestroyWindow();
        m_window.DestroyWindow();
        EXPECT_EQ(m_desktop.waitCursorDepth, 0);
        EXPECT_EQ(m_desktop.waitCursorUnbalanced, 0);
        ProcessStateTest::TearDown();
    }

    QPushButton* button(int id) const {
        return qobject_cast<QPushButton*>(m_window.GetDlgItem(id));
    }
    // A click as the user makes it: a disabled button does nothing.
    void click(int id) const { button(id)->click(); }
    std::string field(int id) const {
        return qobject_cast<QLineEdit*>(m_window.GetDlgItem(id))->text().toStdString();
    }
    bool enabled(int id) const { return m_window.GetDlgItem(id)->isEnabled(); }
    QComboBox* combo() const { return m_window.m_comboClassnames.get(); }

    void browseBsp(const std::string& path) {
        m_desktop.answerFileDialog(path);
        click(IDC_BROWSE_BSP);
    }
    void browseEntities(const std::string& path) {
        m_desktop.answerFileDialog(path);
        click(IDC_BROWSE_ENTITIES);
    }

    // Drags files over target and drops them there as a file manager does; answers whether
    // the window took them.
    bool drop(QWidget& target, const std::vector<std::string>& files) {
        QMimeData data;
        QList<QUrl> urls;
        for (const std::string& file : files) {
            urls.push_back(QUrl::fromLocalFile(QString::fromStdString(file)));
        }
        data.setUrls(urls);
        // File managers offer the names as text too, which an editable field would take.
        data.setText(QString::fromStdString(files.front()));
        const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
        QDragEnterEvent enter(QPoint(4, 4), actions, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&target, &enter);
        if (!enter.isAccepted()) {
            return false;
        }
        EXPECT_EQ(enter.dropAction(), Qt::CopyAction) << "a move would let the source delete it";
        QDropEvent dropped(QPointF(4, 4), actions, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&target, &dropped);
        QApplication::processEvents();
        return dropped.isAccepted();
    }

    // The window's icon needs the application before the window object is made.
    struct QtReady {
        QtReady() {
            ensureQtApplication();
            clearSettings();
        }
    } m_qtReady;
    platform::ScriptedDesktop m_desktop;
    platform::DesktopScope m_scope{m_desktop};
    app::CBspEditorDlg m_window;
};

}  // namespace vantor::test
