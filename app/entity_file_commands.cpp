// The main window's entity file operations: Verify, Verify Entities, the census and the purge.

#include "app/bsp_editor_dlg.h"
#include "app/working_files.h"
#include "entities/census.h"
#include "entities/purge.h"
#include "fileio/file_identity.h"
#include "platform/desktop.h"

namespace vantor::app {

using namespace vantor::platform;

void CBspEditorDlg::verifyFile(const std::string& path, entities::VerifyCommand command) {
    const CWaitCursor wait;
    const entities::VerifyResult result = entities::VerifyEntityFile(path);
    for (const MessageBoxText& box : entities::verifyBoxes(result, command)) {
        MessageBox(box.text, box.caption, MB_OK | static_cast<UINT>(box.icon));
    }
    if (result.opened && result.hasError) {
        if (command == entities::VerifyCommand::Verify) {
            OnViewEntities();
        } else {
            OpenExportedEntities();
        }
    }
}

void CBspEditorDlg::OnVerify() {
    verifyFile(m_strEntitiesPath, entities::VerifyCommand::Verify);
}

void CBspEditorDlg::OnVerifyEntities() {
    // Only text this export wrote speaks for the map; an older "entities.txt" would be reported
    // as the map's entities.
    if (!exportEntities(false).written) {
        return;
    }
    verifyFile(kExportedEntitiesFile, entities::VerifyCommand::VerifyEntities);
}

void CBspEditorDlg::CensusClassnames() {
    const CWaitCursor wait;
    m_comboClassnames->ResetContent();
    if (fileio::isSameFile(m_strEntitiesPath, kExportedEntitiesFile)) {
        SetStatus(kCensusExportSkipped);
    } else {
        exportEntities(false);
    }
    const entities::CensusResult result =
        entities::CensusClassnames(m_strEntitiesPath, *m_comboClassnames);
    m_btnPurge.EnableWindow(result.purgeEnabled() ? TRUE : FALSE);
}

void CBspEditorDlg::PurgeClassname() {
    UpdateData(TRUE);
    if (m_strClassname.empty()) {
        return;
    }
    const CWaitCursor wait;
    const entities::PurgeResult result =
        entities::PurgeClassname(m_strEntitiesPath, m_strClassname);
    if (result.outcome == entities::PurgeResult::Outcome::NotWritten) {
        // The file could be read but not replaced: say so, since nothing changed.
        MessageBox(entities::purgeFailureText(result, m_strEntitiesPath), "Purging entities",
                   MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    if (result.outcome != entities::PurgeResult::Outcome::Purged) {
        return;
    }
    const int selected = m_comboClassnames->currentIndex();
    if (selected >= 0) {
        m_comboClassnames->SetItemText("0", 1, selected, 15, 0);
    }
    const MessageBoxText box = entities::purgeMessageBox(result, m_strClassname);
    MessageBox(box.text, box.caption, MB_OK | static_cast<UINT>(box.icon));
}

}  // namespace vantor::app
