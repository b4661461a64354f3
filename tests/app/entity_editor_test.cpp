// The viewer as an editor: edits, steps, saves, links and searches, on real widgets.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QTableView>
#include <QTest>
#include <QTreeView>
#include <QUndoStack>

#include "app/entity_editor_panel.h"
#include "app/entity_pairs_model.h"
#include "app/entity_tree_model.h"
#include "app/entity_view_dlg.h"
#include "platform/scripted_desktop.h"
#include "res/resource.h"
#include "tests/app/main_window_fixture.h"
#include "tests/app/sample_map.h"
#include "tests/platform/qt_application.h"
#include "tests/support/temp_dir.h"

namespace vantor::app {
namespace {

// As exported: CR LF, odd spacing an edit must not disturb elsewhere, the zero byte at the end.
const std::string kEntities =
    std::string(
        "{\r\n\"classname\" \"worldspawn\"\r\n\"message\" \"Keep\"\r\n}\r\n"
        "{\r\n\"classname\" \"func_door\"\r\n\"targetname\" \"gate\"\r\n}\r\n"
        "{\r\n\"classname\" \"trigger_once\"\r\n\"target\" \"gate\"\t\r\n}\r\n"
        "{\r\n\"classname\" \"light\"\r\n\"origin\" \"0 0 8\"\r\n"
        "\"target\" \"nowhere\"\r\n}\r\n") +
    std::string(1, '\0');

// Opens a viewer of its own on kEntities, without the main window. Tests name entities by their
// position in the file from 0: worldspawn is 0, func_door 1, trigger_once 2 and light 3.
class EntityEditorTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::ensureQtApplication();
        m_path = m_dir.file("entities.txt");
        test::writeFile(m_path, kEntities);
        // The path and the undo stack are handed over before Create(), since the viewer starts to
        // fill itself there.
        m_viewer.m_strEntitiesPath = m_path;
        m_viewer.m_pUndoStack = &m_stack;
        ASSERT_TRUE(m_viewer.Create());
        m_editor = m_viewer.Editor();
        ASSERT_NE(m_editor, nullptr);
        // The editor reads the file once the tree has been drawn.
        EXPECT_FALSE(m_editor->editing());
        // Waits at most 200 times 10 ms, two seconds. qWait runs the event loop, without which the
        // editor would never get from reading to editing.
        for (int wait = 0; wait < 200 && !m_editor->editing(); ++wait) {
            QTest::qWait(10);
        }
        ASSERT_TRUE(m_editor->editing()) << m_editor->status().toStdString();
        m_tree = m_viewer.m_treeEntities.view();
    }
    // GoogleTest runs this even when an assertion in SetUp() failed, so the window goes away in
    // that case too.
    void TearDown() override { m_viewer.DestroyWindow(); }

    // The cast is unchecked, so the table must show an EntityPairsModel directly, with no proxy
    // model between.
    EntityPairsModel* pairs() const {
        return static_cast<EntityPairsModel*>(m_editor->table()->model());
    }
    // Types into a cell as the table hands it over; the step runs once the cell has closed.
    bool edit(int row, int column, const QString& text) {
        // The result says whether the model took the text. Events are run before it is returned,
        // so a caller can look at the stack, the tree and the status line straight away.
        const bool taken = pairs()->setData(pairs()->index(row, column), text, Qt::EditRole);
        QCoreApplication::processEvents();
        return taken;
    }
    std::string status() const { return m_editor->status().toStdString(); }
    // The tree's classname items with their counts.
    std::vector<std::string> classnames() const {
        std::vector<std::string> rows;
        const QAbstractItemModel* model = m_tree->model();
        // Top-level rows only, in the tree's own order. A row reads "light | 1" without a filter
        // and "light | 1 of 1" under one.
        for (int row = 0; row < model->rowCount({}); ++row) {
            rows.push_back(model->index(row, 0, {}).data().toString().toStdString() + " | " +
                           model->index(row, 1, {}).data().toString().toStdString());
        }
        return rows;
    }
    // The entity the tree has chosen, as its classname item's text and its number.
    std::string chosen() const {
        // Expects the current item to be an entity, whose parent is its classname item. The number
        // counts within the classname: the only light is "light 1" although it is the fourth
        // entity of the file.
        const QModelIndex current = m_tree->currentIndex();
        return current.parent().data().toString().toStdString() + " " +
               current.data().toString().toStdString();
    }

    // Members are destroyed in reverse order, and the order here relies on that: the viewer goes
    // before the undo stack it points to, and the scope before the desktop it refers to.
    platform::ScriptedDesktop m_desktop;
    platform::DesktopScope m_scope{m_desktop};
    test::TempDir m_dir;
    std::string m_path;
    QUndoStack m_stack;
    CEntityViewDlg m_viewer;
    EntityEditorPanel* m_editor = nullptr;
    QTreeView* m_tree = nullptr;
};

TEST_F(EntityEditorTest, AnEditSavedChangesOnlyItsEntitysBytesAndItsUndoSavesTheOldOnes) {
    m_editor->selectEntity(3);
    EXPECT_EQ(chosen(), "light 1");
    ASSERT_EQ(pairs()->rowCount({}), 3);
    // Row 0 is the classname and row 1 the origin.
    ASSERT_TRUE(edit(1, EntityPairsModel::kValueColumn, QStringLiteral("64 128 0")));
    EXPECT_EQ(m_stack.undoText().toStdString(), "Change origin of light 1");
    EXPECT_TRUE(m_editor->unsaved());
    // The tree shows the edit at once, the entity still chosen.
    EXPECT_EQ(chosen(), "light 1");
    // The origin is the table's row 1 but the tree's first line under the entity, because the
    // classname is already the item above it.
    EXPECT_EQ(m_tree->model()->index(0, 0, m_tree->currentIndex()).data().toString(),
              QStringLiteral("origin = 64 128 0"));

    ASSERT_TRUE(m_editor->save()) << status();
    EXPECT_FALSE(m_editor->unsaved());
    // Built by replacing five bytes with eight. Comparing the whole file proves that the tab after
    // "gate", the CR LF ends and the closing zero byte came through the save.
    std::string expected = kEntities;
    expected.replace(expected.find("0 0 8"), 5, "64 128 0");
    EXPECT_EQ(test::readFile(m_path), expected);

    m_stack.undo();
    EXPECT_EQ(status(), "Undid Change origin of light 1.");
    // Unsaved means different from the file and not just edited: after the save the file holds the
    // new origin, so going back to the old one is a change to be saved.
    EXPECT_TRUE(m_editor->unsaved()) << "the file holds the edit";
    ASSERT_TRUE(m_editor->save());
    EXPECT_EQ(test::readFile(m_path), kEntities);
    m_stack.redo();
    EXPECT_EQ(pairs()->pairs()[1].value, "64 128 0");
    // The two saves left no temporary or backup file in the folder.
    EXPECT_EQ(test::listFolder(m_dir.path()), std::vector<std::string>{"entities.txt"});
}

