/*
 * Checks the entity tree model by itself, then through the viewer dialog that shows it. Small
 * entity files go in, and the tests read back classnames at the top level, numbered entities below
 * them and "key = value" lines below those. The first test fills the model directly under Qt's
 * model tester, whose warnings reach a file-wide counter through a message handler. The second
 * runs the dialog modally twice, and the fixture's tests open it without a modal loop, send keys
 * or text to its filter field and compare the rows left.
 */
#include "app/entity_tree_model.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QDialog>
#include <QLayout>
#include <QLineEdit>
#include <QTest>
#include <QTreeView>

#include "app/entity_view_dlg.h"
#include "entities/entity_tree_fill.h"
#include "platform/dialog_units.h"
#include "platform/scripted_desktop.h"
#include "res/dialog_templates.h"
#include "res/resource.h"
#include "tests/app/sample_map.h"
#include "tests/platform/qt_application.h"
#include "tests/support/temp_dir.h"

namespace vantor::app {
namespace {

// Reads column 0 of a single level, without descending. An invalid parent stands for the top
// level, so {} gives the classnames.
std::vector<std::string> childTexts(const QAbstractItemModel& model, const QModelIndex& parent) {
    std::vector<std::string> texts;
    for (int row = 0; row < model.rowCount(parent); ++row) {
        texts.push_back(model.index(row, 0, parent).data().toString().toStdString());
    }
    return texts;
}

// File-wide because a Qt message handler is a plain function pointer and can't capture a counter.
// The test that uses it sets it to zero first.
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
    // Installed before the tester exists, since the tester starts checking in its constructor. The
    // handler is process-wide, so it has to be put back at the end. Inside the block the checks
    // are EXPECT and not ASSERT: a fatal one would return early and leave this handler in place.
    const QtMessageHandler previous = qInstallMessageHandler(countWarnings);
    {
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::Warning);
        // The filler writes to the tree and not through the model, so each fill stands between
        // beginFill and endFill.
        model.beginFill();
        entities::FillEntityTree(dir.file("entities.txt"), model.tree());
        model.endFill();
        EXPECT_EQ(childTexts(model, {}), (std::vector<std::string>{"func_door", "info_player_start",
                                                                   "light", "worldspawn"}));
        // Classnames come sorted, so "light" is row 2. Entity labels count from 1 and rows from 0,
        // which puts entity "2" at row 1 below.
        const QModelIndex light = model.index(2, 0, {});
        EXPECT_EQ(childTexts(model, light), (std::vector<std::string>{"1", "2"}));
        const QModelIndex second = model.index(1, 0, light);
        EXPECT_EQ(childTexts(model, second),
                  (std::vector<std::string>{"_color = 1 0.8 0.6", "origin = -32 256 96"}));
        EXPECT_EQ(model.parent(second), light);
        EXPECT_EQ(model.parent(light), QModelIndex());
        EXPECT_FALSE(model.hasChildren(model.index(0, 0, second)));
        EXPECT_EQ(second.data(Qt::ToolTipRole).toString(), QStringLiteral("2"));
        // Four classnames take rows 0 to 3 and the columns are 0 and 1, so row 4 and column 2 are
        // the first ones out of range.
        EXPECT_FALSE(model.index(4, 0, {}).isValid());
        EXPECT_FALSE(model.index(0, 2, {}).isValid());
        // Beside a classname its count, beside an entity its targetname or else its origin.
        EXPECT_EQ(model.index(2, 1, {}).data().toString(), QStringLiteral("2"));
        EXPECT_EQ(model.index(1, 1, light).data().toString(),
                  QStringLiteral("origin = -32 256 96"));
        const QModelIndex door = model.index(0, 0, model.index(0, 0, {}));
        EXPECT_EQ(door.siblingAtColumn(1).data().toString(), QStringLiteral("targetname = gate"));
        EXPECT_FALSE(model.index(0, 1, door).data().isValid());
        // Children hang from column 0 only. The count cell beside "light" has no rows, though
        // "light" itself has two.
        EXPECT_EQ(model.rowCount(model.index(2, 1, {})), 0);
        // The checks again while a filter narrows the tree and lets it go.
        for (const char* filter : {"0 ", "gate", "LIGHT", "nothing holds this", ""}) {
            SCOPED_TRACE(filter);
            // No expectation follows here: the tester checks the model as its rows change, and a
            // complaint shows up in g_modelWarnings.
            model.setFilter(filter);
        }
        // A refill from a file that doesn't exist must leave no rows, not the earlier entities.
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
    // The second block has no classname. Its entity goes under a classname row with empty text,
    // which sorts ahead of "info_null".
    test::writeFile(dir.file("b.txt"), "{\n\"classname\" \"info_null\"\n}\n{\n\"x\" \"y\"\n}\n");
    CEntityViewDlg viewer;
    std::vector<std::vector<std::string>> seen;
    for (const char* name : {"a.txt", "b.txt"}) {
        viewer.m_strEntitiesPath = dir.file(name);
        // Set before DoModal, which returns only once the dialog has ended. The callback reads the
        // tree while the viewer is open, and its return value closes it.
        desktop.answerModal([&](QDialog&) {
            seen.push_back(childTexts(*viewer.m_treeEntities.model(), {}));
            return platform::IDOK;
        });
        viewer.DoModal();
    }
    EXPECT_EQ(seen, (std::vector<std::vector<std::string>>{{"light"}, {"", "info_null"}}));
    // The wait cursor was shown and given back, and the two runs never nested it.
    EXPECT_EQ(desktop.waitCursorDepth, 0);
    EXPECT_EQ(desktop.waitCursorDeepest, 1);
}

// The viewer open without a modal loop over a small file of doors, lights and a worldspawn.
class EntityViewerFilterTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::ensureQtApplication();
        test::writeFile(m_dir.file("entities.txt"),
                        "{\n\"classname\" \"worldspawn\"\n\"message\" \"The Gate Keep\"\n}\n"
                        "{\n\"classname\" \"func_door\"\n\"targetname\" \"gate\"\n"
                        "\"origin\" \"0 0 0\"\n}\n"
                        "{\n\"classname\" \"func_door\"\n\"targetname\" \"portcullis\"\n}\n"
                        "{\n\"classname\" \"func_door\"\n\"origin\" \"64 128 0\"\n}\n"
                        "{\n\"classname\" \"light\"\n\"origin\" \"8 8 8\"\n}\n"
                        "{\n\"classname\" \"light\"\n\"_color\" \"1 1 1\"\n}\n");
        // The path comes before Create, because the tree is already filled from it when Create
        // returns.
        m_viewer.m_strEntitiesPath = m_dir.file("entities.txt");
        ASSERT_TRUE(m_viewer.Create());
        // Qt reports a focus widget only within the active window, and the Ctrl+F test asks for
        // it.
        QApplication::setActiveWindow(m_viewer.GetSafeHwnd());
        // Controls carry the object name "control" followed by their resource id.
        m_filter = m_viewer.GetSafeHwnd()->findChild<QLineEdit*>(
            QStringLiteral("control%1").arg(IDC_ENTITY_FILTER));
        ASSERT_NE(m_filter, nullptr);
        m_tree = m_viewer.m_treeEntities.view();
    }
    void TearDown() override { m_viewer.DestroyWindow(); }

    // Each shown row of a level as "text | beside", with the shown entity rows under the
    // classname row when it is open.
    std::vector<std::string> shownRows() const {
        std::vector<std::string> rows;
        const QAbstractItemModel& model = *m_tree->model();
        for (int c = 0; c < model.rowCount({}); ++c) {
            const QModelIndex classname = model.index(c, 0, {});
            rows.push_back(row(classname));
            if (!m_tree->isExpanded(classname)) {
                continue;
            }
            for (int e = 0; e < model.rowCount(classname); ++e) {
                rows.push_back("  " + row(model.index(e, 0, classname)));
            }
        }
        return rows;
    }
    static std::string row(const QModelIndex& index) {
        return index.data().toString().toStdString() + " | " +
               index.siblingAtColumn(1).data().toString().toStdString();
    }

    platform::ScriptedDesktop m_desktop;
    // Takes a reference to m_desktop, so it's declared after it. Destruction runs backwards: the
    // viewer goes before the directory, the scope and the desktop.
    platform::DesktopScope m_scope{m_desktop};
    test::TempDir m_dir;
    CEntityViewDlg m_viewer;
    // This and m_tree are borrowed from the viewer, not owned. A test that calls Create again has
    // to look the field up anew.
    QLineEdit* m_filter = nullptr;
    QTreeView* m_tree = nullptr;
};

