#pragma once

#include <string>

#include <QPointer>

#include "app/entity_tree_model.h"
#include "platform/cwnd.h"

class QTreeView;

namespace vantor::app {

// The viewer's tree control: a tree view over the compact entity tree.
class CEntityTreeCtrl : public platform::CWnd {
public:
    bool Attach(QWidget* widget) override;

    // Builds the tree anew from the entity text file at path.
    void FillFrom(const std::string& path);

    QTreeView* view() const;
    EntityTreeModel* model() const { return m_model.data(); }

private:
    QPointer<EntityTreeModel> m_model;
};

}  // namespace vantor::app