TEST_F(EntityEditorTest, KeysAndValuesTheGrammarCannotHoldAreRefusedWithTheReason) {
    m_editor->selectEntity(0);
    // All are tried on row 1 of worldspawn, its message. QString(QChar(0)) is one zero character
    // long and so is not the empty text, which is refused only as a key here.
    const struct {
        int column;
        QString text;
        std::string reason;
    } cases[] = {
        {EntityPairsModel::kValueColumn, QStringLiteral("say \"hi\""), "double quote"},
        {EntityPairsModel::kValueColumn, QStringLiteral("two\nlines"), "line feed"},
        {EntityPairsModel::kValueColumn, QStringLiteral("two\rlines"), "carriage return"},
        {EntityPairsModel::kValueColumn, QString(QChar(0)), "zero byte"},
        {EntityPairsModel::kKeyColumn, QString(), "cannot be empty"},
        {EntityPairsModel::kKeyColumn, QStringLiteral("a\"b"), "double quote"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        m_editor->setStatus({});
        EXPECT_FALSE(edit(1, c.column, c.text));
        EXPECT_NE(status().find(c.reason), std::string::npos) << status();
    }
    // A refusal leaves no step on the stack and no change to save.
    EXPECT_EQ(m_stack.count(), 0);
    EXPECT_FALSE(m_editor->unsaved());

    // As it is typed: the quote never reaches the cell, and the status line says why.
    m_editor->setStatus({});
    const QModelIndex value = pairs()->index(1, EntityPairsModel::kValueColumn);
    m_editor->table()->setCurrentIndex(value);
    m_editor->table()->edit(value);
    // The table creates this line edit when edit() opens the cell, so it can be looked up only
    // now.
    auto* field = m_editor->table()->findChild<QLineEdit*>();
    ASSERT_NE(field, nullptr);
    field->selectAll();
    // Typed key by key: the quote in the middle is dropped and the letters around it stay.
    // setData() above tests the other way in, a whole text handed to the model.
    QTest::keyClicks(field, "a\"b");
    EXPECT_EQ(field->text(), QStringLiteral("ab"));
    EXPECT_NE(status().find("double quote"), std::string::npos);
}

TEST_F(EntityEditorTest, EntitiesAddedDuplicatedAndDeletedAreStepsTheTreeFollows) {
    using Rows = std::vector<std::string>;
    auto* classname = m_viewer.GetSafeHwnd()->findChild<QLineEdit*>(QStringLiteral("newClassname"));
    ASSERT_NE(classname, nullptr);
    classname->setText(QStringLiteral("light"));
    m_viewer.GetSafeHwnd()->findChild<QAction*>(QStringLiteral("addEntity"))->trigger();
    EXPECT_EQ(m_stack.undoText().toStdString(), "Add entity light");
    // The new light stands after the one in the file, so it is the second of its classname and
    // entity 4.
    EXPECT_EQ(chosen(), "light 2");

    m_editor->selectEntity(1);
    m_editor->duplicateEntities();
    EXPECT_EQ(m_stack.undoText().toStdString(), "Duplicate func_door 1");
    // The copy goes to the end of the list as entity 5, which is why 3 and 4 below are still the
    // two lights.
    EXPECT_EQ(chosen(), "func_door 2");

    m_tree->selectionModel()->clearSelection();
    for (const int entity : {3, 4}) {
        m_editor->selectEntity(entity);
        m_tree->selectionModel()->select(m_tree->currentIndex(),
                                         QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // Adds the first light by its row. Both lights are then selected whether or not the last
    // selectEntity() replaced the selection made before it.
    m_tree->selectionModel()->select(m_tree->model()->index(0, 0, m_tree->currentIndex().parent()),
                                     QItemSelectionModel::Select | QItemSelectionModel::Rows);
    m_editor->deleteEntities();
    EXPECT_EQ(m_stack.undoText().toStdString(), "Delete 2 entities");
    EXPECT_EQ(classnames(), (Rows{"func_door | 2", "trigger_once | 1", "worldspawn | 1"}));

    // Three steps, three undos: the deletion, the duplicate and the added light. With nothing left
    // of them the text counts as saved again, and a save writes the bytes first read.
    m_stack.undo();
    m_stack.undo();
    m_stack.undo();
    EXPECT_EQ(classnames(),
              (Rows{"func_door | 1", "light | 1", "trigger_once | 1", "worldspawn | 1"}));
    EXPECT_FALSE(m_editor->unsaved());
    ASSERT_TRUE(m_editor->save());
    EXPECT_EQ(test::readFile(m_path), kEntities);
}

TEST_F(EntityEditorTest, PairsAreAddedMovedAndDeletedOneStepEach) {
    m_editor->selectEntity(1);
    // Only opens an empty row in the table. The step comes with the key, so an abandoned row never
    // reaches the undo stack.
    m_editor->addPair();
    QCoreApplication::processEvents();
    EXPECT_EQ(m_stack.count(), 0) << "a pair is added once its key is typed";
    // func_door has two pairs in rows 0 and 1, so the new one is row 2; the move then takes it to
    // row 1.
    ASSERT_TRUE(edit(2, EntityPairsModel::kKeyColumn, QStringLiteral("spawnflags")));
    EXPECT_EQ(m_stack.undoText().toStdString(), "Add spawnflags to func_door 1");
    m_editor->table()->setCurrentIndex(pairs()->index(2, 0));
    m_editor->movePair(-1);
    EXPECT_EQ(m_stack.undoText().toStdString(), "Move spawnflags up in func_door 1");
    EXPECT_EQ(pairs()->pairs()[1].key, "spawnflags");
    m_editor->table()->setCurrentIndex(pairs()->index(1, 0));
    m_editor->deletePairs();
    EXPECT_EQ(m_stack.undoText().toStdString(), "Delete spawnflags from func_door 1");
    EXPECT_EQ(m_stack.count(), 3);
    // Two outcomes pass. If adding, moving and deleting the pair leaves nothing unsaved, the
    // condition stops there and no save is made; if it still counts as unsaved, a save that
    // succeeds must write the old bytes.
    EXPECT_FALSE(m_editor->unsaved() && m_editor->save() && test::readFile(m_path) != kEntities)
        << "the pairs are as they were read";
    EXPECT_EQ(test::readFile(m_path), kEntities);
}

TEST_F(EntityEditorTest, ASaveAsksWhenAnotherProgramChangedTheFile) {
    const std::string theirs = "{\r\n\"classname\" \"theirs\"\r\n}\r\n";
    m_editor->selectEntity(0);
    ASSERT_TRUE(edit(1, EntityPairsModel::kValueColumn, QStringLiteral("Mine")));
    // Changes the file behind the editor while an edit is waiting. No events run between this and
    // save(), so it is the save itself that has to notice.
    test::writeFile(m_path, theirs);

    m_desktop.answerBox(platform::IDCANCEL);
    EXPECT_FALSE(m_editor->save());
    EXPECT_EQ(test::readFile(m_path), theirs);
    EXPECT_TRUE(m_editor->unsaved());
    ASSERT_EQ(m_desktop.boxes.size(), 1u);
    // The mask leaves only the choice of buttons, so the icon and the default button do not matter
    // to the comparison.
    EXPECT_EQ(m_desktop.boxes[0].type & platform::MB_TYPEMASK, platform::MB_YESNOCANCEL);
    EXPECT_NE(m_desktop.boxes[0].text.find(m_path), std::string::npos);

    m_desktop.answerBox(platform::IDYES);  // overwrite
    // Yes replaces the other program's text entirely: the result is the text first read with
    // "Keep" changed to "Mine", and nothing of theirs is merged in.
    EXPECT_TRUE(m_editor->save());
    EXPECT_EQ(test::readFile(m_path),
              std::string(kEntities).replace(kEntities.find("Keep"), 4, "Mine"));

    m_editor->selectEntity(0);
    ASSERT_TRUE(edit(1, EntityPairsModel::kValueColumn, QStringLiteral("Again")));
    test::writeFile(m_path, theirs);
    m_desktop.answerBox(platform::IDNO);  // reload
    // Reloading also returns false, since the edit was dropped and not written. Unlike after
    // Cancel, nothing is unsaved afterwards.
    EXPECT_FALSE(m_editor->save());
    EXPECT_EQ(test::readFile(m_path), theirs);
    EXPECT_FALSE(m_editor->unsaved());
    EXPECT_EQ(classnames(), std::vector<std::string>{"theirs | 1"});
    // Steps of the text that was dropped do nothing now.
    m_stack.undo();
    EXPECT_EQ(classnames(), std::vector<std::string>{"theirs | 1"});
}

TEST_F(EntityEditorTest, ClosingWithUnsavedEditsAsksAndCancelKeepsThem) {
    m_editor->selectEntity(0);
    ASSERT_TRUE(edit(1, EntityPairsModel::kValueColumn, QStringLiteral("Mine")));
    m_desktop.answerBox(platform::IDCANCEL);
    // Escape goes to the window itself, as no cell is open. Cancel must stop the closing, while
    // Yes below saves first and then lets the window go.
    QTest::keyClick(m_viewer.GetSafeHwnd(), Qt::Key_Escape);
    EXPECT_TRUE(m_viewer.GetSafeHwnd()->isVisible());
    EXPECT_TRUE(m_editor->unsaved());
    m_desktop.answerBox(platform::IDYES);
    QTest::keyClick(m_viewer.GetSafeHwnd(), Qt::Key_Escape);
    EXPECT_FALSE(m_viewer.GetSafeHwnd()->isVisible());
    EXPECT_NE(test::readFile(m_path).find("\"Mine\""), std::string::npos);
    // One question for each attempt to close; the save adds no box of its own.
    EXPECT_EQ(m_desktop.boxes.size(), 2u);
}

TEST_F(EntityEditorTest, ATargetIsALinkToTheEntityItNamesAndReferencesListWhoNamesIt) {
    m_editor->selectEntity(2);
    const QModelIndex target = pairs()->index(1, EntityPairsModel::kValueColumn);
    // The underline is how the table marks a value that leads somewhere; the target that names
    // nothing, further down, has no font of its own and a red text instead.
    EXPECT_TRUE(target.data(Qt::FontRole).value<QFont>().underline());
    m_editor->table()->setCurrentIndex(target);
    QTest::keyClick(m_editor->table(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(chosen(), "func_door 1");
    EXPECT_EQ(m_editor->shownEntity(), 1);

    m_editor->findReferences();
    ASSERT_EQ(m_editor->references()->count(), 1);
    EXPECT_EQ(m_editor->references()->item(0)->text(), QStringLiteral("trigger_once 1: target"));
    // Emits the list's signal directly, which does what a click would do without needing a mouse
    // position.
    m_editor->references()->itemClicked(m_editor->references()->item(0));
    EXPECT_EQ(chosen(), "trigger_once 1");

    // A target that names no entity is marked and goes nowhere.
    m_editor->selectEntity(3);
    const QModelIndex nowhere = pairs()->index(2, EntityPairsModel::kValueColumn);
    EXPECT_FALSE(nowhere.data(Qt::FontRole).isValid());
    EXPECT_EQ(nowhere.data(Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::red));
    m_editor->table()->setCurrentIndex(nowhere);
    EXPECT_FALSE(m_editor->followLink());
    EXPECT_EQ(status(), "No entity has the targetname nowhere.");
    EXPECT_EQ(chosen(), "light 1");
}

TEST_F(EntityEditorTest, FindTakesKeyAndValueFormsBesideText) {
    // Controls carry their id in the object name, so the filter field is found as "control1018".
    auto* find = m_viewer.GetSafeHwnd()->findChild<QLineEdit*>(
        QStringLiteral("control%1").arg(IDC_ENTITY_FILTER));
    ASSERT_NE(find, nullptr);
    // "=" compares the whole value without regard to case, so "GATE" finds the trigger and "gat"
    // nothing. "~" looks for a part: "o" is in "nowhere" but not in "gate". "?" asks only for the
    // key, and "!" turns the answer round. The key must fit exactly, as func_door's targetname is
    // not found by "target=".
    const struct {
        const char* text;
        std::vector<std::string> shown;
    } cases[] = {
        {"target=GATE", {"trigger_once | 1 of 1"}},
        {"target=gat", {}},
        {"target~AT", {"trigger_once | 1 of 1"}},
        {"target~o", {"light | 1 of 1"}},
        {"origin?", {"light | 1 of 1"}},
        {"classname=light", {"light | 1 of 1"}},
        {"!target?", {"func_door | 1 of 1", "worldspawn | 1 of 1"}},
        // Text with a space is looked for on the lines as before.
        {"target = gate", {"trigger_once | 1 of 1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        find->setText(QString::fromUtf8(c.text));
        EXPECT_EQ(classnames(), c.shown);
    }
    // Down goes into the tree at the first match, its matching line chosen.
    for (const auto& [text, line] :
         {std::pair{"nowhere", "target = nowhere"}, std::pair{"target=gate", "target = gate"}}) {
        // A plain word and a key form both have to lead to the line that matched, not merely to
        // its entity or classname.
        find->setText(QString::fromUtf8(text));
        find->setFocus();
        QTest::keyClick(find, Qt::Key_Down);
        EXPECT_EQ(m_tree->currentIndex().data().toString(), QString::fromUtf8(line));
    }
    // focusWidget() is null when no window of the program is active, as can happen in a test run,
    // so that outcome is let through.
    EXPECT_TRUE(m_tree->hasFocus() || QApplication::focusWidget() == nullptr);
}

TEST_F(EntityEditorTest, AnEditUnderAFilterIsFilteredAgain) {
    auto* find = m_viewer.GetSafeHwnd()->findChild<QLineEdit*>(
        QStringLiteral("control%1").arg(IDC_ENTITY_FILTER));
    // Matches func_door by its targetname and trigger_once by its target. Renaming the target
    // takes the trigger out of the list, and the undo brings it back without the filter being
    // typed again.
    find->setText(QStringLiteral("gate"));
    ASSERT_EQ(classnames(),
              (std::vector<std::string>{"func_door | 1 of 1", "trigger_once | 1 of 1"}));
    m_editor->selectEntity(2);
    ASSERT_TRUE(edit(1, EntityPairsModel::kValueColumn, QStringLiteral("portcullis")));
    EXPECT_EQ(classnames(), std::vector<std::string>{"func_door | 1 of 1"});
    m_stack.undo();
    EXPECT_EQ(classnames(),
              (std::vector<std::string>{"func_door | 1 of 1", "trigger_once | 1 of 1"}));
}

TEST_F(EntityEditorTest, EachEntityShowsItsNumberAndFirstLineInTheFile) {
    m_editor->selectEntity(3);
    EXPECT_EQ(m_tree->currentIndex()
                  .siblingAtColumn(EntityTreeModel::kBesideColumn)
                  .data(EntityTreeModel::kPlaceRole)
                  .toString(),
              QStringLiteral("#4, line 13"));
    m_editor->selectEntity(1);
    m_editor->deleteEntities();
    m_editor->selectEntity(2);
    EXPECT_EQ(m_tree->currentIndex()
                  .siblingAtColumn(EntityTreeModel::kBesideColumn)
                  .data(EntityTreeModel::kPlaceRole)
                  .toString(),
              QStringLiteral("#3, line 9"));
}

TEST_F(EntityEditorTest, FollowingALinkToAnEntityTheFilterHidesClearsTheFilterAndActsOnIt) {
    auto* find = m_viewer.GetSafeHwnd()->findChild<QLineEdit*>(
        QStringLiteral("control%1").arg(IDC_ENTITY_FILTER));
    find->setText(QStringLiteral("target=gate"));
    ASSERT_EQ(classnames(), std::vector<std::string>{"trigger_once | 1 of 1"});
    m_editor->selectEntity(2);
    m_editor->table()->setCurrentIndex(pairs()->index(1, EntityPairsModel::kValueColumn));
    // The target is func_door, which the filter hides. The link must still arrive there, so the
    // filter gives way and the status line says so.
    ASSERT_TRUE(m_editor->followLink());
    EXPECT_TRUE(find->text().isEmpty());
    EXPECT_EQ(status(), "Selected func_door 1; the filter was cleared to show it.");
    EXPECT_EQ(chosen(), "func_door 1");
    m_editor->findReferences();
    EXPECT_EQ(status(), "1 entities name gate (func_door 1).");

    // An entity an edit hid stays the one the table and the actions work on.
    find->setText(QStringLiteral("gate"));
    m_editor->selectEntity(2);
    ASSERT_TRUE(edit(1, EntityPairsModel::kValueColumn, QStringLiteral("portcullis")));
    // The edit removed the last "gate" from the trigger, so the filter hides it at once. The
    // reference search and the deletion must act on this hidden entity and not on one that is
    // still listed.
    ASSERT_EQ(m_editor->shownEntity(), 2);
    m_editor->findReferences();
    EXPECT_EQ(status(), "trigger_once 1 has no targetname: no entity can name it.");
    m_editor->deleteEntities();
    EXPECT_EQ(m_stack.undoText().toStdString(), "Delete trigger_once 1");
}

TEST_F(EntityEditorTest, TypingInTheTableAndTheClassnameFieldNeverClosesTheWindow) {
    QDialog* window = m_viewer.GetSafeHwnd();
    window->show();
    // Without an active window focusWidget() would return null and typeIntoCell could not find its
    // cell.
    QApplication::setActiveWindow(window);
    m_editor->selectEntity(1);
    // Types into whatever has the focus, so it also checks that the right kind of field got it. A
    // failed assertion leaves only the lambda, not the test. The end key decides the outcome: Tab
    // and Return commit the text, Escape drops it.
    const auto typeIntoCell = [](const QString& text, Qt::Key end) {
        QWidget* cell = QApplication::focusWidget();
        ASSERT_NE(qobject_cast<QLineEdit*>(cell), nullptr);
        qobject_cast<QLineEdit*>(cell)->selectAll();
        QTest::keyClicks(cell, text);
        QTest::keyClick(cell, end);
        QCoreApplication::processEvents();
    };

    // Esc right after Add Pair leaves nothing behind.
    m_editor->addPair();
    typeIntoCell(QString(), Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_EQ(pairs()->rowCount({}), 2);
    EXPECT_EQ(m_stack.count(), 0);

    // Tab goes from the key to its value; Enter commits the value.
    m_editor->addPair();
    typeIntoCell(QStringLiteral("spawnflags"), Qt::Key_Tab);
    typeIntoCell(QStringLiteral("4"), Qt::Key_Return);
    ASSERT_EQ(pairs()->rowCount({}), 3);
    EXPECT_EQ(pairs()->pairs()[2], (entities::Pair{"spawnflags", "4"}));
    EXPECT_EQ(m_stack.undoText().toStdString(), "Change spawnflags of func_door 1");
    // One step for the new key and one for its value.
    EXPECT_EQ(m_stack.count(), 2);

    auto* classname = window->findChild<QLineEdit*>(QStringLiteral("newClassname"));
    classname->setFocus();
    QTest::keyClicks(classname, QStringLiteral("info_null"));
    QTest::keyClick(classname, Qt::Key_Return);
    // Return in this field adds an entity instead of pressing a button of the dialog.
    EXPECT_EQ(m_stack.undoText().toStdString(), "Add entity info_null");
    // Pressed twice, so a first Escape that merely clears or leaves the field does not hide a
    // second one that closes the window.
    QTest::keyClick(classname, Qt::Key_Escape);
    QTest::keyClick(classname, Qt::Key_Escape);
    EXPECT_TRUE(window->isVisible());
    // The message after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(m_desktop.boxes.empty()) << m_desktop.boxes.front().text;
}

TEST_F(EntityEditorTest, EntitiesAreCopiedAndPastedAsTextInOneStep) {
    m_editor->selectEntity(1);
    m_editor->copyEntities();
    const QString copied = QGuiApplication::clipboard()->text();
    EXPECT_EQ(copied.toStdString(),
              "{\r\n\"classname\" \"func_door\"\r\n\"targetname\" \"gate\"\r\n}\r\n");

    // From a level editor's file: LF line ends, two entities, one step.
    QGuiApplication::clipboard()->setText(
        QStringLiteral("{\n\"classname\" \"info_null\"\n}\n{\n\"classname\" \"light\"\n}\n"));
    m_editor->pasteEntities();
    EXPECT_EQ(m_stack.undoText().toStdString(), "Paste 2 entities");
    // The four entities of the file and the two pasted.
    EXPECT_EQ(m_editor->edits()->size(), 6u);
    m_stack.undo();
    EXPECT_EQ(m_editor->edits()->size(), 4u);

    const struct {
        const char* text;
        const char* status;
    } refused[] = {
        {"{\n\"classname\" \"light\"\n( 0 0 0 ) ( 1 0 0 )\n}\n", "Nothing was pasted: line 3"},
        {"{\n\"classname\" \"light\"\n", "Nothing was pasted: the text copied ends inside"},
        {"", "Nothing was pasted: the text copied holds no entity."},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.text);
        QGuiApplication::clipboard()->setText(QString::fromUtf8(c.text));
        m_editor->pasteEntities();
        // rfind with position 0 matches only at the start, so the status may go on with more
        // detail.
        EXPECT_EQ(status().rfind(c.status, 0), 0u) << status();
        // The paste undone above still counts here, because a QUndoStack keeps undone steps for
        // redo.
        EXPECT_EQ(m_stack.count(), 1);
    }
}

// Every row of the tree with what stands beside it and the entity's place, one a line.
std::vector<std::string> treeRows(const QAbstractItemModel& model, const QModelIndex& parent = {},
                                  const std::string& indent = {}) {
    // Walks the tree depth first and indents each level by two more spaces, so comparing two lists
    // compares structure, order, texts, counts and places at once.
    std::vector<std::string> rows;
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex at = model.index(row, 0, parent);
        rows.push_back(
            indent + at.data().toString().toStdString() + " | " +
            at.siblingAtColumn(1).data().toString().toStdString() + " | " +
            at.siblingAtColumn(1).data(EntityTreeModel::kPlaceRole).toString().toStdString());
        for (std::string& below : treeRows(model, at, indent + "  ")) {
            rows.push_back(std::move(below));
        }
    }
    return rows;
}

// Entities added after the last one go into the tree in place; what it shows then is what a
// tree filled anew from the saved file shows, filters and links included.
TEST_F(EntityEditorTest, EntitiesAddedAfterTheLastShowAsATreeFilledAnewShowsThem) {
    const std::vector<std::string> before = treeRows(*m_tree->model());
    // Four entities for the positions 4 to 7: a light that the old light's target names, an
    // info_null, one with a targetname but no classname, and one with no pairs at all.
    QGuiApplication::clipboard()->setText(
        QStringLiteral("{\n\"classname\" \"light\"\n\"targetname\" \"nowhere\"\n}\n"
                       "{\n\"classname\" \"info_null\"\n\"origin\" \"1 2 3\"\n}\n"
                       "{\n\"targetname\" \"anon\"\n}\n{\n}\n"));
    m_editor->pasteEntities();
    ASSERT_EQ(m_editor->edits()->size(), 8u);
    EXPECT_EQ(chosen(), "light 2");
    const std::vector<std::string> pasted = treeRows(*m_tree->model());
    // The light that targeted nothing now targets the light pasted.
    EXPECT_EQ(m_editor->document().entityNamed("nowhere"), 4);
    ASSERT_EQ(m_editor->document().targetedBy(4).size(), 1u);
    EXPECT_EQ(m_editor->document().targetedBy(4).front().entity, 3);
    // The entity without a classname stands under an item with empty text, hence the row that
    // begins with a space. "nowhere" finds two lights, one by its target and one by its new
    // targetname.
    const struct {
        const char* filter;
        std::vector<std::string> shown;
    } filters[] = {
        {"1 2 3", {"info_null | 1 of 1"}},
        {"targetname=anon", {" | 1 of 1"}},
        {"nowhere", {"light | 2 of 2"}},
    };
    for (const auto& each : filters) {
        m_viewer.m_treeEntities.SetFilter(each.filter);
        EXPECT_EQ(classnames(), each.shown) << each.filter;
    }
    m_viewer.m_treeEntities.SetFilter("");

    // Taken back, and again, in place too.
    m_stack.undo();
    EXPECT_EQ(treeRows(*m_tree->model()), before);
    // -1 means that no entity has the name: the undo also has to take the pasted light out of the
    // index of names.
    EXPECT_EQ(m_editor->document().entityNamed("nowhere"), -1);
    EXPECT_TRUE(m_editor->document().targetedBy(3).empty());
    m_stack.redo();
    EXPECT_EQ(treeRows(*m_tree->model()), pasted);

    ASSERT_TRUE(m_editor->save()) << status();
    // Reads the saved file from the start, which gives the tree filled anew that the one changed
    // in place is measured against.
    m_editor->open(m_path);
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_editor->editing(); }, 5000));
    EXPECT_EQ(treeRows(*m_tree->model()), pasted);

    // The last entities of the file as read go in place as well.
    m_editor->document().removeEntities({5, 6, 7}, QStringLiteral("Delete the last three"));
    const std::vector<std::string> removed = treeRows(*m_tree->model());
    ASSERT_TRUE(m_editor->save()) << status();
    m_editor->open(m_path);
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_editor->editing(); }, 5000));
    EXPECT_EQ(treeRows(*m_tree->model()), removed);
}

