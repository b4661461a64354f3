// The table's editors made from the game's definitions: colours, flags, choices, key names and
// the default keys of a new entity; each edit one step, as typing is.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCompleter>
#include <QDialog>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QTreeView>
#include <QUndoStack>

#include "app/choice_field.h"
#include "app/colour_field.h"
#include "app/colour_value.h"
#include "app/entity_editor_panel.h"
#include "app/entity_pairs_model.h"
#include "app/entity_view_dlg.h"
#include "app/flags_field.h"
#include "platform/scripted_desktop.h"
#include "tests/platform/qt_application.h"
#include "tests/support/temp_dir.h"

namespace vantor::app {
namespace {

// The tests address these entities by position, 0 to 2. The light's spawnflags of 5 holds bit 1,
// which the definitions name, and bit 4, which they do not. The start's colour carries a fourth
// number, 200, that a colour change must keep. The undo checks compare with these texts byte for
// byte.
const std::string kEntities =
    "{\r\n\"classname\" \"worldspawn\"\r\n\"_color\" \"1 0.5 0\"\r\n}\r\n"
    "{\r\n\"classname\" \"light\"\r\n\"_color\" \"1 0.5 0\"\r\n\"spawnflags\" \"5\"\r\n"
    "\"style\" \"10\"\r\n\"light\" \"200\"\r\n}\r\n"
    "{\r\n\"classname\" \"info_player_start\"\r\n\"color\" \"255 255 255 200\"\r\n"
    "\"spawnflags\" \"1\"\r\n}\r\n";

// Gaps here are deliberate test input: worldspawn has no class, info_player_start names no
// spawnflags, the light's flags stop at bit 2 and target has no default. The order of the light's
// keys is also the order in which their names are expected to be offered.
const std::string kDefinitions = R"(
@PointClass = light : "A light" [
    _color(color1) : "Colour" : "1 1 1" : "What colour it shines"
    light(integer) : "Brightness" : 300 : "How bright"
    style(choices) : "Style" : 0 = [ 0 : "Normal" 10 : "Fluorescent flicker" ]
    spawnflags(flags) = [ 1 : "Start off" : 0 2 : "Linear" : 0 ]
    target(target_destination) : "Target"
]
@PointClass = info_player_start : "Start" [ color(color255) : "Tint" : "255 255 255" ]
)";

constexpr int kKey = EntityPairsModel::kKeyColumn;
constexpr int kValue = EntityPairsModel::kValueColumn;

// Unit colours are written with at most three decimals: 0x80 is 128, and 128 / 255 gives 0.502, so
// "1 0.5 0" does not come back as the same text even for the colour it already shows. A fourth
// number is carried over as it stands.
TEST(KeyValues, ColoursReadAndWriteOnTheKeysScale) {
    const struct {
        const char* before;
        ColourScale scale;
        std::uint32_t rgb;
        const char* after;
    } cases[] = {
        {"1 0.5 0", ColourScale::Unit, 0xff8000, "1 0.502 0"},
        {"0 0 0", ColourScale::Unit, 0x40ff00, "0.251 1 0"},
        {"255 128 0 300", ColourScale::Byte, 0x102030, "16 32 48 300"},  // the brightness stays
        {"2 2 2", ColourScale::Byte, 0xffffff, "255 255 255"},
    };
    for (const auto& each : cases) {
        EXPECT_EQ(valueOfColour(each.rgb, each.scale, each.before), each.after) << each.before;
    }
    // 0.5 of 255 is 127.5, which rounds up to 128, or 0x80.
    EXPECT_EQ(colourOfValue("1 0.5 0", ColourScale::Unit), 0xff8000u);
    // 300 drops to 255, -4 rises to 0, 12 is 0x0c, and the fourth number takes no part in the
    // colour.
    EXPECT_EQ(colourOfValue("300 -4 12 7", ColourScale::Byte), 0xff000cu) << "clamped";
    EXPECT_EQ(colourOfValue("1 0.5", ColourScale::Unit), std::nullopt);
    EXPECT_EQ(colourOfValue("red", ColourScale::Unit), std::nullopt);
    // Without a type the numbers tell the scale.
    EXPECT_EQ(scaleOf(nullptr, "1 0.5 0"), ColourScale::Unit);
    // 255 is beyond the 0 to 1 range of a unit colour, so the value must be on the byte scale.
    EXPECT_EQ(scaleOf(nullptr, "255 0 0"), ColourScale::Byte);
    // Unnamed bits and a value that is no number.
    EXPECT_EQ(flagsValue("5", 1 | 2, 2), "6");
    // -1 has every bit set; clearing the lowest gives -2, so a negative value is written back as a
    // negative one.
    EXPECT_EQ(flagsValue("-1", 1, 0), "-2");
    // 2147483648 is one more than a signed 32-bit number can hold. It must neither clamp nor turn
    // negative when bit 1 is added.
    EXPECT_EQ(flagsValue("2147483648", 1, 1), "2147483649");
    // Text that is no number counts as 0, so just the chosen bits remain.
    EXPECT_EQ(flagsValue("lots", 1 | 2, 3), "3");
}

class KeyEditorsTest : public ::testing::Test {
protected:
    // The path and the undo stack are handed over before Create, which opens the viewer on them. A
    // failed ASSERT here keeps the test body from running, so the tests may use m_editor without
    // checking it.
    void SetUp() override {
        test::ensureQtApplication();
        test::clearSettings();
        m_path = m_dir.file("entities.txt");
        test::writeFile(m_path, kEntities);
        m_viewer.m_strEntitiesPath = m_path;
        m_viewer.m_pUndoStack = &m_stack;
        ASSERT_TRUE(m_viewer.Create());
        m_editor = m_viewer.Editor();
        // Create can return before the entities can be edited, so the event loop runs until the
        // panel says they can, for up to five seconds.
        ASSERT_TRUE(QTest::qWaitFor([this] { return m_editor->editing(); }, 5000));
        const std::string defs = m_dir.file("game.fgd");
        test::writeFile(defs, kDefinitions);
        m_viewer.Problems()->useDefinitions(defs);
    }
    void TearDown() override { m_viewer.DestroyWindow(); }

