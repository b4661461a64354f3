// The viewer's Problems list: what it shows, where a problem takes the user, how it follows edits
// and the definitions it keeps.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTreeView>
#include <QUndoStack>

#include "app/entity_editor_panel.h"
#include "app/entity_pairs_model.h"
#include "app/entity_view_dlg.h"
#include "app/problems_list.h"
#include "app/problems_model.h"
#include "platform/scripted_desktop.h"
#include "tests/platform/qt_application.h"
#include "tests/support/temp_dir.h"

namespace vantor::app {
namespace {

// A target that names nothing, a targetname nothing targets, an origin of two numbers.
const std::string kEntities =
    "{\r\n\"classname\" \"worldspawn\"\r\n}\r\n"
    "{\r\n\"classname\" \"trigger_once\"\r\n\"target\" \"nowhere\"\r\n}\r\n"
    "{\r\n\"classname\" \"light\"\r\n\"targetname\" \"lamp\"\r\n\"origin\" \"0 0\"\r\n}\r\n";

// Knows worldspawn and trigger_once, not light.
const std::string kDefinitions =
    "/*QUAKED worldspawn (0 0 0) ?\n*/\n"
    "/*QUAKED trigger_once (0.5 0.5 0.5) ?\n\"target\" \"what it fires\"\n*/\n";

// Opens a viewer of its own on a three-entity file, with a scripted desktop in place of real
// dialogs. Checks finish in the background, so a test calls settle after whatever starts one and
// before it reads the rows.
class ProblemsListTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Qt widgets need an application object. The fixture's members are constructed before
        // SetUp runs, so this comes after m_viewer exists but before Create opens its window.
        test::ensureQtApplication();
        // The choice of definitions outlives a window, so without this one test's choice could
        // reach the next.
        test::clearSettings();
        m_path = m_dir.file("entities.txt");
        test::writeFile(m_path, kEntities);
        open();
    }
    void TearDown() override { m_viewer.DestroyWindow(); }

    void open() {
        // Path and undo stack are handed over before Create opens the window on them. Since the
        // stack belongs to the fixture, a test can undo an edit without going through the window.
        m_viewer.m_strEntitiesPath = m_path;
        m_viewer.m_pUndoStack = &m_stack;
        ASSERT_TRUE(m_viewer.Create());
        ASSERT_NE(m_viewer.Problems(), nullptr);
        // The editor takes the file once the tree has been drawn.
        ASSERT_TRUE(QTest::qWaitFor([this] { return m_viewer.Editor()->editing(); }, 5000));
        settle();
    }
    // The check runs on a worker; its result arrives through the event loop.
    void settle() const {
        // Stops waiting at once when no check is running, so the check must have started before
        // settle is called. The events processed afterwards let queued updates reach the list.
        ASSERT_TRUE(QTest::qWaitFor([this] { return !list().checking(); }, 5000));
        QCoreApplication::processEvents();
    }
    ProblemsList& list() const { return *m_viewer.Problems(); }
    // Each row as "line: severity: text".
    std::vector<std::string> rows() const {
        std::vector<std::string> shown;
        const ProblemsModel* model = list().model();
        for (int row = 0; row < model->rowCount({}); ++row) {
            const auto cell = [&](int column) {
                return model->index(row, column).data().toString().toStdString();
            };
            shown.push_back(cell(ProblemsModel::kLineColumn) + ": " +
                            cell(ProblemsModel::kSeverityColumn) + ": " +
                            cell(ProblemsModel::kTextColumn));
        }
        return shown;
    }
    void activate(int row) const {
        // Emits the signal by hand, so the result does not depend on which click or key the
        // platform's style takes as activation.
        QTreeView* view = list().view();
        const QModelIndex index = list().model()->index(row, ProblemsModel::kTextColumn);
        view->setCurrentIndex(index);
        emit view->activated(index);
    }

    // The order matters, because members are destroyed from the last to the first: the viewer goes
    // before the undo stack it points to, and m_scope before the desktop it refers to.
    platform::ScriptedDesktop m_desktop;
    platform::DesktopScope m_scope{m_desktop};
    test::TempDir m_dir;
    std::string m_path;
    QUndoStack m_stack;
    CEntityViewDlg m_viewer;
};

// The sample text has 12 lines: worldspawn on 1 to 3, trigger_once on 4 to 7, light on 8 to 12.
// That puts the target on 6, the targetname on 10 and the origin on 11.
TEST_F(ProblemsListTest, ShowsEveryProblemOfTheTextInFileOrder) {
    EXPECT_EQ(rows(), (std::vector<std::string>{
                          "6: warning: entity 2 (trigger_once): target \"nowhere\" names no "
                          "entity's targetname",
                          "10: note: entity 3 (light): no link key names targetname "
                          "\"lamp\"",
                          "11: warning: entity 3 (light): origin \"0 0\" should be three numbers",
                      }));
    EXPECT_EQ(list().summary().toStdString(), "0 errors, 2 warnings, 1 note");
    EXPECT_EQ(list().model()->index(2, 0).data(Qt::ToolTipRole).toString().toStdString(),
              "bad-vector");
}