TEST_F(EntityEditorTest, BackAndForwardKeepToTheirEntitiesAsEntitiesComeAndGo) {
    m_editor->selectEntity(2);
    // goTo() leaves a place to come back to, which selectEntity() alone does not show in this
    // test: the places are trigger_once, then func_door, then light.
    m_editor->goTo(1);  // func_door
    m_editor->goTo(3);  // light
    // worldspawn goes: every entity after it moves up one.
    m_editor->document().removeEntities({0}, QStringLiteral("Delete worldspawn"));
    m_editor->selectEntity(2);  // the light
    m_editor->goBack();
    // func_door was entity 1 when it was visited and is 0 since worldspawn went. A place kept as a
    // bare number would now lead to trigger_once.
    EXPECT_EQ(m_editor->shownEntity(), 0);
    EXPECT_EQ(chosen(), "func_door 1");
    m_editor->goBack();
    EXPECT_EQ(chosen(), "trigger_once 1");
    // It comes back: so do the places.
    m_stack.undo();
    m_editor->goForward();
    EXPECT_EQ(chosen(), "func_door 1");
    EXPECT_EQ(m_editor->shownEntity(), 1);
    // An entity that went is passed over: Back goes to the one shown before it (worldspawn,
    // shown by the undo).
    m_editor->goTo(3);
    // func_door was the place just before the light, so Back has to skip it and the light itself
    // is now entity 2.
    m_editor->document().removeEntities({1}, QStringLiteral("Delete func_door"));
    m_editor->selectEntity(2);
    m_editor->goBack();
    EXPECT_EQ(chosen(), "worldspawn 1");
    m_editor->goBack();
    EXPECT_EQ(status(), "No link was followed to come back from.");
}

