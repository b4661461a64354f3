// Ctrl+Z in the main window puts back what the last purge replaced.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "res/resource.h"
#include "tests/app/main_window_fixture.h"

namespace vantor::test {
namespace {

// The two lights stand on either side of the Info_Null, so purging them cuts the text in two
// places and the undo must restore both, order included.
const char* const kLightsAndNulls =
    "{\r\n\"classname\" \"light\"\r\n}\r\n{\r\n\"classname\" \"Info_Null\"\r\n}\r\n"
    "{\r\n\"classname\" \"light\"\r\n\"origin\" \"0 0 0\"\r\n}\r\n";

// Each test starts with the file chosen and its classes counted. The undo steps live in the
// window, and a step applies only while the file still holds what the previous step left.
class PurgeUndoTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        m_path = m_dir.file("ents.txt");
        writeFile(m_path, kLightsAndNulls);
        browseEntities(m_path);
        // Key presses and focus depend on an active window, which the tests must set themselves.
        QApplication::setActiveWindow(m_window.GetSafeHwnd());
    }

    void purgeLights() {
        // The first row of the list is "light". The assertion below would catch a change in that
        // order.
        combo()->setCurrentIndex(0);
        click(IDC_PURGE);
        ASSERT_EQ(readFile(m_path), "{\r\n\"classname\" \"Info_Null\"\r\n}\r\n");
    }
    void pressCtrlZ() {
        // As the user presses it after a click: the focus on the button just used.
        button(IDC_PURGE)->setFocus();
        QTest::keyClick(m_window.GetSafeHwnd(), Qt::Key_Z, Qt::ControlModifier);
    }
    // The keys as they reach the widget with the focus, as a real key press does.
    void pressOn(QWidget* focus, Qt::KeyboardModifiers modifiers) {
        focus->setFocus();
        // The key goes to whichever widget really has the focus, which can differ from the one
        // asked, since a widget may pass its focus on to a proxy.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, modifiers);
    }
    std::string count(int row) const {
        std::string text;
        // Column 1 of the class list holds the number of entities, as text.
        m_window.m_comboClassnames->GetItemText(1, row, text);
        return text;
    }

    std::string m_path;
};

TEST_F(PurgeUndoTest, CtrlZPutsThePurgedEntitiesBackAndCountsThemAgain) {
    purgeLights();
    // A purged class keeps its row with the count 0, so the same row can show 2 again after the
    // undo.
    ASSERT_EQ(count(0), "0");
    pressCtrlZ();
    EXPECT_EQ(readFile(m_path), kLightsAndNulls);
    EXPECT_EQ(field(IDC_STATUS), "Undid the purge of light. Restored the entities file [" + m_path +
                                     "] as it was before the purge of <light>.");
    EXPECT_EQ(count(0), "2");
    // The undo leaves no backup or temporary file beside the entities file.
    EXPECT_EQ(listFolder(m_dir.path()), (std::vector<std::string>{"ents.txt"}));

    // Once is all: the purge is undone.
    pressCtrlZ();
    EXPECT_EQ(field(IDC_STATUS), "There is nothing to undo.");
    EXPECT_EQ(readFile(m_path), kLightsAndNulls);
}

// Putting the old text back would wipe out what was written since, so the undo compares the file
// with what the purge left and refuses when they differ.
TEST_F(PurgeUndoTest, CtrlZLeavesAFileThatChangedSinceThePurgeAndSaysWhy) {
    purgeLights();
    const std::string edited = "{\r\n\"classname\" \"worldspawn\"\r\n}\r\n";
    writeFile(m_path, edited);
    pressCtrlZ();
    EXPECT_EQ(readFile(m_path), edited);
    EXPECT_EQ(field(IDC_STATUS), "The purge of <light> was not undone: the entities file [" +
                                     m_path + "] has changed since it was purged.");
    EXPECT_EQ(count(0), "0") << "the list is left as the purge made it";
}

TEST_F(PurgeUndoTest, APurgeThatRemovedNothingKeepsTheEarlierOneUndoable) {
    purgeLights();
    // No func_wall is in the file, so this purge changes nothing and must not become a step.
    // Otherwise the single Ctrl+Z would be spent on it and the lights would stay gone.
    combo()->setEditText("func_wall");
    click(IDC_PURGE);
    pressCtrlZ();
    EXPECT_EQ(readFile(m_path), kLightsAndNulls);
}

