#include "app/entity_tree_ctrl.h"

#include <QApplication>
#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTreeView>

#include "entities/entity_tree_fill.h"

namespace vantor::app {

namespace {

// The texts take most of the row; the targetnames and counts the rest.
constexpr int kTextColumnPercent = 62;

// Paints an entity's place in the file at the right of its name, in the quieter text colour.
class PlaceDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const QString place = index.data(EntityTreeModel::kPlaceRole).toString();
        if (place.isEmpty()) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        // The row's background spans the cell; the name keeps to the room the place leaves.
        QStyleOptionViewItem full(option);
        initStyleOption(&full, index);
        full.text.clear();
        const QWidget* widget = option.widget;
        QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &full, painter, widget);
        const int placeWidth = option.fontMetrics.horizontalAdvance(place) +
                               2 * option.fontMetrics.horizontalAdvance(QLatin1Char(' '));
        QStyleOptionViewItem name(option);
        name.rect.setRight(option.rect.right() - placeWidth);
        // Cut where the style would not elide the name.
        painter->save();
        painter->setClipRect(name.rect, Qt::IntersectClip);
        QStyledItemDelegate::paint(painter, name, index);
        painter->restore();
        const QPalette::ColorGroup group =
            (option.state & QStyle::State_Enabled) == 0  ? QPalette::Disabled
            : (option.state & QStyle::State_Active) != 0 ? QPalette::Active
                                                         : QPalette::Inactive;
        painter->save();
        painter->setPen(option.palette.color(group, (option.state & QStyle::State_Selected) != 0
                                                        ? QPalette::HighlightedText
                                                        : QPalette::PlaceholderText));
        const int margin = option.fontMetrics.horizontalAdvance(QLatin1Char(' '));
        const QRect room = option.rect.adjusted(margin, 0, -margin, 0);
        // In a narrow column the place is cut as the style cuts any text, not at the cell's edge.
        painter->drawText(room, Qt::AlignRight | Qt::AlignVCenter,
                          option.fontMetrics.elidedText(place, Qt::ElideRight, room.width()));
        painter->restore();
    }
};

}  // namespace

bool CEntityTreeCtrl::Attach(QWidget* widget) {
    auto* tree = qobject_cast<QTreeView*>(widget);
    if (tree == nullptr || !CWnd::Attach(widget)) {
        return false;
    }
    if (m_model == nullptr || m_model->QObject::parent() != tree) {
        m_model = new EntityTreeModel(tree);
        tree->setModel(m_model);
        tree->setItemDelegateForColumn(EntityTreeModel::kBesideColumn, new PlaceDelegate(tree));
        // The texts take what the window gains when it grows; the names beside them keep their
        // width.
        QHeaderView* header = tree->header();
        header->show();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(EntityTreeModel::kTextColumn, QHeaderView::Stretch);
        tree->setColumnWidth(EntityTreeModel::kBesideColumn,
                             tree->width() * (100 - kTextColumnPercent) / 100);
    }
    return true;
}

void CEntityTreeCtrl::FillFrom(const std::string& path) {
    if (m_model == nullptr) {
        return;
    }
    m_model->beginFill();
    entities::FillEntityTree(path, m_model->tree());
    m_model->endFill();
}

void CEntityTreeCtrl::FillFrom(fileio::ByteSource& source,
                               std::vector<entities::TreeItem>* entityItems) {
    if (m_model == nullptr) {
        return;
    }
    m_model->beginFill();
    entities::FillEntityTree(source, m_model->tree(), entityItems);
    m_model->endFill();
}

void CEntityTreeCtrl::SetFilter(const std::string& text) {
    if (m_model == nullptr) {
        return;
    }
    m_model->setFilter(text);
    const EntityIndex& index = m_model->entityIndex();
    if (index.filtered() && index.shownEntityTotal() <= kExpandLimit) {
        // A narrow filter shows the entities themselves, each with its name beside it.
        view()->expandToDepth(0);
    }
}

QTreeView* CEntityTreeCtrl::view() const {
    return static_cast<QTreeView*>(GetSafeHwnd());
}

}  // namespace vantor::app