TEST_F(EntityEditorTest, LinksFollowedAreRetracedAndTheTargetedShowsWhoTargetsIt) {
    // The label is found by object name because the panel offers no accessor used here.
    auto* targetedBy = m_viewer.GetSafeHwnd()->findChild<QLabel*>(QStringLiteral("targetedBy"));
    m_editor->selectEntity(1);
    // isVisibleTo() asks whether the label would show if the editor did, so the check does not
    // depend on the window being on the screen.
    EXPECT_TRUE(targetedBy->isVisibleTo(m_editor));
    // The label holds rich text. The closing tag in the search shows that the name is a link and
    // that the key which targets it follows.
    EXPECT_NE(targetedBy->text().indexOf(QStringLiteral("trigger_once 1</a> (target)")), -1)
        << targetedBy->text().toStdString();
    m_editor->selectEntity(0);
    EXPECT_FALSE(targetedBy->isVisibleTo(m_editor));

    m_editor->selectEntity(2);
    m_editor->table()->setCurrentIndex(pairs()->index(1, EntityPairsModel::kValueColumn));
    ASSERT_TRUE(m_editor->followLink());
    EXPECT_EQ(m_editor->shownEntity(), 1);
    // Alt+Left and Alt+Right are the window's keys for them.
    std::vector<QKeySequence> keys;
    for (const QShortcut* shortcut : m_viewer.GetSafeHwnd()->findChildren<QShortcut*>()) {
        keys.push_back(shortcut->key());
    }
    EXPECT_NE(std::find(keys.begin(), keys.end(), QKeySequence(Qt::ALT | Qt::Key_Left)),
              keys.end());
    m_editor->goBack();
    EXPECT_EQ(m_editor->shownEntity(), 2);
    m_editor->goForward();
    EXPECT_EQ(m_editor->shownEntity(), 1);
    m_editor->goForward();
    EXPECT_EQ(status(), "Nothing to go forward to.");

    // A rename of the target keeps the line true.
    m_editor->selectEntity(2);
    // The trigger was the only one that named "gate", so after this func_door has nobody to list
    // and the line disappears.
    ASSERT_TRUE(edit(1, EntityPairsModel::kValueColumn, QStringLiteral("elsewhere")));
    m_editor->selectEntity(1);
    EXPECT_FALSE(targetedBy->isVisibleTo(m_editor));
}