TEST_F(PurgeUndoTest, PurgesAreTakenBackOneAfterAnotherAndDoneAgain) {
    purgeLights();
    const std::string noLights = readFile(m_path);
    // The file says "Info_Null": class names match without regard to case, and with the lights
    // already gone the file ends up empty.
    combo()->setEditText("info_null");
    click(IDC_PURGE);
    ASSERT_EQ(readFile(m_path), "");
    EXPECT_EQ(m_window.UndoStack().count(), 2);

    m_window.OnUndo();
    EXPECT_EQ(readFile(m_path), noLights);
    // rfind with position 0 matches only at the start, so just the opening of the message is
    // compared.
    EXPECT_EQ(field(IDC_STATUS).rfind("Undid the purge of info_null. ", 0), 0u);
    m_window.OnUndo();
    EXPECT_EQ(readFile(m_path), kLightsAndNulls);
    EXPECT_EQ(count(0), "2");

    const auto ctrlShiftZ = Qt::ControlModifier | Qt::ShiftModifier;
    // Redo runs in the order of the purges, lights first, and the focus moves between buttons to
    // show that the shortcut does not depend on one of them.
    pressOn(button(IDC_PURGE), ctrlShiftZ);
    EXPECT_EQ(readFile(m_path), noLights);
    EXPECT_EQ(
        field(IDC_STATUS),
        "Redid the purge of light: removed 2 entities from the entities file [" + m_path + "].");
    pressOn(button(IDC_REFRESH), ctrlShiftZ);
    EXPECT_EQ(readFile(m_path), "");
    pressOn(button(IDC_REFRESH), ctrlShiftZ);
    EXPECT_EQ(field(IDC_STATUS), "There is nothing to redo.");
    // And back again, from the classname field, which has no typing of its own to take back.
    pressOn(combo(), Qt::ControlModifier);
    EXPECT_EQ(readFile(m_path), noLights);
}

// The redo is refused for the same reason as an undo: the file is no longer the text that the undo
// restored. The refused step is dropped, so canRedo() is false afterwards.
TEST_F(PurgeUndoTest, AStepRefusedBecauseTheFileChangedLeavesItAndGoesFromTheStack) {
    purgeLights();
    m_window.OnUndo();
    const std::string edited = "{\r\n\"classname\" \"worldspawn\"\r\n}\r\n";
    writeFile(m_path, edited);
    m_window.OnRedo();
    EXPECT_EQ(readFile(m_path), edited);
    EXPECT_EQ(field(IDC_STATUS), "The purge of <light> was not redone: the entities file [" +
                                     m_path + "] has changed since the purge was undone.");
    EXPECT_FALSE(m_window.UndoStack().canRedo());
}

TEST_F(PurgeUndoTest, AnEditBetweenTwoPurgesIsNeverUndoneOver) {
    purgeLights();
    // Another program adds an entity; then a second purge.
    const std::string edited =
        "{\r\n\"classname\" \"Info_Null\"\r\n}\r\n{\r\n\"classname\" \"worldspawn\"\r\n}\r\n";
    writeFile(m_path, edited);
    combo()->setEditText("info_null");
    click(IDC_PURGE);
    // The second purge started from the edited text, so its undo brings back exactly that. The
    // first purge left a lone Info_Null, which this is not, so the next undo is refused.
    m_window.OnUndo();
    EXPECT_EQ(readFile(m_path), edited);
    m_window.OnUndo();
    EXPECT_EQ(readFile(m_path), edited) << "the first purge's undo would lose the other edit";
    EXPECT_EQ(field(IDC_STATUS), "The purge of <light> was not undone: the entities file [" +
                                     m_path + "] has changed since it was purged.");
}

TEST_F(PurgeUndoTest, CtrlZInAFieldWithTypingUndoesTheTypingAndElsewhereThePurge) {
    purgeLights();
    QLineEdit* typed = combo()->lineEdit();
    typed->setFocus();
    QTest::keyClicks(typed, "x");
    const QString withTyping = typed->text();
    pressOn(typed, Qt::ControlModifier);
    EXPECT_EQ(readFile(m_path), "{\r\n\"classname\" \"Info_Null\"\r\n}\r\n")
        << "the typing was taken back, not the purge";
    // Only a difference is required, so the test does not depend on how much typing one undo takes
    // back.
    EXPECT_NE(typed->text(), withTyping);
    // A read-only field has nothing of its own: the purge goes back.
    pressOn(m_window.GetDlgItem(IDC_STATUS), Qt::ControlModifier);
    EXPECT_EQ(readFile(m_path), kLightsAndNulls);
}

}  // namespace
}  // namespace vantor::test
