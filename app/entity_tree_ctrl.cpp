#include "app/entity_tree_ctrl.h"

#include <QTreeView>

#include "entities/entity_tree.h"

namespace vantor::app {

bool CEntityTreeCtrl::Attach(QWidget* widget) {
    auto* tree = qobject_cast<QTreeView*>(widget);
    if (tree == nullptr || !CWnd::Attach(widget)) {
        return false;
    }
    if (m_model == nullptr || m_model->QObject::parent() != tree) {
        m_model = new EntityTreeModel(tree);
        tree->setModel(m_model);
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

QTreeView* CEntityTreeCtrl::view() const {
    return static_cast<QTreeView*>(GetSafeHwnd());
}

}  // namespace vantor::app