TEST_F(EntityEditorTest, SeveralEntitiesChosenShowTheirSharedKeysAndTakeOneValueInOneStep) {
    m_editor->selectEntity(3);
    m_editor->duplicateEntities();  // entity 4, a light like 3
    m_editor->selectEntity(3);
    // Only entity 3 changes; its copy keeps "0 0 8". The two now differ in the origin and agree in
    // classname and target.
    ASSERT_TRUE(edit(1, EntityPairsModel::kValueColumn, QStringLiteral("1 1 1")));
    const int before = m_stack.count();
    // The light and its copy, chosen together in the tree.
    QItemSelection both;
    for (const int row : {0, 1}) {
        // Classnames are sorted, so top-level row 1 is light, after func_door. Its rows 0 and 1
        // are entities 3 and 4.
        const QModelIndex light =
            m_tree->model()->index(row, 0, m_tree->model()->index(1, 0, {}));  // classname = light
        both.select(light, light);
    }
    // Both are selected in a single call that also clears what was selected before, so the table
    // goes straight to the shared view.
    m_tree->selectionModel()->select(
        both, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    ASSERT_TRUE(pairs()->shared());
    std::vector<std::string> shown;
    for (int row = 0; row < pairs()->rowCount({}); ++row) {
        shown.push_back(pairs()->index(row, 0).data().toString().toStdString() + "=" +
                        pairs()->index(row, 1).data().toString().toStdString());
    }
    EXPECT_EQ(shown,
              (std::vector<std::string>{"classname=light", "origin=(mixed)", "target=nowhere"}));
    // With several entities chosen a key can be read but not renamed; values stay editable, as the
    // next edit shows.
    EXPECT_FALSE(pairs()->flags(pairs()->index(0, 0)) & Qt::ItemIsEditable);

    ASSERT_TRUE(edit(1, EntityPairsModel::kValueColumn, QStringLiteral("8 8 8")));
    EXPECT_EQ(m_stack.count(), before + 1);
    EXPECT_EQ(m_stack.undoText().toStdString(), "Set origin on 2 entities");
    EXPECT_EQ(m_editor->edits()->valueOf(3, "origin"), "8 8 8");
    EXPECT_EQ(m_editor->edits()->valueOf(4, "origin"), "8 8 8");
    EXPECT_TRUE(pairs()->shared()) << "both stay chosen";
    EXPECT_EQ(pairs()->index(1, 1).data().toString(), QStringLiteral("8 8 8"));
    // One undo gives both entities their own old values back, although the step had set them to
    // the same one.
    m_stack.undo();
    EXPECT_EQ(m_editor->edits()->valueOf(3, "origin"), "1 1 1");
    EXPECT_EQ(m_editor->edits()->valueOf(4, "origin"), "0 0 8");
}

TEST_F(EntityEditorTest, WhereTheUserMovesTheSplitterBesideTheTreeIsKept) {
    m_viewer.GetSafeHwnd()->show();
    m_viewer.RevealEditor();
    auto* splitter = m_viewer.GetSafeHwnd()->findChild<QSplitter*>(QStringLiteral("treeAndEditor"));
    ASSERT_NE(splitter, nullptr);
    ASSERT_EQ(splitter->count(), 2);
    const int before = splitter->sizes().front();
    // Handle 1 lies between the first and the second widget; QSplitter's handle 0 is never shown.
    QSplitterHandle* handle = splitter->handle(1);
    const QPoint middle = handle->rect().center();
    QTest::mousePress(handle, Qt::LeftButton, {}, middle);
    // Dragged 60 pixels to the left with real mouse events, so the splitter treats it as the
    // user's move and not as a size set by the program.
    QTest::mouseMove(handle, middle - QPoint(60, 0));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, middle - QPoint(60, 0));
    const int moved = splitter->sizes().front();
    ASSERT_LT(moved, before);
    m_viewer.DestroyWindow();

    ASSERT_TRUE(m_viewer.Create());
    m_viewer.GetSafeHwnd()->show();
    m_viewer.RevealEditor();
    // The first splitter went with its window, so the pointer has to be looked up again.
    splitter = m_viewer.GetSafeHwnd()->findChild<QSplitter*>(QStringLiteral("treeAndEditor"));
    EXPECT_EQ(splitter->sizes().front(), moved) << "the tree keeps the width it was given";
}

