// The main window's entity file operations: Verify, Verify Entities, the census, the purge and
// its undo.

#include <utility>

#include "app/bsp_editor_dlg.h"
#include "app/working_files.h"
#include "bsp/bsp_variants.h"
#include "bsp/cut_short.h"
#include "bsp/entity_lump_source.h"
#include "entities/census.h"
#include "entities/entity_text_file.h"
#include "entities/purge.h"
#include "fileio/file_identity.h"
#include "platform/desktop.h"
#include "platform/message_icon_style.h"

namespace vantor::app {

using namespace vantor::platform;

void CBspEditorDlg::verifyFile(const std::string& path, entities::VerifyCommand command) {
    const CWaitCursor wait;
    const entities::VerifyResult result = entities::VerifyEntityFile(path);
    showVerifyBoxes(result, command);
    if (result.opened && result.hasError) {
        if (command == entities::VerifyCommand::Verify) {
            OnViewEntities();
        } else {
            OpenExportedEntities();
        }
    }
}

void CBspEditorDlg::showVerifyBoxes(const entities::VerifyResult& result,
                                    entities::VerifyCommand command) {
    for (const MessageBoxText& box : entities::verifyBoxes(result, command)) {
        MessageBox(box.text, box.caption, MB_OK | iconStyle(box.icon));
    }
}

void CBspEditorDlg::OnVerify() {
    verifyFile(m_strEntitiesPath, entities::VerifyCommand::Verify);
}

void CBspEditorDlg::OnVerifyEntities() {
    if (fileio::isSameFile(m_strEntitiesPath, kExportedEntitiesFile)) {
        verifyMapWithoutExport();
        return;
    }
    // Only text this export wrote speaks for the map; an older "entities.txt" would be reported
    // as the map's entities.
    if (!exportEntities(false).written) {
        return;
    }
    verifyFile(kExportedEntitiesFile, entities::VerifyCommand::VerifyEntities);
}

// The chosen entities file is the export's own file, likely with the user's edits in it: the
// map's text is checked as the export would have written it, and that file is left alone. The
// editor is not opened after an error, since the file on disk is not the text that was checked.
void CBspEditorDlg::verifyMapWithoutExport() {
    bsp::EntityLumpSource lump;
    if (const auto failure = lump.open(m_strBspPath, g_numLumps, g_entityLumpIndex)) {
        SetStatus(bsp::exportFailureText(*failure, m_strBspPath));
        return;
    }
    // The text of a map cut short ends in zeros that the map does not hold: say so beside it.
    SetStatus(lump.cutShort() ? std::string(kVerifyExportSkipped) + " " +
                                    bsp::cutShortText(m_strBspPath, *lump.cutShort())
                              : std::string(kVerifyExportSkipped));
    const CWaitCursor wait;
    const entities::VerifyResult result = entities::VerifyEntityText(lump);
    if (result.readError.isSet()) {
        SetStatus("Could not read the BSP file [" + m_strBspPath +
                  "]: " + fileio::systemMessage(result.readError.code) + ".");
        return;
    }
    showVerifyBoxes(result, entities::VerifyCommand::VerifyEntities);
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
    if (result.opened && result.readError.isSet()) {
        // The rows were left as they were; say why nothing was counted.
        SetStatus(entities::readFailureText(result.readError));
    }
    m_btnPurge.EnableWindow(result.purgeEnabled() ? TRUE : FALSE);
}

void CBspEditorDlg::PurgeClassname() {
    UpdateData(TRUE);
    if (m_strClassname.empty()) {
        return;
    }
    const CWaitCursor wait;
    entities::PurgeUndo undo;
    const entities::PurgeResult result =
        entities::PurgeClassname(m_strEntitiesPath, m_strClassname, &undo);
    if (!undo.empty()) {
        // One purge can be taken back: the latest one that replaced a file.
        m_purgeUndo = std::move(undo);
    }
    using Outcome = entities::PurgeResult::Outcome;
    if (result.outcome == Outcome::NotWritten || result.outcome == Outcome::NotEntityText ||
        result.outcome == Outcome::Busy || result.outcome == Outcome::Changed) {
        // The file was found but not purged: say so, since nothing changed.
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
    MessageBox(box.text, box.caption, MB_OK | iconStyle(box.icon));
}

void CBspEditorDlg::OnUndoPurge() {
    const CWaitCursor wait;
    const entities::UndoPurgeResult result = entities::UndoPurge(m_purgeUndo);
    const std::string text = entities::undoPurgeText(result, m_purgeUndo);
    using Outcome = entities::UndoPurgeResult::Outcome;
    if (result.outcome == Outcome::Restored || result.outcome == Outcome::Changed) {
        // Restored, or never restorable again: either way that purge is done with.
        const bool shown = fileio::isSameFile(m_purgeUndo.path, m_strEntitiesPath);
        m_purgeUndo = {};
        if (result.outcome == Outcome::Restored && shown) {
            // The counts in the list are the purged file's; count the restored one. The census
            // writes its own status, so the undo's text comes after it.
            CensusClassnames();
        }
    }
    SetStatus(text);
}

}  // namespace vantor::app
