#include "app/entity_tree_ctrl.h"

#include <QHeaderView>
#include <QTreeView>

#include "entities/entity_tree_fill.h"

namespace vantor::app {

namespace {

// The texts take most of the row; the targetnames and counts the rest.
constexpr int kTextColumnPercent = 62;

}  // namespace

bool CEntityTreeCtrl::Attach(QWidget* widget) {
    auto* tree = qobject_cast<QTreeView*>(widget);
    if (tree == nullptr || !CWnd::Attach(widget)) {
        return false;
    }
    if (m_model == nullptr || m_model->QObject::parent() != tree) {
        m_model = new EntityTreeModel(tree);
        tree->setModel(m_model);
        // The texts take what the window gains when it grows; the names beside them keep their
        // width.
        QHeaderView* header = tree->header();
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
