// Draws the main window after a map has been probed, the About box, the entity viewer, the
// viewer narrowed by its filter and the editor beside its tree to PNG files, so that the windows
// can be looked at without a display: window_pictures [FOLDER [SUFFIX]]. It fails when a window is
// larger than its screen.

#include <cstdio>
#include <cstdlib>
#include <string>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QEventLoop>
#include <QHeaderView>
#include <QImage>
#include <QLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QSettings>
#include <QTableView>
#include <QTemporaryDir>
#include <QTreeView>

#include "app/about_dlg.h"
#include "app/bsp_editor_dlg.h"
#include "app/entity_editor_panel.h"
#include "app/entity_view_dlg.h"
#include "app/problems_list.h"
#include "app/problems_model.h"
#include "platform/scripted_desktop.h"
#include "res/resource.h"
#include "tests/app/sample_map.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace vantor;

// A keep with doors, lights and a relay: enough entities that finding one needs the filter.
std::string keepEntities() {
    std::string text = "{\n\"classname\" \"worldspawn\"\n\"message\" \"The Gate Keep\"\n}\n";
    const char* const doors[][3] = {{"portcullis", "0 512 64", "120"},
                                    {"gate", "256 -128 32", "80"},
                                    {"vault", "-640 96 0", "40"},
                                    {"", "128 128 0", "100"}};
    for (const auto& door : doors) {
        text += "{\n\"classname\" \"func_door\"\n";
        if (*door[0] != '\0') {
            text += std::string("\"targetname\" \"") + door[0] + "\"\n";
        }
        text += std::string("\"origin\" \"") + door[1] + "\"\n\"speed\" \"" + door[2] + "\"\n}\n";
    }
    for (int i = 0; i < 12; ++i) {
        text += "{\n\"classname\" \"light\"\n\"origin\" \"" + std::to_string(64 * i) +
                " 0 96\"\n\"light\" \"300\"\n}\n";
    }
    text +=
        "{\n\"classname\" \"trigger_relay\"\n\"target\" \"gate\"\n"
        "\"targetname\" \"gate_relay\"\n}\n";
    return text;
}

// A name's suffix for this run: "-scale2" and the like when the screen is scaled.
std::string g_suffix;

// The window never opens larger than its screen's available area.
bool fitsTheScreen(const QWidget& window, const char* name) {
    const QRect area = window.screen()->availableGeometry();
    // Nor do its controls need more room than the screen has: they would be squeezed.
    const QSize least = window.layout() != nullptr ? window.layout()->minimumSize() : QSize();
    if (window.width() <= area.width() && window.height() <= area.height() &&
        least.width() <= area.width() && least.height() <= area.height()) {
        return true;
    }
    std::fprintf(stderr, "window_pictures: %s is %dx%d (at least %dx%d) on a screen of %dx%d\n",
                 name, window.width(), window.height(), least.width(), least.height(), area.width(),
                 area.height());
    return false;
}

// The editor's table shows enough pairs to work in without scrolling at every step.
bool showsRows(const QTableView& table, int rows, const char* name) {
    QApplication::processEvents();
    const int rowHeight = table.verticalHeader()->defaultSectionSize();
    const int shown = rowHeight > 0 ? table.viewport()->height() / rowHeight : 0;
    if (shown >= rows) {
        return true;
    }
    std::fprintf(stderr, "window_pictures: %s shows %d rows of pairs, not %d\n", name, shown, rows);
    return false;
}