// Waits for the document to notice the file's change on disk.
bool waitFor(const std::function<bool()>& done) {
    // At most 300 times 10 ms, three seconds, and no wait at all if the condition already holds.
    // Waiting runs the event loop, which delivers news of a changed file. The condition is asked
    // once more at the end, so the last wait counts.
    for (int wait = 0; wait < 300 && !done(); ++wait) {
        QTest::qWait(10);
    }
    return done();
}

// The editor reads the file beside the tree's filling; a change in between is not lost.
TEST_F(EntityEditorTest, AChangeWhileTheTreeIsFilledIsTheTextEdited) {
    m_editor->open(m_path);
    // Long enough for the reading beside the tree, without the events that start editing.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    test::writeFile(m_path, "{\r\n\"classname\" \"info_null\"\r\n}\r\n");
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_editor->editing(); }, 5000));
    // One entity, not four: the text read before the change must not become the text being edited.
    ASSERT_EQ(m_editor->edits()->size(), 1u);
    EXPECT_EQ(m_editor->edits()->valueOf(0, "classname"), "info_null");
    EXPECT_EQ(classnames(), std::vector<std::string>{"info_null | 1"});
}

TEST_F(EntityEditorTest, AChangeOnDiskIsReadAgainOrWithUnsavedEditsAsked) {
    std::string changed = kEntities;
    changed.replace(changed.find("Keep"), 4, "Moved");
    test::writeFile(m_path, changed);
    // With nothing unsaved the new text is taken over without a question, and only the status line
    // mentions it.
    ASSERT_TRUE(waitFor([&] { return m_editor->edits()->text() == changed; }))
        << m_editor->edits()->text();
    EXPECT_NE(status().find("again"), std::string::npos) << status();
    EXPECT_TRUE(m_desktop.boxes.empty());

    // A save of this program's own is no outside change.
    m_editor->selectEntity(3);
    ASSERT_TRUE(edit(1, EntityPairsModel::kValueColumn, QStringLiteral("1 2 3")));
    ASSERT_TRUE(m_editor->save());
    // Gives a notice about the file time to arrive; a check right after the save would pass before
    // any could.
    QTest::qWait(400);
    EXPECT_TRUE(m_desktop.boxes.empty());

    ASSERT_TRUE(edit(1, EntityPairsModel::kValueColumn, QStringLiteral("4 5 6")));
    test::writeFile(m_path, kEntities);
    // The answer must be waiting before events run, because the question comes up from within the
    // event loop.
    m_desktop.answerBox(platform::IDNO);
    ASSERT_TRUE(waitFor([&] { return !m_desktop.boxes.empty(); }));
    EXPECT_NE(m_desktop.boxes[0].text.find("Another program changed"), std::string::npos);
    EXPECT_TRUE(m_editor->unsaved()) << "No keeps the edits";
    EXPECT_EQ(pairs()->pairs()[1].value, "4 5 6");

    test::writeFile(m_path, changed);
    m_desktop.answerBox(platform::IDYES);
    ASSERT_TRUE(waitFor([&] { return m_desktop.boxes.size() == 2; }));
    // The box is recorded before the reload it allows has finished, so the end of that reload
    // needs a wait of its own.
    ASSERT_TRUE(waitFor([&] { return m_editor->editing() && !m_editor->unsaved(); }));
    EXPECT_EQ(m_editor->edits()->text(), changed);
}

}  // namespace
}  // namespace vantor::app

