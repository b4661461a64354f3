/*
 * Turns the fixed positions of the main window's template controls into nested Qt layouts. It
 * first checks that the controls exist and records the window size and tab order, then sets size
 * rules control by control. After that it fills one grid per group and stacks the groups above the
 * status row. Tab order and window size come last, because they depend on the finished
 * arrangement.
 */
#include "app/window_layouts.h"

#include <algorithm>

#include <QBoxLayout>
#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

#include "platform/cdialog.h"
#include "platform/dialog_layout.h"
#include "platform/path_field.h"

namespace vantor::app {

using namespace vantor::platform;

namespace {

// The main template's controls, by their place in it.
enum MainItem : std::size_t {
    // The values are used as template indexes, so the order here must match the template's. The
    // same order also becomes the tab order.
    kExit,
    kBspLabel,
    kBspPath,
    kBrowseBsp,
    kOriginalGroup,
    kExtract,
    kNewGroup,
    kNewLabel,
    kNewPath,
    kInsert,
    kEntitiesLabel,
    kEntitiesPath,
    kBrowseEntities,
    kViewEntities,
    kStatusLabel,
    kStatus,
    kVerify,
    kVerifyEntities,
    kClassnameLabel,
    kPurge,
    kClassnames,
    kRefresh,
    kMainItemCount
};

// The classname list may narrow to this share of its template width before the window stops.
constexpr int kClassnamesLeastPercent = 25;

}  // namespace

void layOutMainWindow(CDialog& dialog) {
    QDialog* window = dialog.GetSafeHwnd();
    const auto item = [&](std::size_t index) { return dialog.GetTemplateItem(index); };
    // Checked before anything is altered: with a single control missing the window keeps its
    // template positions, rather than ending up half laid out.
    for (std::size_t i = 0; i < kMainItemCount; ++i) {
        if (item(i) == nullptr) {
            return;
        }
    }
    // Taken while the template's size still stands; fitToScreen needs it at the end, once the
    // layouts are in charge.
    const QSize first = window->size();
    std::vector<QWidget*> tabOrder;
    for (std::size_t i = 0; i < kMainItemCount; ++i) {
        // Controls that Tab does not reach are left out, so the chain built at the end links only
        // real tab stops.
        if (item(i)->focusPolicy() & Qt::TabFocus) {
            tabOrder.push_back(item(i));
        }
    }
    for (const std::size_t button :
         {kExit, kBrowseBsp, kExtract, kBrowseEntities, kVerifyEntities}) {
        keepSize(*item(button));
    }
    // The crowded row of the entities file keeps to what its texts need, below the style's
    // least button width, so that it fits a small or scaled screen.
    for (const std::size_t control : {kViewEntities, kVerify, kInsert, kPurge, kRefresh}) {
        // The cast is unchecked: the template must hold push buttons at these places.
        auto* button = static_cast<QPushButton*>(item(control));
        const QStyle* style = button->style();
        const int width = button->fontMetrics().horizontalAdvance(button->text()) +
                          2 * style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button) +
                          2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button);
        // Never narrower than tall. With a text of 10 pixels, a margin of 4 and a frame of 1 the
        // width comes to 20, so a button 24 high becomes 24 wide.
        button->setFixedSize(std::max(width, button->height()), button->height());
    }
    for (const std::size_t path : {kBspPath, kNewPath, kEntitiesPath}) {
        if (auto* field = dynamic_cast<PathField*>(item(path))) {
            field->setCutInTheMiddle(true);
        }
    }
    for (const std::size_t label :
         {kBspLabel, kNewLabel, kEntitiesLabel, kStatusLabel, kClassnameLabel}) {
        auto* text = static_cast<QLabel*>(item(label));
        text->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        // A fixed width keeps a label at its text's size, leaving the spare width of the row to
        // the field beside it.
        text->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    }
    QWidget* classnames = item(kClassnames);
    // Multiplying before dividing matters in integers: a list 130 wide gives 3250 / 100 = 32,
    // whereas 25 / 100 on its own would be 0.
    classnames->setMinimumWidth(classnames->width() * kClassnamesLeastPercent / 100);
    classnames->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    classnames->setFixedHeight(classnames->height());

    auto* original = static_cast<QGroupBox*>(item(kOriginalGroup));
    auto* newMap = static_cast<QGroupBox*>(item(kNewGroup));
    for (QGroupBox* group : {original, newMap}) {
        // The group now holds its controls; they take the clicks.
        group->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    }

    auto* originalGrid = new QGridLayout(original);
    originalGrid->addWidget(item(kBspLabel), 0, 0);
    originalGrid->addWidget(item(kBspPath), 0, 1);
    originalGrid->addWidget(item(kBrowseBsp), 0, 2);
    auto* mapButtons = new QHBoxLayout;
    mapButtons->addWidget(item(kExtract));
    mapButtons->addWidget(item(kVerifyEntities));
    mapButtons->addStretch(1);
    // Row 1, from column 1, one row high and two columns wide: the buttons start under the path
    // field and may run on under the browse button.
    originalGrid->addLayout(mapButtons, 1, 1, 1, 2);
    // Spare width goes to the path column, so the label and browse columns stay narrow.
    originalGrid->setColumnStretch(1, 1);

    auto* newGrid = new QGridLayout(newMap);
    newGrid->addWidget(item(kNewLabel), 0, 0);
    newGrid->addWidget(item(kNewPath), 0, 1);
    newGrid->addWidget(item(kEntitiesLabel), 1, 0);
    newGrid->addWidget(item(kEntitiesPath), 1, 1);
    newGrid->addWidget(item(kBrowseEntities), 1, 2);
    auto* entityButtons = new QHBoxLayout;
    for (const std::size_t control : {kViewEntities, kVerify, kInsert}) {
        entityButtons->addWidget(item(control));
    }
    entityButtons->addSpacing(entityButtons->spacing());
    entityButtons->addWidget(item(kClassnameLabel));
    // The only stretch in this row, so the classname list takes up the slack when the window
    // widens and gives way when it narrows.
    entityButtons->addWidget(classnames, 1);
    entityButtons->addWidget(item(kPurge));
    entityButtons->addWidget(item(kRefresh));
    // Spans all three columns from the left edge, so this long row does not have to fit beneath
    // the path field alone.
    newGrid->addLayout(entityButtons, 2, 0, 1, 3);
    newGrid->setColumnStretch(1, 1);

    auto* statusRow = new QHBoxLayout;
    statusRow->addWidget(item(kStatusLabel));
    statusRow->addWidget(item(kStatus), 1);
    statusRow->addWidget(item(kExit));

    auto* rows = new QVBoxLayout(window);
    rows->addWidget(original);
    rows->addWidget(newMap);
    // Soaks up extra height, keeping the groups at the top and the status row at the bottom.
    rows->addStretch(1);
    rows->addLayout(statusRow);

    // Moving the controls into their groups must not change the template's tab order.
    for (std::size_t i = 1; i < tabOrder.size(); ++i) {
        // Links neighbours pairwise, so three stops take two calls. It has to follow the layouts,
        // since adding a control to a group's layout gives it a new parent.
        QWidget::setTabOrder(tabOrder[i - 1], tabOrder[i]);
    }
    fitToScreen(*window, first);
}

}  // namespace vantor::app
