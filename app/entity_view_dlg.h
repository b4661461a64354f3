#pragma once

#include <functional>
#include <string>
#include <vector>

#include <QGridLayout>
#include <QPointer>
#include <QSplitter>
#include <QUndoStack>

#include "app/entity_editor_panel.h"
#include "app/entity_filter_field.h"
#include "app/entity_tree_ctrl.h"
#include "app/problems_list.h"
#include "platform/cdialog.h"

namespace vantor::app {

// "BSP Entities": the entities of an entity text file as a tree grouped by classname, with an
// editor of the selected entity's keys and values beside it. It stays open beside the main
// window.
class CEntityViewDlg : public platform::CDialog {
public:
    explicit CEntityViewDlg(platform::CDialog* parent = nullptr);
    ~CEntityViewDlg() override;

    void FillEntityTree();

    std::string m_strEntitiesPath;
    CEntityTreeCtrl m_treeEntities;
    std::string m_strBspPath;
    // The main window's undo stack, for the steps taken here; null when there is none.
    QUndoStack* m_pUndoStack = nullptr;
    // How the main window runs an undo (true) or a redo on that stack.
    std::function<void(bool undo)> m_runStep;

    // Opens the viewer without a modal loop, or brings it forward when it already shows this
    // map; with unsaved edits of another file it asks first. False when the user kept them.
    bool Show();
    bool IsOpen() const;
    // With unsaved edits, asks whether to save them before doing something: true when the
    // caller may go on.
    bool AskToKeepEdits(const std::string& caption, const std::string& doing);
    // Unsaved edits of the file at path (any spelling of it).
    bool HasUnsavedEditsOf(const std::string& path) const;
    EntityEditorPanel* Editor() const { return m_editor.data(); }
    // The document of the file being edited here; null when the viewer edits none.
    EntityDocument* Document() const;
    ProblemsList* Problems() const { return m_problems.data(); }
    // Shows the editor beside the tree, the window growing for it.
    void RevealEditor();

    // The viewer's own way in, for a map of any variant the core reads: its entities exported
    // into "entities.txt" beside it, asked as Extract asks, then shown for editing. False when
    // nothing was opened (the status line says why).
    bool OpenMap(const std::string& map);
    void OnOpenMap();
    // The map the entities came from, rebuilt with the entities file shown here into the new
    // map's usual path; a text that fails the check is written only when the user says so.
    void OnWriteNewMap();

    bool OnDragFiles(const std::vector<std::string>& files) override;
    void OnDragRefused(const std::vector<std::string>& files) override;
    void OnDropFiles(const std::vector<std::string>& files) override;

protected:
    void DoDataExchange(platform::CDataExchange* pDX) override;
    platform::BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

private:
    // The filter field above the tree, in a band the window grows by; Ctrl+F goes to it.
    void addFilterField();
    // The rows in Qt layouts: the fields and the tree stretch, Exit keeps its size.
    void layOut(QWidget& findLabel, QWidget& findField);
    // The keys that work anywhere in the viewer: save, undo and redo.
    void addKeys();
    // Down or Enter in Find: the first shown entity, at its line that matched.
    void enterTree();
    // Open Map and Write New Map, in a tool bar above the rest.
    QWidget* addMapActions();
    void say(const std::string& text);
    // Keeps where the splitters stand, for the next time the viewer opens.
    void keepSplitters();

    QPointer<EntityEditorPanel> m_editor;
    QPointer<EntityFilterField> m_findField;
    QPointer<ProblemsList> m_problems;
    QPointer<QSplitter> m_besideSplitter;
    QPointer<QSplitter> m_belowSplitter;
    std::string m_shownBspPath;
    QGridLayout* m_grid = nullptr;
};

// The program's one viewer; Extract Entities sets its two strings before every run.
extern CEntityViewDlg g_entityViewDlg;

}  // namespace vantor::app