TEST_F(ProblemsListTest, ActivatingAProblemSelectsItsEntityAndLine) {
    QTreeView* tree = m_viewer.m_treeEntities.view();
    // Row 2 is the third problem, the origin with two numbers.
    activate(2);
    // The origin line of the light, in the tree and in the editor's table.
    EXPECT_EQ(tree->currentIndex().data().toString().toStdString(), "origin = 0 0");
    // Two steps up from the pair: first its entity, then the item of the class.
    EXPECT_EQ(tree->currentIndex().parent().parent().data().toString().toStdString(), "light");
    // The list's text counts entities from 1 and the editor from 0, so entity 3 is number 2 here.
    // In the table, classname is row 0, targetname row 1 and origin row 2.
    EXPECT_EQ(m_viewer.Editor()->shownEntity(), 2);
    EXPECT_EQ(m_viewer.Editor()->table()->currentIndex().row(), 2);

    ASSERT_TRUE(m_viewer.IsOpen());
    // Enter in the list, which the viewer's default button must not take.
    list().view()->setCurrentIndex(list().model()->index(0, 0));
    QTest::keyClick(list().view(), Qt::Key_Return);
    EXPECT_EQ(tree->currentIndex().data().toString().toStdString(), "target = nowhere");
    EXPECT_EQ(m_viewer.Editor()->shownEntity(), 1);
    // Had the key reached the default button, the viewer would have closed.
    EXPECT_TRUE(m_viewer.IsOpen());
}

TEST_F(ProblemsListTest, FollowsEditsAndTheirUndo) {
    m_viewer.Editor()->selectEntity(2);
    auto* pairs = static_cast<EntityPairsModel*>(m_viewer.Editor()->table()->model());
    // Row 2 of the light is its origin. With three numbers the value is well formed, so that
    // warning goes and the other two problems stay.
    ASSERT_TRUE(pairs->setData(pairs->index(2, EntityPairsModel::kValueColumn),
                               QStringLiteral("0 0 8"), Qt::EditRole));
    // Gives work queued by the edit its turn first, since settle would return at once if the check
    // had not begun.
    QCoreApplication::processEvents();
    settle();
    EXPECT_EQ(rows().size(), 2U);
    EXPECT_EQ(list().summary().toStdString(), "0 errors, 1 warning, 1 note");

    // Undone straight on the shared stack, so the list has to notice a change that did not come
    // through the table.
    m_stack.undo();
    settle();
    EXPECT_EQ(rows().size(), 3U);
    EXPECT_EQ(rows().back(),
              "11: warning: entity 3 (light): origin \"0 0\" should be three numbers");
}

TEST_F(ProblemsListTest, TheDefinitionsChosenOnceAreUsedAgainNextTime) {
    const std::string defs = m_dir.file("game.def");
    test::writeFile(defs, kDefinitions);
    // The answer must be queued before the click, which opens the file dialog.
    m_desktop.answerFileDialog(defs);
    list().findChild<QPushButton*>(QStringLiteral("chooseDefinitions"))->click();
    settle();
    EXPECT_EQ(list().definitionsPath(), defs);
    const std::string unknown = "9: warning: entity 3: the definitions know no class \"light\"";
    EXPECT_EQ(rows().at(1), unknown);

    // No file dialog is answered this time, so the path must have been kept from the first window.
    m_viewer.DestroyWindow();
    open();
    EXPECT_EQ(list().definitionsPath(), defs);
    EXPECT_EQ(rows().at(1), unknown);

    // A file that cannot be read: the label says so and the check goes on without definitions.
    list().useDefinitions(m_dir.file("gone.def"));
    settle();
    EXPECT_EQ(list().findChild<QLabel*>(QStringLiteral("problemsDefinitions"))->text(),
              QStringLiteral("gone.def (not read)"));
    // Back to the three problems found without definitions: the warning about the unknown class
    // has gone with the file.
    EXPECT_EQ(rows().size(), 3U);
}

TEST_F(ProblemsListTest, AFileTheEditorCannotTakeIsCheckedAsItIsOnDisk) {
    m_viewer.DestroyWindow();
    test::writeFile(m_path,
                    kEntities + "\"stray\" \"pair\"\r\n{\r\n\"classname\" \"light\"\r\n}\r\n");
    m_viewer.m_strEntitiesPath = m_path;
    // open() cannot serve here, because it insists that the editor takes the file.
    ASSERT_TRUE(m_viewer.Create());
    settle();
    // The editor would take a file a little after the window opens. Without this pause the next
    // check could pass merely by coming too early.
    QTest::qWait(50);
    ASSERT_FALSE(m_viewer.Editor()->editing());
    const std::vector<std::string> shown = rows();
    ASSERT_FALSE(shown.empty());
    // Looks for the line and the severity alone; the wording and the number of other rows are left
    // open.
    EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [](const std::string& row) {
        return row.starts_with("13: error: ");
    })) << testing::PrintToString(shown);
}

}  // namespace
}  // namespace vantor::app
