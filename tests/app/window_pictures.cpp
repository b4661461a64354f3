// Draws the main window after a map has been probed, the About box and the entity viewer to PNG
// files, so that the windows can be looked at without a display: window_pictures [FOLDER].

#include <cstdio>
#include <cstdlib>
#include <string>

#include <QApplication>
#include <QDialog>
#include <QPixmap>
#include <QTreeView>

#include "app/about_dlg.h"
#include "app/bsp_editor_dlg.h"
#include "app/entity_view_dlg.h"
#include "platform/scripted_desktop.h"
#include "res/resource.h"
#include "tests/app/sample_map.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace vantor;

bool save(QWidget& window, const std::string& folder, const char* name) {
    QApplication::processEvents();
    const std::string path = folder + "/" + name;
    if (!window.grab().save(QString::fromStdString(path))) {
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
    const std::string folder = argc > 1 ? argv[1] : ".";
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
    return ok ? 0 : 1;
}