// The editor ready and the Problems list checked and laid out, as the window stands a moment
// after it opens; a picture taken sooner catches the summary drawn at its former width.
void waitUntilSettled(app::CEntityViewDlg& viewer) {
    for (int wait = 0; wait < 100; ++wait) {
        const app::EntityEditorPanel* editor = viewer.Editor();
        const app::ProblemsList* problems = viewer.Problems();
        if ((editor == nullptr || editor->editing()) &&
            (problems == nullptr || (problems->checksShown() > 0 && !problems->checking()))) {
            break;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    QCoreApplication::processEvents();
}

bool save(QWidget& window, const std::string& folder, const char* name) {
    QApplication::processEvents();
    if (!fitsTheScreen(window, name)) {
        return false;
    }
    std::string file = name;
    file.insert(file.rfind('.'), g_suffix);
    const std::string path = folder + "/" + file;
    if (!window.grab().save(QString::fromStdString(path))) {
        std::fprintf(stderr, "window_pictures: cannot write %s\n", path.c_str());
        return false;
    }
    std::printf("%s\n", path.c_str());
    return true;
}

// The window with its classname list dropped down on the second row, as the screen shows them.
bool saveDropped(app::CBspEditorDlg& window, const std::string& folder, const char* name) {
    QComboBox* combo = window.m_comboClassnames.get();
    combo->showPopup();
    combo->view()->setCurrentIndex(combo->model()->index(1, 0));
    for (int i = 0; i < 5; ++i) {
        QApplication::processEvents();
    }
    QWidget* popup = combo->view()->window();
    const QRect screen = popup->screen()->availableGeometry();
    QWidget* main = window.GetSafeHwnd();
    const QRect area = main->geometry().united(popup->geometry()).intersected(screen);
    QImage picture(area.size(), QImage::Format_ARGB32);
    picture.fill(Qt::darkGray);
    {
        QPainter painter(&picture);
        painter.drawPixmap(main->geometry().topLeft() - area.topLeft(), main->grab());
        painter.drawPixmap(popup->geometry().topLeft() - area.topLeft(), popup->grab());
    }
    combo->hidePopup();
    if (popup->frameGeometry().width() > screen.width()) {
        std::fprintf(stderr, "window_pictures: the classname list is %d wide on a screen of %d\n",
                     popup->frameGeometry().width(), screen.width());
        return false;
    }
    std::string file = name;
    file.insert(file.rfind('.'), g_suffix);
    const std::string path = folder + "/" + file;
    if (!picture.save(QString::fromStdString(path))) {
        std::fprintf(stderr, "window_pictures: cannot write %s\n", path.c_str());
        return false;
    }
    std::printf("%s\n", path.c_str());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    int qtArgc = 1;
    QApplication application(qtArgc, argv);
    // The windows remember their places: never in the user's settings.
    const QTemporaryDir settings;
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
    const std::string folder = argc > 1 ? argv[1] : ".";
    g_suffix = argc > 2 ? argv[2] : "";
    platform::ScriptedDesktop desktop;
    const platform::DesktopScope scope(desktop);
    test::TempDir maps;
    const std::string map = maps.file("foundry.bsp");
    test::writeSampleMap(map);

    bool ok = true;
    app::CBspEditorDlg mainWindow;
    mainWindow.Create();
    desktop.answerFileDialog(map);
    mainWindow.OnBrowseBsp();
    ok = save(*mainWindow.GetSafeHwnd(), folder, "main-window.png") && ok;

    // The classname list with a name longer than the screen is wide, dropped down on its row.
    const std::string longName = "trigger_" + std::string(292, 'w');
    test::writeFile(maps.file("long.txt"), "{\n\"classname\" \"light\"\n}\n{\n\"classname\" \"" +
                                               longName + "\"\n}\n{\n\"classname\" \"light\"\n}\n");
    mainWindow.ChooseEntitiesFile(maps.file("long.txt"));
    ok = saveDropped(mainWindow, folder, "classname-list.png") && ok;

    app::CAboutDlg about(&mainWindow);
    about.Create();
    ok = save(*about.GetSafeHwnd(), folder, "about-box.png") && ok;

    test::writeFile(maps.file("entities.txt"), test::sampleEntityLump());
    app::CEntityViewDlg viewer(&mainWindow);
    viewer.m_strBspPath = map;
    viewer.m_strEntitiesPath = maps.file("entities.txt");
    viewer.Create();
    if (QTreeView* tree = viewer.m_treeEntities.view()) {
        tree->expandAll();
        tree->setCurrentIndex(tree->model()->index(1, 0, {}));
    }
    ok = save(*viewer.GetSafeHwnd(), folder, "entity-viewer.png") && ok;
    viewer.DestroyWindow();

    test::writeFile(maps.file("entities.txt"), keepEntities());
    viewer.Create();
    auto* filter = viewer.GetSafeHwnd()->findChild<QLineEdit*>(
        QStringLiteral("control%1").arg(IDC_ENTITY_FILTER));
    if (QTreeView* tree = viewer.m_treeEntities.view(); tree != nullptr && filter != nullptr) {
        filter->setText(QStringLiteral("gate"));
        const QModelIndex doors = tree->model()->index(0, 0, {});
        const QModelIndex gate = tree->model()->index(0, 0, doors);
        tree->expand(gate);
        tree->setCurrentIndex(gate);
    }
    waitUntilSettled(viewer);
    ok = save(*viewer.GetSafeHwnd(), folder, "entity-viewer-filtered.png") && ok;
    viewer.DestroyWindow();

    // The editor beside the tree: the relay chosen, its target shown as a link to the gate.
    viewer.Create();
    // The editor reads the file once the tree has been drawn.
    waitUntilSettled(viewer);
    if (app::EntityEditorPanel* editor = viewer.Editor(); editor != nullptr && editor->editing()) {
        const std::int64_t relay = 17;
        editor->selectEntity(relay);
        if (QTreeView* tree = viewer.m_treeEntities.view()) {
            tree->expand(tree->currentIndex());
            tree->expand(tree->model()->index(0, 0, {}));
        }
        editor->table()->setCurrentIndex(editor->table()->model()->index(1, 1));
    }
    ok = save(*viewer.GetSafeHwnd(), folder, "entity-editor.png") && ok;
    if (viewer.Editor() != nullptr) {
        ok = showsRows(*viewer.Editor()->table(), 8, "entity-editor.png") && ok;
    }

    // The Problems list under the editor, its first problem chosen.
    if (app::ProblemsList* problems = viewer.Problems()) {
        if (problems->model()->rowCount({}) > 0) {
            const QModelIndex first = problems->model()->index(0, 0);
            problems->view()->setCurrentIndex(first);
            emit problems->view()->activated(first);
        }
    }
    ok = save(*viewer.GetSafeHwnd(), folder, "entity-problems.png") && ok;
    return ok ? 0 : 1;
}
