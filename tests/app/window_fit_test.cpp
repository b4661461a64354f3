// The main window fits the desktop: it follows the desktop's font, stretches its fields, keeps
// its buttons, cuts long paths in the middle, remembers where it was, and takes the keys users
// look for.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QApplication>
#include <QFont>
#include <QLayout>
#include <QScreen>
#include <QTest>

#include "platform/path_field.h"
#include "res/resource.h"
#include "tests/app/main_window_fixture.h"
#include "tests/app/sample_map.h"

namespace vantor::test {
namespace {

using namespace vantor::platform;

// Drives the real window through the resizing, closing and reopening a user would do, and reads
// sizes and texts back from its controls.
class WindowFitTest : public MainWindowTest {
protected:
    QDialog* window() const { return m_window.GetSafeHwnd(); }
    void resizeTo(QSize size) {
        window()->resize(size);
        // Applies the new layout at once. Otherwise the controls could still have their old sizes
        // when the test reads them.
        window()->layout()->activate();
    }
    void press(QKeyCombination keys) {
        // The window is made active and a button gets the focus, so the shortcut is not first
        // taken by a text field.
        QApplication::setActiveWindow(window());
        button(IDC_REFRESH)->setFocus();
        QTest::keyClick(window(), keys.key(), keys.keyboardModifiers());
    }
};

TEST_F(WindowFitTest, FieldsStretchWithTheWindowAndButtonsKeepTheirSize) {
    const int ids[] = {
        IDOK,      IDC_BROWSE_BSP, IDC_EXTRACT_ENTITIES, IDC_BROWSE_ENTITIES, IDC_VIEW_ENTITIES,
        IDC_PURGE, IDC_REFRESH};
    // The minimum size is the hardest case for keeping controls inside the window, so the widths
    // tested start there and grow by 200 and 600.
    const QSize least = window()->minimumSize();
    ASSERT_FALSE(least.isEmpty());
    std::vector<QSize> buttons;
    for (const int id : ids) {
        // Sizes are taken before the first resize and serve as the reference for each width.
        buttons.push_back(m_window.GetDlgItem(id)->size());
    }
    int previous = 0;
    for (const int width : {least.width(), least.width() + 200, least.width() + 600}) {
        SCOPED_TRACE(width);
        resizeTo({width, least.height()});
        for (const int field : {IDC_BSP_PATH, IDC_NEW_BSP_PATH, IDC_ENTITIES_PATH, IDC_STATUS}) {
            // The path fields share their rows with other controls, so they are only held to more
            // than a third of the status field's last width. On the first pass previous is 0, and
            // any visible width will do.
            EXPECT_GT(m_window.GetDlgItem(field)->width(), previous / 3) << field;
        }
        // The status field must grow strictly with each step, which shows that the extra width
        // goes to the fields.
        EXPECT_GT(m_window.GetDlgItem(IDC_STATUS)->width(), previous);
        previous = m_window.GetDlgItem(IDC_STATUS)->width();
        for (std::size_t i = 0; i < std::size(ids); ++i) {
            EXPECT_EQ(m_window.GetDlgItem(ids[i])->size(), buttons[i]) << ids[i];
        }
        // Every control stays inside the window.
        for (const int id : ids) {
            const QRect place(m_window.GetDlgItem(id)->mapTo(window(), QPoint(0, 0)),
                              m_window.GetDlgItem(id)->size());
            EXPECT_TRUE(window()->rect().contains(place)) << id;
        }
    }
}

TEST_F(WindowFitTest, TheWindowFollowsTheDesktopsFontAndNeverOpensLargerThanTheScreen) {
    EXPECT_EQ(window()->font(), QApplication::font());
    const QRect area = window()->screen()->availableGeometry();
    EXPECT_LE(window()->width(), area.width());
    EXPECT_LE(window()->height(), area.height());
    // A large desktop font: the window grows with it, but stays within the screen.
    m_window.DestroyWindow();
    // The font belongs to the whole application, so the old one is kept and put back below before
    // the window is created again. Later tests would otherwise run with the doubled size.
    const QFont desktop = QApplication::font();
    QFont large = desktop;
    large.setPointSize(desktop.pointSize() * 2);
    QApplication::setFont(large);
    // The window is created anew under the large font, so the checks below concern how it opens
    // and not how it reacts to a change while open.
    ASSERT_TRUE(m_window.Create());
    EXPECT_EQ(window()->font().pointSize(), large.pointSize());
    EXPECT_LE(window()->width(), area.width());
    EXPECT_LE(window()->height(), area.height());
    m_window.DestroyWindow();
    QApplication::setFont(desktop);
    ASSERT_TRUE(m_window.Create());
}

TEST_F(WindowFitTest, ALongPathIsCutInTheMiddleWithTheWholeOneInItsField) {
    // The folder name alone is 120 characters, too long for the field at the window's smallest
    // width. The path is only displayed, so no such file is needed.
    const std::string map = m_dir.file(std::string(120, 'd') + "/deep_map.bsp");
    m_window.m_strBspPath = map;
    m_window.UpdateData(FALSE);
    auto* field = dynamic_cast<PathField*>(m_window.GetDlgItem(IDC_BSP_PATH));
    ASSERT_NE(field, nullptr);
    resizeTo(window()->minimumSize());
    // Cutting affects what is drawn, not the field's text, so reading the field still gives a
    // usable path.
    EXPECT_EQ(field->text().toStdString(), map) << "the field keeps the whole path";
    EXPECT_TRUE(field->textIsCut());
    m_window.m_strBspPath = "short.bsp";
    m_window.UpdateData(FALSE);
    // A short path after a long one must clear the cut state, at the same width.
    EXPECT_FALSE(field->textIsCut());
}

TEST_F(WindowFitTest, TheWindowComesBackWhereItWasAtTheSizeItHad) {
    // Larger than the minimum by 40 and 30, so a window that merely opened at its smallest size
    // would fail.
    const QSize size = window()->minimumSize() + QSize(40, 30);
    resizeTo(size);
    window()->move(20, 10);
    // On a real X server the geometry asked for arrives as an event a moment later.
    static_cast<void>(QTest::qWaitFor(
        [&] { return window()->size() == size && window()->pos() == QPoint(20, 10); }));
    // The position is recorded as the window really got it, since the platform need not place it
    // exactly at the point asked.
    const QRect where = window()->geometry();
    m_window.DestroyWindow();
    ASSERT_TRUE(m_window.Create());
    static_cast<void>(QTest::qWaitFor([&] { return window()->size() == size; }));
    EXPECT_EQ(window()->size(), size);
    // The offscreen platform's made-up frame shifts a restored window by a few pixels, where a
    // real window manager puts it back exactly.
    EXPECT_LE((window()->geometry().topLeft() - where.topLeft()).manhattanLength(), 10);
}

// Each shortcut must be named in its button's tooltip and click that button exactly once. Ctrl+Q
// comes last because it closes the window, after which no other shortcut could be tried.
TEST_F(WindowFitTest, ShortcutsPressTheirButtonsAndTheTooltipsNameThem) {
    const struct {
        QKeyCombination keys;
        int button;
        const char* shown;
    } shortcuts[] = {
        {Qt::CTRL | Qt::Key_O, IDC_BROWSE_BSP, "Ctrl+O"},
        {Qt::CTRL | Qt::SHIFT | Qt::Key_O, IDC_BROWSE_ENTITIES, "Ctrl+Shift+O"},
        {QKeyCombination(Qt::Key_F5), IDC_REFRESH, "F5"},
        {Qt::CTRL | Qt::Key_Q, IDOK, "Ctrl+Q"},
    };
    for (const auto& [keys, id, shown] : shortcuts) {
        SCOPED_TRACE(shown);
        EXPECT_NE(button(id)->toolTip().indexOf(QString::fromLatin1(shown)), -1);
        int clicks = 0;
        const auto connection =
            QObject::connect(button(id), &QPushButton::clicked, [&clicks] { ++clicks; });
        press(keys);
        // The handler refers to a local counter that ends with this pass of the loop, so it is
        // removed before then.
        QObject::disconnect(connection);
        EXPECT_EQ(clicks, 1);
    }
    EXPECT_EQ(m_window.ModalResult(), IDOK) << "Ctrl+Q closed the window as EXIT does";
}

// Before any file is chosen both dialogs start in the working folder. Afterwards each follows its
// own field, which the two different folders make visible.
TEST_F(WindowFitTest, BrowseStartsInTheFolderOfTheChosenFileElseInTheWorkingFolder) {
    const std::string working = m_dir.path();
    click(IDC_BROWSE_BSP);
    click(IDC_BROWSE_ENTITIES);
    ASSERT_EQ(m_desktop.fileRequests.size(), 2u);
    EXPECT_EQ(m_desktop.fileRequests[0].initialDirectory, working);
    EXPECT_EQ(m_desktop.fileRequests[1].initialDirectory, working);

    ASSERT_EQ(::mkdir(m_dir.file("maps").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(m_dir.file("texts").c_str(), 0700), 0);
    writeSampleMap(m_dir.file("maps/dm.bsp"));
    writeFile(m_dir.file("texts/e.txt"), "");
    browseBsp(m_dir.file("maps/dm.bsp"));
    browseEntities(m_dir.file("texts/e.txt"));
    // Choosing the files opened dialogs too, so the record is emptied and the indexes below refer
    // to the next two clicks.
    m_desktop.fileRequests.clear();
    click(IDC_BROWSE_BSP);
    click(IDC_BROWSE_ENTITIES);
    ASSERT_EQ(m_desktop.fileRequests.size(), 2u);
    EXPECT_EQ(m_desktop.fileRequests[0].initialDirectory, m_dir.file("maps"));
    EXPECT_EQ(m_desktop.fileRequests[1].initialDirectory, m_dir.file("texts"));
}

}  // namespace
}  // namespace vantor::test
