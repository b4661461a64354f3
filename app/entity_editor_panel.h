#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <QPointer>
#include <QWidget>

#include "app/entity_edit_steps.h"
#include "app/first_paint_watch.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QStringListModel;
class QTableView;
class QUndoStack;

namespace vantor::app {

class CEntityTreeCtrl;
class EntityPairsModel;

// The viewer's editor: the selected entity's keys and values beside the tree, the buttons that
// change pairs and entities, the references of an entity and a status line. Every change is a
// step on the window's undo stack; the tree is shown again from the edited text after each.
class EntityEditorPanel final : public QWidget {
public:
    EntityEditorPanel(CEntityTreeCtrl& tree, QWidget* parent);
    ~EntityEditorPanel() override;

    // The window's stack, for the steps made here; without one the panel keeps its own.
    void setUndoStack(QUndoStack* stack);
    // Called after every save that wrote the file.
    void setSavedHandler(std::function<void(const std::string& path)> onSaved) {
        m_onSaved = std::move(onSaved);
    }

    // Fills the tree from the file, then, once the tree has been drawn, reads the file for
    // editing; a file that cannot be edited (not readable, or not entity text) stays shown as
    // the tree shows it, read-only, and the status says why.
    void open(const std::string& path);
    // Lets the file go: steps left on the stack do nothing from now on.
    void close();

    bool editing() const { return m_session != nullptr; }
    // The entities being edited; null when not editing.
    const entities::EntityEdits* edits() const { return m_session ? &m_session->edits : nullptr; }
    // Called after every step taken, undone or redone, once the tree shows it.
    void setChangedHandler(std::function<void()> onChanged) { m_onChanged = std::move(onChanged); }
    bool unsaved() const { return m_session && m_session->unsaved(); }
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

private:
    void buildWidgets();
    void loadForEditing();
    void refill(const EditPlace& place);
    // After a change of one entity's pairs that keeps its classname item: its lines in place,
    // no refill. False when the tree must be shown anew.
    bool updateInPlace(const EditPlace& place);
    void indexEntities(const std::vector<std::uintptr_t>& entityItems);
    void indexLinksAndPlaces(bool classnamesToo);
    void showSelection();
    void enableButtons();
    std::vector<std::int64_t> selectedEntities() const;
    QString nameOf(std::int64_t entity) const;
    bool editPair(int row, int column, const std::string& bytes);
    void pushPairs(std::int64_t entity, std::vector<entities::Pair> after, int pairBefore,
                   int pairAfter, const QString& text);

    CEntityTreeCtrl& m_tree;
    std::string m_path;
    std::shared_ptr<EntityEditSession> m_session;
    QUndoStack* m_undoStack = nullptr;
    std::function<void(const std::string&)> m_onSaved;
    std::function<void()> m_onChanged;
    // Entities in file order and the tree's entity ordinals; -1 where an entity has no item.
    std::vector<std::int64_t> m_ordinalOfEntity;
    std::vector<std::int64_t> m_entityOfOrdinal;
    std::unordered_map<std::string, std::int64_t> m_targetnames;  // the first entity of each
    // Each entity's targetname and number of pairs when the names and places were last read.
    std::vector<std::string> m_targetnameOf;
    std::vector<std::size_t> m_pairCountOf;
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
    std::vector<QPushButton*> m_pairButtons;
    std::vector<QPushButton*> m_entityButtons;
    QPushButton* m_addEntity = nullptr;
    QPushButton* m_save = nullptr;
};

}  // namespace vantor::app