namespace vantor::test {
namespace {

const char* const kLights =
    "{\r\n\"classname\" \"light\"\r\n}\r\n{\r\n\"classname\" \"Info_Null\"\r\n}\r\n";

// The viewer beside the main window, over the map's export, with another file chosen for purges.
class EditorBesideWindowTest : public MainWindowTest {
protected:
    // The base class sets up the window first. Extracting then writes entities.txt beside the map
    // and opens the viewer on it, and the boxes from all this are dropped so that tests count only
    // their own.
    void SetUp() override {
        MainWindowTest::SetUp();
        m_map = m_dir.file("dm.bsp");
        writeSampleMap(m_map);
        browseBsp(m_map);
        click(IDC_EXTRACT_ENTITIES);
        m_editor = app::g_entityViewDlg.Editor();
        ASSERT_NE(m_editor, nullptr);
        for (int wait = 0; wait < 200 && !m_editor->editing(); ++wait) {
            QTest::qWait(10);
        }
        ASSERT_TRUE(m_editor->editing()) << m_editor->status().toStdString();
        m_exported = readFile(m_dir.file("entities.txt"));
        m_desktop.boxes.clear();
    }
    // Row 0 is the first entity's classname, so the value given here becomes a classname and turns
    // up in the main window's list after a save.
    void editFirstEntity(const QString& value) {
        m_editor->selectEntity(0);
        auto* pairs = static_cast<app::EntityPairsModel*>(m_editor->table()->model());
        ASSERT_TRUE(pairs->setData(pairs->index(0, app::EntityPairsModel::kValueColumn), value,
                                   Qt::EditRole));
        QCoreApplication::processEvents();
    }
    void pressOnWindow(Qt::KeyboardModifiers modifiers) {
        QApplication::setActiveWindow(m_window.GetSafeHwnd());
        // The focus goes to a button because a line edit would take Ctrl+Z for its own undo before
        // the window saw it.
        button(IDC_PURGE)->setFocus();
        QTest::keyClick(m_window.GetSafeHwnd(), Qt::Key_Z, modifiers);
    }

