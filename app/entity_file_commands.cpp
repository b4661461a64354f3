// The main window's entity file operations: Verify, Verify Entities, the census, the purge and
// its undo.

#include <memory>
#include <utility>

#include "app/bsp_editor_dlg.h"
#include "app/entity_document.h"
#include "app/entity_view_dlg.h"
#include "app/export_stamps.h"
#include "app/full_path.h"
#include "app/map_member.h"
#include "app/purge_step.h"
#include "app/window_texts.h"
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

entities::VerifyResult CBspEditorDlg::verifyFile(const std::string& path,
                                                 entities::VerifyCommand command) {
    const CWaitCursor wait;
    const entities::VerifyResult result = entities::VerifyEntityFile(path);
    if (result.readError.isSet()) {
        // No box shows a file that could not be read: the status line says why.
        SetStatus(entities::readFailureText(result.readError));
    }
    showVerifyBoxes(result, command);
    if (result.opened && result.hasError) {
        if (command == entities::VerifyCommand::Verify) {
            OnViewEntities();
        } else {
            OpenExportedEntities();
        }
    }
    return result;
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

bool CBspEditorDlg::mayExportUnasked() {
    if (exportTargetOf(kExportedEntitiesFile) != ExportTarget::Edited) {
        return true;
    }
    SetStatus(exportKeptText(fullPath(kExportedEntitiesFile)));
    return false;
}

void CBspEditorDlg::OnVerifyEntities() {
    if (fileio::isSameFile(m_strEntitiesPath, kExportedEntitiesFile)) {
        verifyMapWithoutExport(kVerifyExportSkipped);
        return;
    }
    if (exportTargetOf(kExportedEntitiesFile) == ExportTarget::Edited) {
        verifyMapWithoutExport(exportKeptText(fullPath(kExportedEntitiesFile)));
        return;
    }
    // Only text this export wrote speaks for the map; an older "entities.txt" would be reported
    // as the map's entities.
    if (!exportEntities(false).written) {
        return;
    }
    verifyFile(kExportedEntitiesFile, entities::VerifyCommand::VerifyEntities);
}

// "entities.txt" is the chosen entities file or holds the user's edits: the map's text is
// checked as the export would have written it, and that file is left alone. The editor is not
// opened after an error, since the file on disk is not the text that was checked.
void CBspEditorDlg::verifyMapWithoutExport(const std::string& why) {
    bsp::EntityLumpSource lump;
    const MapMember member = unpackMapMember(m_strBspPath);
    if (!member.failure.empty()) {
        SetStatus(member.failure);
        return;
    }
    if (const auto failure = member.file ? lump.open(*member.file, g_bspLayout)
                                         : lump.open(m_strBspPath, g_bspLayout)) {
        SetStatus(bsp::exportFailureText(*failure, m_strBspPath));
        return;
    }
    // The text of a map cut short ends in zeros that the map does not hold: say so beside it.
    SetStatus(lump.cutShort() ? why + " " + bsp::cutShortText(m_strBspPath, *lump.cutShort())
                              : why);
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
    } else if (mayExportUnasked()) {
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
    if (EntityDocument* document = g_entityViewDlg.Document();
        document != nullptr && document->holds(m_strEntitiesPath)) {
        // The editor holds this file: the purge is a step on its entities, never a second writer.
        purgeInEditor(*document);
        return;
    }
    // Whether the file is as the last step on it left it, or someone else wrote it since.
    const auto last = m_stepStamps.find(m_strEntitiesPath);
    const bool follows =
        last != m_stepStamps.end() && fileio::stampOf(m_strEntitiesPath) == last->second.stamp;
    entities::PurgeUndo undo;
    const entities::PurgeResult result =
        entities::PurgeClassname(m_strEntitiesPath, m_strClassname, &undo);
    if (!undo.empty()) {
        // A purge that replaced the file is a step that can be taken back.
        auto step =
            std::make_unique<PurgeStep>(std::move(undo), follows, m_stepStamps,
                                        [this](const StepReport& report) { m_lastStep = report; });
        m_undoStack.push(step.release());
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

void CBspEditorDlg::purgeInEditor(EntityDocument& document) {
    const bool wasUnsaved = document.unsaved();
    entities::PurgeResult result;
    result.outcome = entities::PurgeResult::Outcome::Purged;
    result.purged = document.purgeClassname(m_strClassname);
    result.kept = static_cast<std::int64_t>(document.edits()->size());
    if (result.purged > 0 && !wasUnsaved && document.unsaved()) {
        // The file was as the editor had it, and the write failed: say why, as a purge does.
        SetStatus(g_entityViewDlg.Editor()->status().toStdString());
    } else if (result.purged > 0 && wasUnsaved) {
        SetStatus("Purged the entities of <" + m_strClassname +
                  "> in the entity editor, which "
                  "has unsaved edits of [" +
                  m_strEntitiesPath + "]: its Save writes them.");
    }
    const int selected = m_comboClassnames->currentIndex();
    if (selected >= 0 && result.purged > 0) {
        m_comboClassnames->SetItemText("0", 1, selected, 15, 0);
    }
    const MessageBoxText box = entities::purgeMessageBox(result, m_strClassname);
    MessageBox(box.text, box.caption, MB_OK | iconStyle(box.icon));
}

void CBspEditorDlg::OnUndo() {
    runStep(true);
}

void CBspEditorDlg::OnRedo() {
    runStep(false);
}

void CBspEditorDlg::runStep(bool undo) {
    if (undo ? !m_undoStack.canUndo() : !m_undoStack.canRedo()) {
        SetStatus(undo ? "There is nothing to undo." : "There is nothing to redo.");
        return;
    }
    const CWaitCursor wait;
    const int index = m_undoStack.index();
    auto* step = dynamic_cast<WindowStep*>(
        const_cast<QUndoCommand*>(m_undoStack.command(undo ? index - 1 : index)));
    m_lastStep.reset();
    if (undo) {
        m_undoStack.undo();
    } else {
        m_undoStack.redo();
    }
    if (!m_lastStep) {
        return;
    }
    const StepReport report = *std::exchange(m_lastStep, std::nullopt);
    bool stillThere = false;
    for (int i = 0; i < m_undoStack.count(); ++i) {
        stillThere = stillThere || m_undoStack.command(i) == step;
    }
    if (!report.done && stillThere && step != nullptr) {
        // Refused for now (busy, or a write failed): the step goes back to its place unrun, so
        // that the next press tries it again.
        step->skipNextRun();
        if (undo) {
            m_undoStack.redo();
        } else {
            m_undoStack.undo();
        }
    }
    showStep(report);
}

void CBspEditorDlg::showStep(const StepReport& report) {
    if (report.done && fileio::isSameFile(report.path, m_strEntitiesPath)) {
        // The counts in the list are the other side's; count the file again. The census writes
        // its own status, so the step's text comes after it.
        CensusClassnames();
    }
    SetStatus(report.status);
}

}  // namespace vantor::app