TEST_F(EntityViewerFilterTest, TypingNarrowsToTheEntitiesWithTheTextAndCountsThem) {
    using Rows = std::vector<std::string>;
    // Without a filter the classnames are closed and show a plain count. With one they are open
    // and show "shown of total".
    EXPECT_EQ(shownRows(), (Rows{"func_door | 3", "light | 2", "worldspawn | 1"}));

    m_filter->setFocus();
    // Case doesn't matter: "GATE" finds the targetname "gate" and the message "The Gate Keep". The
    // worldspawn has neither targetname nor origin, so nothing stands beside its entity.
    QTest::keyClicks(m_filter, "GATE");
    EXPECT_EQ(shownRows(), (Rows{"func_door | 1 of 3", "  1 | targetname = gate",
                                 "worldspawn | 1 of 1", "  1 | "}));
    EXPECT_EQ(m_tree->model()->index(0, 0, {}).data(Qt::ToolTipRole).toString(),
              QStringLiteral("func_door (1 of 3)"));
    // An entity that is shown keeps all its lines.
    const QModelIndex gate = m_tree->model()->index(0, 0, m_tree->model()->index(0, 0, {}));
    // The block has three keys, but the classname is already the row above, which leaves
    // targetname and origin.
    EXPECT_EQ(m_tree->model()->rowCount(gate), 2);

    // A classname's own line lets all its entities through; so does any value.
    m_filter->setText("light");
    EXPECT_EQ(shownRows(), (Rows{"light | 2 of 2", "  1 | origin = 8 8 8", "  2 | "}));
    // Found in the origin "0 0 0" but not in "64 128 0" or "8 8 8". The row still shows the
    // targetname beside the entity, not the line that matched.
    m_filter->setText(" 0 0");
    EXPECT_EQ(shownRows(), (Rows{"func_door | 1 of 3", "  1 | targetname = gate"}));
    m_filter->setText("no entity holds this");
    EXPECT_EQ(shownRows(), Rows{});
}