    // The rows are those of the entity the table shows, so rowOf and valueOf answer for that
    // entity alone. The cast is unchecked and relies on the table keeping this model.
    EntityPairsModel* pairs() const {
        return static_cast<EntityPairsModel*>(m_editor->table()->model());
    }
    // The first row wins if a key occurs twice; -1 means the shown entity lacks the key.
    int rowOf(const std::string& key) const {
        for (int row = 0; row < pairs()->rowCount({}); ++row) {
            if (pairs()->pairs()[static_cast<std::size_t>(row)].key == key) {
                return row;
            }
        }
        return -1;
    }
    std::string valueOf(const std::string& key) const {
        const int row = rowOf(key);
        // A marker instead of an empty string lets a failed check tell a missing key from an empty
        // value.
        return row < 0 ? "(none)" : pairs()->pairs()[static_cast<std::size_t>(row)].value;
    }
    // Opens the cell of key in the entity's table, as a double click does.
    QWidget* open(std::int64_t entity, const std::string& key, int column = kValue) {
        // The entity must be selected before rowOf is asked, since rowOf searches the rows on
        // show. A key the entity lacks gives an invalid index and so a null editor, which the
        // callers check for.
        m_editor->selectEntity(entity);
        const QModelIndex cell = pairs()->index(rowOf(key), column);
        m_editor->table()->setCurrentIndex(cell);
        m_editor->table()->edit(cell);
        return m_editor->table()->indexWidget(cell);
    }
    // Enter in the open cell; the step runs once the cell has closed.
    static void enter(QWidget* field) {
        QTest::keyClick(field, Qt::Key_Return);
        QCoreApplication::processEvents();
    }

