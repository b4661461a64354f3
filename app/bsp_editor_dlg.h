#pragma once

#include <string>
#include <vector>

#include <QIcon>

#include "bsp/export_entities.h"
#include "controls/column_combo_box.h"
#include "entities/purge_undo.h"
#include "entities/verify_entity_file.h"
#include "platform/cdialog.h"
#include "platform/cwnd.h"

namespace vantor::app {

using platform::BOOL;
using platform::UINT;

// The main window: the three paths, the status line, the classname combo box and every command.
class CBspEditorDlg : public platform::CDialog {
public:
    explicit CBspEditorDlg(platform::CDialog* parent = nullptr);

    // Operations the commands share.
    int ProbeBspFile();
    void ExportEntityLump(int openAfter);
    void OpenExportedEntities();
    void CensusClassnames();
    void PurgeClassname();
    void RebuildBspWithEntities();

    // Command handlers.
    void OnBrowseBsp();
    void OnExtractEntities();
    void OnVerifyEntities();
    void OnKillfocusNewBspPath();
    void OnBrowseEntities();
    void OnViewEntities();
    void OnVerify();
    void OnInsertEntities();
    void OnEditchangeClassnames();
    void OnRefresh();
    void OnPurge();
    // Ctrl+Z: puts back the text the last purge replaced, while the file is still what it wrote.
    void OnUndoPurge();

    // A map or an entities file taken as if it had been chosen in its Browse dialog: from the
    // command line, from a drop, or from the dialog itself.
    void ChooseBspFile(const std::string& path);
    void ChooseEntitiesFile(const std::string& path);
    // Takes m_strStartBsp and m_strStartEntities, once the window is up.
    void OpenStartFiles();

    bool OnDragFiles(const std::vector<std::string>& files) override;
    void OnDropFiles(const std::vector<std::string>& files) override;

    // The system menu's commands; the About box for IDM_ABOUTBOX whatever its low four bits.
    void OnSysCommand(UINT nID);
    QIcon OnQueryDragIcon() const { return m_hIcon; }

    bool OnCommand(int id, int notification) override;

    // Puts text into the status line and shows it at once.
    void SetStatus(const std::string& text);

    platform::CControl<controls::CColumnComboBox> m_comboClassnames;
    platform::CButton m_btnVerifyEntities;
    platform::CButton m_btnPurge;
    platform::CButton m_btnVerify;
    platform::CButton m_btnViewEntities;
    platform::CButton m_btnInsertEntities;
    platform::CButton m_btnExtractEntities;
    platform::CButton m_btnBrowseEntities;
    platform::CButton m_btnBrowseBsp;
    std::string m_strEntitiesPath;
    std::string m_strNewBspPath;
    std::string m_strBspPath;
    std::string m_strStatus;
    std::string m_strClassname;
    QIcon m_hIcon;
    // The files of the command line, taken when the window opens; empty for none.
    std::string m_strStartBsp;
    std::string m_strStartEntities;
    // What the last purge replaced; empty when there is nothing to undo.
    entities::PurgeUndo m_purgeUndo;

protected:
    void DoDataExchange(platform::CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    QWidget* CreateControl(const platform::ControlTemplate& control, QWidget* parent) override;

private:
    bsp::ExportOutcome exportEntities(bool openAfter);
    void verifyFile(const std::string& path, entities::VerifyCommand command);
    void showVerifyBoxes(const entities::VerifyResult& result, entities::VerifyCommand command);
    void verifyMapWithoutExport();
    void addAboutEntry();
    void addUndoShortcut();
    // The shell's open of file; the status line says so when no program takes it.
    void shellOpen(const std::string& file);
};

}  // namespace vantor::app
