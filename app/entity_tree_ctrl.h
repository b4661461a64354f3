#pragma once

#include <string>
#include <vector>

#include <QPointer>

#include "app/entity_tree_model.h"
#include "fileio/byte_source.h"
#include "platform/cwnd.h"

class QTreeView;

namespace vantor::app {

// The viewer's tree control: a tree view over the compact entity tree, with the column beside
// the texts and the filter.
class CEntityTreeCtrl : public platform::CWnd {
public:
    // A filter that leaves at most this many entities opens their classname items.
    static constexpr std::size_t kExpandLimit = 2000;

    bool Attach(QWidget* widget) override;

    // Builds the tree anew from the entity text file at path.
    void FillFrom(const std::string& path);
    // The same from text in memory; entityItems receives each entity's item in file order.
    void FillFrom(fileio::ByteSource& source, std::vector<entities::TreeItem>* entityItems);

    // Shows only the entities with a line that contains text (bytes), ignoring case; empty
    // shows everything.
    void SetFilter(const std::string& text);

    QTreeView* view() const;
    EntityTreeModel* model() const { return m_model.data(); }

private:
    QPointer<EntityTreeModel> m_model;
};

}  // namespace vantor::app