TEST_F(EntityViewerFilterTest, CtrlFPutsTheFocusIntoTheField) {
    // Focus starts in the tree, so the field can't pass by having it already.
    m_tree->setFocus();
    QTest::keyClick(m_viewer.GetSafeHwnd(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(QApplication::focusWidget(), m_filter);
}

TEST_F(EntityViewerFilterTest, EscapeClearsTheFieldAndEnterOrASecondEscapeClosesTheViewer) {
    QTest::keyClicks(m_filter, "portcullis");
    ASSERT_EQ(m_tree->model()->rowCount({}), 1);
    QTest::keyClick(m_filter, Qt::Key_Escape);
    EXPECT_EQ(m_filter->text(), QString());
    EXPECT_EQ(m_tree->model()->rowCount({}), 3);
    EXPECT_EQ(m_viewer.ModalResult(), 0) << "the first Escape only cleared the field";
    // The field is empty now, so this Escape reaches the dialog and cancels it.
    QTest::keyClick(m_filter, Qt::Key_Escape);
    EXPECT_EQ(m_viewer.ModalResult(), platform::IDCANCEL);

    // Enter is the Exit button's, in the field as anywhere in the viewer.
    ASSERT_TRUE(m_viewer.Create());
    auto* filter = m_viewer.GetSafeHwnd()->findChild<QLineEdit*>(
        QStringLiteral("control%1").arg(IDC_ENTITY_FILTER));
    QTest::keyClicks(filter, "gate");
    QTest::keyClick(filter, Qt::Key_Return);
    EXPECT_EQ(m_viewer.ModalResult(), platform::IDOK);
}

TEST_F(EntityViewerFilterTest, TheFilterRowGoesAboveTheTemplatesRowsWhichStretchWithTheWindow) {
    QWidget* window = m_viewer.GetSafeHwnd();
    QWidget* path = m_viewer.GetDlgItem(IDC_ENTITY_BSP_PATH);
    QWidget* tree = m_viewer.GetDlgItem(IDC_ENTITY_TREE);
    QWidget* exit = m_viewer.GetDlgItem(platform::IDOK);
    for (const QSize size : {window->size(), window->size() + QSize(300, 200)}) {
        SCOPED_TRACE(size.width());
        window->resize(size);
        // Applies the new geometry at once, without waiting for the event loop to deliver a layout
        // request.
        window->layout()->activate();
        // The tree stands in a splitter: its place is taken in the window's coordinates.
        const QRect treeRect(tree->mapTo(window, QPoint(0, 0)), tree->size());
        // QRect::bottom() is y + height - 1, so widgets that touch still pass: a field at y 10
        // with height 20 ends at 29, and the next may start at 30.
        EXPECT_LE(m_filter->geometry().bottom(), path->y());
        EXPECT_LE(path->geometry().bottom(), treeRect.y());
        EXPECT_LE(treeRect.right(), exit->x());
        EXPECT_GE(exit->geometry().bottom(), treeRect.bottom() - exit->height());
        // The tree takes what the window gains; Exit keeps its size.
        EXPECT_GT(tree->width(), window->width() - 2 * exit->width() - 40);
        EXPECT_GE(exit->width(), exit->sizeHint().width());
    }
}

}  // namespace
}  // namespace vantor::app