    std::string m_map;
    std::string m_exported;
    app::EntityEditorPanel* m_editor = nullptr;
};

TEST_F(EditorBesideWindowTest, EditsAndPurgesAreTakenBackAndDoneAgainInTheOrderTheyWereMade) {
    // A window of its own, which the main window can come in front of.
    QWidget* viewer = app::g_entityViewDlg.GetSafeHwnd();
    EXPECT_EQ(viewer->parentWidget(), nullptr);
    EXPECT_FALSE(viewer->windowFlags() & Qt::WindowStaysOnTopHint);
    const std::string lights = m_dir.file("lights.txt");
    writeFile(lights, kLights);
    browseEntities(lights);
    combo()->setCurrentIndex(0);
    click(IDC_PURGE);
    const std::string purged = readFile(lights);
    ASSERT_NE(purged, kLights);
    editFirstEntity(QStringLiteral("edited"));
    ASSERT_TRUE(m_editor->unsaved());
    // The purge of one file and the edit of another share one stack. Undo therefore takes back the
    // edit first and then the purge, and redo runs the purge first.
    EXPECT_EQ(m_window.UndoStack().count(), 2);

    pressOnWindow(Qt::ControlModifier);
    EXPECT_FALSE(m_editor->unsaved()) << "the edit went first";
    EXPECT_EQ(readFile(lights), purged);
    pressOnWindow(Qt::ControlModifier);
    EXPECT_EQ(readFile(lights), kLights);

    pressOnWindow(Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(readFile(lights), purged);
    EXPECT_FALSE(m_editor->unsaved());
    pressOnWindow(Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(m_editor->unsaved());
    // Undo and redo of the edit stay in memory, whereas those of the purge rewrote lights.txt each
    // time.
    EXPECT_EQ(readFile(m_dir.file("entities.txt")), m_exported) << "nothing saved yet";
}

TEST_F(EditorBesideWindowTest, InsertAndQuitAskToSaveUnsavedEditsFirst) {
    browseEntities(m_dir.file("entities.txt"));
    editFirstEntity(QStringLiteral("edited"));
    m_desktop.boxes.clear();

    m_desktop.answerBox(platform::IDCANCEL);
    click(IDC_INSERT_ENTITIES);
    ASSERT_EQ(m_desktop.boxes.size(), 1u);
    EXPECT_EQ(m_desktop.boxes[0].caption, "Insert Entities");
    // Cancel ends the whole insertion: no new map is written and the edit is still there for the
    // next attempt.
    EXPECT_FALSE(fileExists(m_dir.file("dm2.bsp")));

    m_desktop.answerBox(platform::IDYES);  // save, then insert what was saved
    click(IDC_INSERT_ENTITIES);
    EXPECT_TRUE(fileExists(m_dir.file("dm2.bsp")));
    EXPECT_FALSE(m_editor->unsaved());
    EXPECT_NE(readFile(m_dir.file("entities.txt")).find("\"edited\""), std::string::npos);
    // The save counted the classnames again: the edited one is among them.
    std::vector<std::string> counted;
    // Read from the window's list and not from the file, so this shows that the save made the
    // window count again.
    for (int row = 0; row < combo()->count(); ++row) {
        std::string name;
        m_window.m_comboClassnames->GetItemText(0, row, name);
        counted.push_back(name);
    }
    EXPECT_NE(std::find(counted.begin(), counted.end(), "edited"), counted.end())
        << ::testing::PrintToString(counted);

    editFirstEntity(QStringLiteral("again"));
    m_desktop.answerBox(platform::IDCANCEL);
    m_window.GetSafeHwnd()->close();
    EXPECT_TRUE(m_window.GetSafeHwnd()->isVisible()) << "Cancel keeps the window and the edit";
    EXPECT_TRUE(m_editor->unsaved());

    // No drops the edit: the file stays as saved, and nothing more is asked.
    const std::string saved = readFile(m_dir.file("entities.txt"));
    // The edit that Cancel kept is still unsaved, so this Insert asks again and No discards it.
    m_desktop.answerBox(platform::IDNO);
    click(IDC_INSERT_ENTITIES);
    EXPECT_FALSE(m_editor->unsaved());
    EXPECT_EQ(readFile(m_dir.file("entities.txt")), saved);
}

TEST_F(EditorBesideWindowTest, APurgeOfTheFileTheEditorHoldsIsAStepOnItsEntities) {
    const std::string exported = m_dir.file("entities.txt");
    browseEntities(exported);
    // Counts in the editor's own entities and not in the file, which is what tells the two halves
    // of the test apart.
    const auto lights = [&] {
        std::size_t count = 0;
        for (std::size_t e = 0; e < m_editor->edits()->size(); ++e) {
            count += m_editor->edits()->valueOf(e, "classname") == "light" ? 1 : 0;
        }
        return count;
    };
    ASSERT_EQ(lights(), 2u);
    const auto purgeLights = [&] {
        // Matched by how the row starts, so whatever follows the classname in its text does not
        // matter.
        const int row = combo()->findText(QStringLiteral("light"), Qt::MatchStartsWith);
        ASSERT_GE(row, 0);
        combo()->setCurrentIndex(row);
        // Cleared just before the click, so the boxes checked afterwards are the purge's own.
        m_desktop.boxes.clear();
        click(IDC_PURGE);
    };

    // Without unsaved edits the purge writes the file, as it always does, and the editor follows.
    purgeLights();
    EXPECT_EQ(lights(), 0u);
    EXPECT_EQ(m_window.UndoStack().undoText().toStdString(), "Purge light");
    ASSERT_EQ(m_desktop.boxes.size(), 1u);
    EXPECT_EQ(m_desktop.boxes[0].caption, "Purging entities");
    EXPECT_FALSE(m_editor->unsaved());
    EXPECT_EQ(readFile(exported).find("\"light\""), std::string::npos);
    pressOnWindow(Qt::ControlModifier);
    EXPECT_EQ(lights(), 2u);
    EXPECT_EQ(readFile(exported), m_exported);

    // With unsaved edits it joins them; nothing races the editor's Save.
    editFirstEntity(QStringLiteral("edited"));
    purgeLights();
    EXPECT_EQ(lights(), 0u);
    // The purge changed only the editor's entities. The file stays as exported until Save, which
    // then writes the edit and the purge together.
    EXPECT_EQ(readFile(exported), m_exported);
    m_desktop.boxes.clear();
    ASSERT_TRUE(m_editor->save());
    // The save asks nothing, because the file on disk is still the one the editor knows.
    EXPECT_TRUE(m_desktop.boxes.empty()) << m_desktop.boxes.front().text;
    const std::string saved = readFile(exported);
    EXPECT_EQ(saved.find("\"light\""), std::string::npos);
    EXPECT_NE(saved.find("\"edited\""), std::string::npos);
}

TEST_F(EditorBesideWindowTest, SavedEditsAreOpenedAgainAsTheyAre) {
    editFirstEntity(QStringLiteral("edited"));
    ASSERT_TRUE(m_editor->save());
    const std::string saved = readFile(m_dir.file("entities.txt"));
    app::g_entityViewDlg.GetSafeHwnd()->close();
    m_desktop.boxes.clear();

    // Yes opens the saved edits and leaves the file alone; No, further down, writes the map's
    // export over them.
    m_desktop.answerBox(platform::IDYES);
    click(IDC_EXTRACT_ENTITIES);
    ASSERT_EQ(m_desktop.boxes.size(), 1u);
    EXPECT_NE(m_desktop.boxes[0].text.find("saved in the entity editor"), std::string::npos)
        << m_desktop.boxes[0].text;
    EXPECT_EQ(readFile(m_dir.file("entities.txt")), saved);
    // The viewer may have been made anew.
    m_editor = app::g_entityViewDlg.Editor();
    ASSERT_NE(m_editor, nullptr);
    ASSERT_TRUE(app::waitFor([&] { return m_editor->editing(); }));
    EXPECT_EQ(m_editor->edits()->text(), saved);

    // No extracts the map again over them.
    app::g_entityViewDlg.GetSafeHwnd()->close();
    m_desktop.answerBox(platform::IDNO);
    click(IDC_EXTRACT_ENTITIES);
    EXPECT_EQ(readFile(m_dir.file("entities.txt")), m_exported);
}

TEST_F(EditorBesideWindowTest, AnExportKeptAtExtractIsShownOnlyWhenItIsThisMapsAndSaysSo) {
    app::g_entityViewDlg.GetSafeHwnd()->close();
    const std::string exported = m_dir.file("entities.txt");
    // One more line feed makes the file differ from what an export would write, so extracting has
    // to ask before it replaces it.
    writeFile(exported, m_exported + "\n");  // changed by hand, still this map's export
    click(IDC_EXTRACT_ENTITIES);             // No, the default, keeps it
    EXPECT_EQ(readFile(exported), m_exported + "\n");
    m_editor = app::g_entityViewDlg.Editor();
    EXPECT_EQ(app::g_entityViewDlg.m_strEntitiesPath, "entities.txt");

    // Another map's export is not shown under this map's path, and the viewer says why.
    app::g_entityViewDlg.GetSafeHwnd()->close();
    const std::string other = m_dir.file("other.bsp");
    writeSampleMap(other);
    browseBsp(other);
    // No answer is laid ready, so the default keeps the file, which holds the export of dm.bsp and
    // not of other.bsp. The viewer is therefore left without an entities path.
    click(IDC_EXTRACT_ENTITIES);
    EXPECT_EQ(app::g_entityViewDlg.m_strEntitiesPath, "");
    EXPECT_NE(app::g_entityViewDlg.Editor()->status().toStdString().find("Nothing was exported"),
              std::string::npos);
}

TEST_F(EditorBesideWindowTest, InsertAsksBeforeWritingOneMapsEntitiesIntoAnother) {
    const std::string other = m_dir.file("other.bsp");
    writeSampleMap(other);
    browseEntities(m_dir.file("entities.txt"));
    browseBsp(other);
    browseEntities(m_dir.file("entities.txt"));
    // Read from the field, so the test does not depend on how the window names the new map.
    const std::string newMap = field(IDC_NEW_BSP_PATH);
    m_desktop.boxes.clear();

    click(IDC_INSERT_ENTITIES);  // the default answer is No
    ASSERT_FALSE(m_desktop.boxes.empty());
    const auto& box = m_desktop.boxes.back();
    // Both maps have to be named: the one the entities came from and the one they would go into.
    EXPECT_NE(box.text.find(m_map), std::string::npos) << box.text;
    EXPECT_NE(box.text.find(other), std::string::npos) << box.text;
    // The second button, No, is the default, so pressing Enter without reading writes nothing.
    EXPECT_NE(box.type & platform::MB_DEFBUTTON2, 0u);
    EXPECT_FALSE(fileExists(newMap));

    m_desktop.answerBox(platform::IDYES);
    click(IDC_INSERT_ENTITIES);
    EXPECT_TRUE(fileExists(newMap));
}

}  // namespace
}  // namespace vantor::test