    // The order of these members matters, because they are destroyed in reverse: the scope refers
    // to the desktop, and the viewer holds a pointer to the undo stack, so both must go first.
    // m_editor is borrowed from the viewer and not deleted here.
    platform::ScriptedDesktop m_desktop;
    platform::DesktopScope m_scope{m_desktop};
    test::TempDir m_dir;
    std::string m_path;
    QUndoStack m_stack;
    CEntityViewDlg m_viewer;
    EntityEditorPanel* m_editor = nullptr;
};

TEST_F(KeyEditorsTest, EachKeyGetsTheEditorOfItsKind) {
    const struct {
        std::int64_t entity;
        const char* key;
        const char* editor;
    } cases[] = {
        {1, "_color", "colourField"}, {1, "spawnflags", "flagsField"},
        {1, "style", "choiceField"},  {1, "light", ""},
        {2, "color", "colourField"},  {2, "spawnflags", ""},  // the class names no flags
        {0, "_color", "colourField"},  // a class the definitions do not know: by its name
    };
    for (const auto& each : cases) {
        QWidget* editor = open(each.entity, each.key);
        ASSERT_NE(editor, nullptr) << each.key;
        EXPECT_EQ(editor->objectName().toStdString(), each.editor) << each.key;
        // Escape drops the cell without a change, so the next row starts with no cell open and the
        // stack is still empty at the end.
        QTest::keyClick(editor, Qt::Key_Escape);
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(m_stack.count(), 0);
}

TEST_F(KeyEditorsTest, FlagsAreTurnedByNameAndUnnamedBitsStay) {
    auto* flags = qobject_cast<FlagsField*>(open(1, "spawnflags"));
    ASSERT_NE(flags, nullptr);
    // The value has bit 4 set too, but a bit without a name gets no line in the list.
    ASSERT_EQ(flags->count(), 2);
    EXPECT_EQ(flags->item(0)->text(), QStringLiteral("Start off"));
    EXPECT_EQ(flags->item(0)->checkState(), Qt::Checked);
    EXPECT_EQ(flags->item(1)->checkState(), Qt::Unchecked);
    // Every flag in sight, however short the row.
    EXPECT_GE(flags->height(), flags->sizeHint().height());
    // 5 plus the newly ticked 2 makes 7; a value built from the ticked lines alone would be 3.
    flags->item(1)->setCheckState(Qt::Checked);
    enter(flags);
    EXPECT_EQ(valueOf("spawnflags"), "7") << "4 is no named flag and stays";
    EXPECT_EQ(m_stack.undoText().toStdString(), "Change spawnflags of light 1");
    m_stack.undo();
    EXPECT_EQ(valueOf("spawnflags"), "5");
    // Opened and left as it was: no step.
    enter(open(1, "spawnflags"));
    // The undone step stays on the stack for redo, so count cannot show that nothing was added.
    // The index would rise to 1 if a step had been pushed.
    EXPECT_EQ(m_stack.index(), 0);
}

TEST_F(KeyEditorsTest, AChoiceIsPickedByItsLabelAndAnUnlistedValueStaysAsItIs) {
    auto* choice = qobject_cast<ChoiceField*>(open(1, "style"));
    ASSERT_NE(choice, nullptr);
    EXPECT_EQ(choice->currentText(), QStringLiteral("Fluorescent flicker (10)"));
    // The item is looked up by the value it stands for, not by its label, which also shows that
    // value in brackets.
    const int normal = choice->findData(QStringLiteral("0"));
    ASSERT_GE(normal, 0);
    choice->setCurrentIndex(normal);
    // Qt sends activated for a user's pick and not for setCurrentIndex, so the test sends it
    // itself to have the choice taken.
    emit choice->activated(normal);
    QCoreApplication::processEvents();
    EXPECT_EQ(valueOf("style"), "0");
    EXPECT_EQ(m_stack.undoText().toStdString(), "Change style of light 1");

    m_editor->selectEntity(1);
    auto after = pairs()->pairs();
    after[static_cast<std::size_t>(rowOf("style"))].value = "33";
    // The value goes in through the document, because the list has no 33 to pick. This is a step
    // of its own, so the steps are counted again further down.
    m_editor->document().setPairs(1, after, 0, 0, QStringLiteral("Set style"));
    choice = qobject_cast<ChoiceField*>(open(1, "style"));
    ASSERT_NE(choice, nullptr);
    // Two listed choices and the unlisted 33, which is put first and selected. Without an item of
    // its own the field would show some other choice, and Enter would write that one.
    EXPECT_EQ(choice->count(), 3);
    EXPECT_EQ(choice->currentIndex(), 0);
    EXPECT_EQ(choice->value(), QStringLiteral("33"));
    const int steps = m_stack.count();
    enter(choice);
    EXPECT_EQ(valueOf("style"), "33");
    EXPECT_EQ(m_stack.count(), steps);
}

// The rows build on one another in one document: the third opens on the green the first has set,
// and the fourth on the text it has typed itself. Adding up the steps, 1 + 1 + 0 + 1, leaves three
// to undo at the end.
TEST_F(KeyEditorsTest, TheColourDialogSetsTheValueOnTheKeysScaleAsOneStep) {
    const struct {
        std::int64_t entity;
        const char* key;
        const char* typed;    // into the cell before the dialog; null for nothing
        std::uint32_t asked;  // where the dialog opens
        std::optional<std::uint32_t> chosen;
        const char* after;
        int steps;
    } cases[] = {
        {1, "_color", nullptr, 0xff8000, 0x00ff00, "0 1 0", 1},
        {2, "color", nullptr, 0xffffff, 0x102030, "16 32 48 200", 1},
        {1, "_color", nullptr, 0x00ff00, std::nullopt, "0 1 0", 0},  // cancelled
        // What was typed is kept, and the colour it shows chosen again changes no byte.
        {1, "_color", "1 0.5 0", 0xff8000, 0xff8000, "1 0.5 0", 1},
    };
    int steps = 0;
    for (const auto& each : cases) {
        auto* colour = qobject_cast<ColourField*>(open(each.entity, each.key));
        ASSERT_NE(colour, nullptr) << each.key;
        if (each.typed != nullptr) {
            colour->setText(QString::fromUtf8(each.typed));
        }
        // With no answer lined up, the dialog counts as cancelled.
        if (each.chosen) {
            m_desktop.answerColor(*each.chosen);
        }
        colour->chooseAction()->trigger();
        // The request is waited for, as it need not have been made by the time trigger returns.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !m_desktop.colorRequests.empty(); }, 2000));
        QCoreApplication::processEvents();
        EXPECT_EQ(m_desktop.colorRequests.back(), each.asked) << each.key;
        // Emptied so that the next row waits for its own request and does not pass on this one.
        m_desktop.colorRequests.clear();
        EXPECT_EQ(valueOf(each.key), each.after) << each.key;
        steps += each.steps;
        EXPECT_EQ(m_stack.count(), steps) << each.key;
    }
    m_stack.undo();
    // One undo goes straight back to the green, so the typed text and the colour chosen after it
    // were a single step.
    EXPECT_EQ(valueOf("_color"), "0 1 0");
    m_stack.undo();
    // Only entity 2 has a key named color, while entity 1 was on show. The check therefore also
    // needs undo to bring the changed entity back into the table.
    EXPECT_EQ(valueOf("color"), "255 255 255 200");
    m_stack.undo();
    EXPECT_EQ(valueOf("_color"), "1 0.5 0") << "as the file had it";
}

TEST_F(KeyEditorsTest, KeyNamesAreOfferedFromTheClassWithWhatTheyAreFor) {
    auto* field = qobject_cast<QLineEdit*>(open(1, "light", kKey));
    ASSERT_NE(field, nullptr);
    ASSERT_NE(field->completer(), nullptr);
    QAbstractItemModel* names = field->completer()->model();
    QStringList offered;
    for (int row = 0; row < names->rowCount(); ++row) {
        offered.push_back(names->index(row, 0).data().toString());
    }
    // Keys the light already has are offered as well, in the order of the class and not of the
    // alphabet.
    EXPECT_EQ(offered, (QStringList{"_color", "light", "style", "spawnflags", "target"}));
    EXPECT_EQ(names->index(1, 0).data(Qt::ToolTipRole).toString(), QStringLiteral("How bright"));
    QTest::keyClick(field, Qt::Key_Escape);
    // The key's cell says it too.
    EXPECT_EQ(pairs()->index(rowOf("_color"), kKey).data(Qt::ToolTipRole).toString(),
              QStringLiteral("_color: What colour it shines"));
    // No definitions, no list.
    m_viewer.Problems()->useDefinitions("");
    field = qobject_cast<QLineEdit*>(open(1, "light", kKey));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->completer(), nullptr);
}

// Add Pair, a key typed, Tab: the value's cell is that key's editor, and the entity open in the
// tree stays open with its new line.
TEST_F(KeyEditorsTest, TheKeyTypedAfterAddPairGivesTheValueItsEditor) {
    QDialog* window = m_viewer.GetSafeHwnd();
    window->show();
    // Without an active window Qt reports no focus widget, and the test finds the open cells
    // through the focus.
    QApplication::setActiveWindow(window);
    m_editor->selectEntity(1);
    m_editor->addPair();
    std::vector<entities::Pair> after = m_editor->edits()->copyPairsOf(1);
    // style has to be gone so that it can be typed as a new key. The table row serves as the
    // offset here, which holds as long as rows and pairs are in the same order.
    after.erase(after.begin() + rowOf("style"));
    m_editor->document().setPairs(1, after, 0, 0, QStringLiteral("Drop style"));
    QTreeView* tree = m_viewer.m_treeEntities.view();
    // Expanded before the pair is added, so that the last check notices if the new line folds the
    // entity up.
    tree->expand(tree->currentIndex());
    m_editor->addPair();
    auto* key = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(key, nullptr);
    // Whatever name the new cell proposes is replaced by the typing, not added to.
    key->selectAll();
    QTest::keyClicks(key, QStringLiteral("style"));
    QTest::keyClick(key, Qt::Key_Tab);
    QCoreApplication::processEvents();
    // Tab has closed the key's cell and moved on to the value. Finding a choice field there shows
    // that the editor was picked for the key just typed.
    auto* choice = qobject_cast<ChoiceField*>(QApplication::focusWidget());
    ASSERT_NE(choice, nullptr);
    const int flicker = choice->findData(QStringLiteral("10"));
    choice->setCurrentIndex(flicker);
    emit choice->activated(flicker);
    QCoreApplication::processEvents();
    EXPECT_EQ(valueOf("style"), "10");
    EXPECT_TRUE(tree->isExpanded(tree->currentIndex()));
}

TEST_F(KeyEditorsTest, AnEntityAddedGetsItsClasssDefaultKeys) {
    m_editor->addEntity("light");
    EXPECT_EQ(m_stack.undoText().toStdString(), "Add entity light");
    ASSERT_EQ(m_stack.count(), 1);
    // A new entity goes to the end, so the last index is the one added.
    const auto added = static_cast<std::int64_t>(m_editor->edits()->size()) - 1;
    // Defaults follow classname in the order of the class. target has no default and spawnflags
    // has both flags off, and neither is written.
    EXPECT_EQ(m_editor->edits()->copyPairsOf(static_cast<std::size_t>(added)),
              (std::vector<entities::Pair>{
                  {"classname", "light"}, {"_color", "1 1 1"}, {"light", "300"}, {"style", "0"}}));
    // A class the definitions do not know still gets its classname, and nothing more.
    m_editor->addEntity("info_null");
    EXPECT_EQ(m_editor->edits()->copyPairsOf(m_editor->edits()->size() - 1),
              (std::vector<entities::Pair>{{"classname", "info_null"}}));
}

}  // namespace
}  // namespace vantor::app
