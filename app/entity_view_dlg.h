#pragma once

#include <string>

#include <QUndoStack>

#include "app/entity_tree_ctrl.h"
#include "platform/cdialog.h"

namespace vantor::app {

// "BSP Entities": the entities of an entity text file as a tree grouped by classname.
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

protected:
    void DoDataExchange(platform::CDataExchange* pDX) override;
    platform::BOOL OnInitDialog() override;

private:
    // The filter field above the tree, in a band the window grows by; Ctrl+F goes to it.
    void addFilterField();
    // The rows in Qt layouts: the fields and the tree stretch, Exit keeps its size.
    void layOut(QWidget& findLabel, QWidget& findField);
};

// The program's one viewer; Extract Entities sets its two strings before every run.
extern CEntityViewDlg g_entityViewDlg;

}  // namespace vantor::app
