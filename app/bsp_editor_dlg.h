#pragma once

#include <optional>
#include <string>
#include <vector>

#include <QIcon>
#include <QKeySequence>
#include <QPointer>
#include <QUndoStack>

#include "app/window_step.h"
#include "bsp/export_entities.h"
#include "controls/column_combo_box.h"
#include "entities/purge_undo.h"
#include "entities/verify_entity_file.h"
#include "platform/cdialog.h"
#include "platform/cwnd.h"

namespace vantor::app {

class EntityDocument;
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
    // Ctrl+Z and Ctrl+Shift+Z: take back the last step of the undo stack (a purge puts back the
    // text it replaced) or do again the last one taken back, each only while the file is still
    // what the other side left.
    void OnUndo();
    void OnRedo();

    // Every step the user can take back, purges and the entity editor's changes alike.
    QUndoStack& UndoStack() { return m_undoStack; }

    // A map or an entities file taken as if it had been chosen in its Browse dialog: from the
    // command line, from a drop, or from the dialog itself.
    void ChooseBspFile(const std::string& path);
    void ChooseEntitiesFile(const std::string& path);
    // Takes m_strStartBsp, m_strStartEntities and m_strStartEdit, once the window is up.
    void OpenStartFiles();
    // Opens map in the entity editor window, beside this one.
    void EditInViewer(const std::string& map);

    bool OnDragFiles(const std::vector<std::string>& files) override;
    void OnDragRefused(const std::vector<std::string>& files) override;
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
    std::string m_strStartEdit;  // a map for the entity editor window
    StepStamps m_stepStamps;
    QUndoStack m_undoStack;

protected:
    void DoDataExchange(platform::CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    // Edits left unsaved in the viewer are saved or dropped as the user says; false to stay.
    bool closeViewer();
    QWidget* CreateControl(const platform::ControlTemplate& control, QWidget* parent) override;

private:
    bsp::ExportOutcome exportEntities(bool openAfter);
    // True when an export the user did not ask for may write "entities.txt": it is not there,
    // or it is as this program last wrote it. Otherwise the status line says it is kept.
    bool mayExportUnasked();
    entities::VerifyResult verifyFile(const std::string& path, entities::VerifyCommand command);
    void showVerifyBoxes(const entities::VerifyResult& result, entities::VerifyCommand command);
    void verifyMapWithoutExport(const std::string& why);
    void addAboutEntry();
    void addShortcuts();
    void addShortcut(const QKeySequence& keys, int buttonId, const char* tip);
    // The purge of a file the viewer is editing, as a step on the viewer's entities.
    void purgeInEditor(EntityDocument& document);
    // Follows the saves of the viewer's document.
    void followDocument();
    void runStep(bool undo);
    void showStep(const StepReport& report);
    // The shell's open of file; the status line says so when no program takes it, or when the
    // program that took it fails.
    void shellOpen(const std::string& file);
    std::string browseFolder(const std::string& chosen) const;

    std::optional<StepReport> m_lastStep;
    QPointer<EntityDocument> m_followedDocument;
};

}  // namespace vantor::app
