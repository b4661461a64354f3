#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include <QPointer>
#include <QWidget>

#include "app/entity_document.h"
#include "app/first_paint_watch.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QAction;
class QPushButton;
class QStringListModel;
class QTableView;
class QUndoStack;

namespace vantor::app {

class CEntityTreeCtrl;
class EntityPairsModel;

// The viewer's editor: the selected entity's keys and values beside the tree, the buttons that
// change pairs and entities, the references of an entity and a status line. The entities are the
// document's; the panel shows what it reports and turns the user's actions into its steps.
class EntityEditorPanel final : public QWidget {
public:
    EntityEditorPanel(CEntityTreeCtrl& tree, QWidget* parent);
    ~EntityEditorPanel() override;

    // The window's stack, for the steps made here; without one the document keeps its own.
    void setUndoStack(QUndoStack* stack);
    EntityDocument& document() { return m_document; }
    const EntityDocument& document() const { return m_document; }

    // Fills the tree from the file, then, once the tree has been drawn, reads the file for
    // editing; a file that cannot be edited (not readable, or not entity text) stays shown as
    // the tree shows it, read-only, and the status says why.
    void open(const std::string& path);
    // Lets the file go: steps left on the stack do nothing from now on.
    void close();

    bool editing() const { return m_document.editing(); }
    // The entities being edited; null when not editing.
    const entities::EntityEdits* edits() const { return m_document.edits(); }
    // Called after every step taken, undone or redone, and after the file was read anew, once the
    // tree shows it.
    void setChangedHandler(std::function<void()> onChanged) { m_onChanged = std::move(onChanged); }
    // Asked to show an entity the filter hides: the filter is cleared by whoever owns it.
    void setClearFilter(std::function<void()> clearFilter) {
        m_clearFilter = std::move(clearFilter);
    }
    bool unsaved() const { return m_document.unsaved(); }
    const std::string& path() const { return m_path; }
    QString status() const;
    void setStatus(const QString& text);

    // Saves the edits; false when they were not saved (the status line says why).
    bool save();
    // With unsaved edits, asks whether to save them first: true when the caller may go on (saved
    // or discarded), false on cancel.
    bool askToKeepEdits(const std::string& caption, const std::string& doing);

    // The entity (in file order) shown in the table; -1 for none.
    std::int64_t shownEntity() const;
    // Selects the entity in the tree (opening its classname) and shows its pairs.
    void selectEntity(std::int64_t entity, int pair = -1);
    // Follows the link of the table's current row to the entity it names.
    bool followLink();
    void findReferences();
    QTableView* table() const { return m_table; }
    QListWidget* references() const { return m_references; }

    // The buttons' actions, for the keys and the tests.
    void addPair();
    void deletePairs();
    void movePair(int by);
    void addEntity(const std::string& classname);
    void duplicateEntities();
    void deleteEntities();
    // The chosen entities as text on the clipboard; the entities of the clipboard's text added
    // as one step, refused whole when the grammar refuses it.
    void copyEntities();
    void pasteEntities();
    // Shows the entity, noting the one shown before for Back.
    void goTo(std::int64_t entity);
    void goBack();
    void goForward();

private:
    void buildWidgets();
    void loadForEditing();
    // The file changed on disk: read again, or with unsaved edits, as the user says.
    void fileChangedOnDisk();
    void refill(const EditPlace& place);
    // After a change of one entity's pairs that keeps its classname item: its lines in place,
    // no refill. False when the tree must be shown anew.
    bool updateInPlace(const EditPlace& place);
    void indexEntities(const std::vector<std::uintptr_t>& entityItems);
    void showSelection();
    // The line under the table that names the entities targeting the one shown.
    void showTargetedBy();
    // The keys the chosen entities share, for typing one value for all of them.
    void showShared();
    void selectEntities(const std::vector<std::int64_t>& entities);
    bool editShared(int row, int column, const std::string& bytes);
    // Shows entity, clearing the filter when it hides it; false when there is no such entity.
    bool reveal(std::int64_t entity);
    // Back or Forward: the last entity of from shown, the one shown now kept in to.
    void retrace(std::vector<std::int64_t>& from, std::vector<std::int64_t>& to,
                 const QString& none);
    // Back and Forward keep to the entities they named as entities come and go; one that went
    // is left out.
    void followHistory(const EditPlace& change);
    // After entities were added after the last one: the tree takes them in place. False when
    // it must be shown anew.
    bool appendInPlace(const EditPlace& place);
    // After the last entities were taken out (an addition undone): the tree lets them go in
    // place. False when it must be shown anew.
    bool removeInPlace(const EditPlace& place);
    // The classname items open in the tree, by text, and opened again after it was shown anew.
    std::set<QString> openClassnames() const;
    void reopenClassnames(const std::set<QString>& open);
    void enableButtons();
    std::vector<std::int64_t> selectedEntities() const;
    QString nameOf(std::int64_t entity) const;
    // The class of the entity the table shows, when the definitions know it and the table
    // shows one entity.
    const entities::ResolvedClass* shownClass() const;
    bool editPair(int row, int column, const std::string& bytes);
    // The key typed into the row Add Pair made: the pair added as a step, or refused.
    bool addTypedPair(std::vector<entities::Pair> after, const std::string& key);
    void pushPairs(std::int64_t entity, std::vector<entities::Pair> after, int pairBefore,
                   int pairAfter, const QString& text);

    CEntityTreeCtrl& m_tree;
    EntityDocument m_document;
    std::string m_path;
    std::function<void()> m_onChanged;
    std::function<void()> m_clearFilter;
    std::int64_t m_shown = -1;
    // The file being opened: which opening (a later one cancels it), its stamp when the tree
    // was filled and the tree's entity items in file order.
    std::uint64_t m_opening = 0;
    std::optional<fileio::FileStamp> m_openedStamp;
    std::vector<std::uintptr_t> m_openedItems;
    QPointer<FirstPaintWatch> m_firstPaint;

    EntityPairsModel* m_pairs = nullptr;
    QTableView* m_table = nullptr;
    QListWidget* m_references = nullptr;
    QLabel* m_status = nullptr;
    QLineEdit* m_classname = nullptr;
    QStringListModel* m_classnames = nullptr;  // the file's classnames, for completion
    QLabel* m_targetedBy = nullptr;
    std::vector<QAction*> m_pairActions;
    std::vector<QAction*> m_entityActions;
    QAction* m_addEntity = nullptr;
    QAction* m_paste = nullptr;
    QAction* m_back = nullptr;
    QAction* m_forward = nullptr;
    QAction* m_save = nullptr;
    // The entities chosen together while the table shows their shared keys; else empty.
    std::vector<std::int64_t> m_chosen;
    // The entities shown before and after the one shown, as links were followed.
    std::vector<std::int64_t> m_history;
    std::vector<std::int64_t> m_ahead;
};

}  // namespace vantor::app
