#include "app/entity_tree_model.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>

#include "app/entity_view_dlg.h"
#include "platform/scripted_desktop.h"
#include "tests/app/sample_map.h"
#include "tests/platform/qt_application.h"
#include "tests/support/temp_dir.h"

namespace vantor::app {
namespace {

std::vector<std::string> childTexts(const QAbstractItemModel& model, const QModelIndex& parent) {
    std::vector<std::string> texts;
    for (int row = 0; row < model.rowCount(parent); ++row) {
        texts.push_back(model.index(row, 0, parent).data().toString().toStdString());
    }
    return texts;
}

int g_modelWarnings = 0;

void countWarnings(QtMsgType type, const QMessageLogContext&, const QString&) {
    if (type != QtDebugMsg && type != QtInfoMsg) {
        ++g_modelWarnings;
    }
}

TEST(EntityTreeModelTest, ShowsTheFilledTreeLevelByLevelAndPassesTheModelChecks) {
    test::ensureQtApplication();
    test::TempDir dir;
    test::writeFile(dir.file("entities.txt"), test::sampleEntityLump());
    EntityTreeModel model;
    g_modelWarnings = 0;
    const QtMessageHandler previous = qInstallMessageHandler(countWarnings);
    {
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::Warning);
        model.beginFill();
        entities::FillEntityTree(dir.file("entities.txt"), model.tree());
        model.endFill();
        EXPECT_EQ(
            childTexts(model, {}),
            (std::vector<std::string>{"classname = func_door", "classname = info_player_start",
                                      "classname = light", "classname = worldspawn"}));
        const QModelIndex light = model.index(2, 0, {});
        EXPECT_EQ(childTexts(model, light), (std::vector<std::string>{"1", "2"}));
        const QModelIndex second = model.index(1, 0, light);
        EXPECT_EQ(childTexts(model, second),
                  (std::vector<std::string>{"_color = 1 0.8 0.6", "origin = -32 256 96"}));
        EXPECT_EQ(model.parent(second), light);
        EXPECT_EQ(model.parent(light), QModelIndex());
        EXPECT_FALSE(model.hasChildren(model.index(0, 0, second)));
        EXPECT_EQ(second.data(Qt::ToolTipRole).toString(), QStringLiteral("2"));
        EXPECT_FALSE(model.index(4, 0, {}).isValid());
        EXPECT_FALSE(model.index(0, 1, {}).isValid());
        model.beginFill();
        entities::FillEntityTree(dir.file("missing.txt"), model.tree());
        model.endFill();
        EXPECT_EQ(model.rowCount({}), 0);
    }
    qInstallMessageHandler(previous);
    EXPECT_EQ(g_modelWarnings, 0);
}

TEST(EntityViewDlgTest, EachRunBuildsTheTreeAnewFromItsFile) {
    test::ensureQtApplication();
    platform::ScriptedDesktop desktop;
    const platform::DesktopScope scope(desktop);
    test::TempDir dir;
    test::writeFile(dir.file("a.txt"), "{\n\"classname\" \"light\"\n}\n");
    test::writeFile(dir.file("b.txt"), "{\n\"classname\" \"info_null\"\n}\n{\n\"x\" \"y\"\n}\n");
    CEntityViewDlg viewer;
    std::vector<std::vector<std::string>> seen;
    for (const char* name : {"a.txt", "b.txt"}) {
        viewer.m_strEntitiesPath = dir.file(name);
        desktop.answerModal([&](QDialog&) {
            seen.push_back(childTexts(*viewer.m_treeEntities.model(), {}));
            return platform::IDOK;
        });
        viewer.DoModal();
    }
    EXPECT_EQ(seen, (std::vector<std::vector<std::string>>{{"classname = light"},
                                                           {"", "classname = info_null"}}));
    EXPECT_EQ(desktop.waitCursorDepth, 0);
    EXPECT_EQ(desktop.waitCursorDeepest, 1);
}

}  // namespace
}  // namespace vantor::app
