// The main window's map operations: probe, export, Extract Entities, rebuild, Insert Entities.

#include "app/bsp_editor_dlg.h"
#include "app/entity_view_dlg.h"
#include "app/export_stamps.h"
#include "app/full_path.h"
#include "app/window_status.h"
#include "app/window_texts.h"
#include "app/working_files.h"
#include "bsp/bsp_variants.h"
#include "bsp/probe.h"
#include "bsp/rebuild.h"
#include "fileio/binary_file.h"
#include "fileio/file_identity.h"
#include "platform/desktop.h"
#include "platform/message_icon_style.h"

namespace vantor::app {

using namespace vantor::platform;

int CBspEditorDlg::ProbeBspFile() {
    const bsp::ProbeOutcome outcome = bsp::ProbeBspFile(m_strBspPath);
    SetStatus(outcome.message);
    const MessageBoxText box = bsp::probeMessageBox(outcome);
    MessageBox(box.text, box.caption, MB_OK | iconStyle(box.icon));
    return outcome.editable ? 1 : 0;
}

bsp::ExportOutcome CBspEditorDlg::exportEntities(bool openAfter) {
    WindowStatus status(*this);
    const bsp::ExportOutcome outcome =
        bsp::ExportEntityLump(m_strBspPath, kExportedEntitiesFile, g_bspLayout, status);
    if (outcome.written) {
        rememberExport(kExportedEntitiesFile);
    }
    if (openAfter && outcome.shouldOpen()) {
        OpenExportedEntities();
    }
    return outcome;
}

void CBspEditorDlg::ExportEntityLump(int openAfter) {
    exportEntities(openAfter != 0);
}

void CBspEditorDlg::OpenExportedEntities() {
    shellOpen(kExportedEntitiesFile);
}

void CBspEditorDlg::OnExtractEntities() {
    // The export may write the file the viewer edits.
    if (!g_entityViewDlg.AskToKeepEdits("Extract Entities", "extracting the entities of a map")) {
        return;
    }
    bsp::ExportOutcome outcome;
    const std::string exported = fullPath(kExportedEntitiesFile);
    if (exportTargetOf(kExportedEntitiesFile) != ExportTarget::Edited ||
        MessageBox(extractQuestion(exported), "Extract Entities",
                   MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES) {
        outcome = exportEntities(true);
    } else {
        SetStatus(extractDeclinedText(exported));
    }
    g_entityViewDlg.m_strBspPath = m_strBspPath;
    g_entityViewDlg.m_pUndoStack = &m_undoStack;
    g_entityViewDlg.m_runStep = [this](bool undo) { runStep(undo); };
    g_entityViewDlg.m_onSaved = [this](const std::string& path) {
        if (fileio::isSameFile(path, m_strEntitiesPath)) {
            CensusClassnames();
        }
    };
    // An "entities.txt" that this export did not write belongs to another map: the viewer shows
    // nothing rather than a stale tree under this map's path.
    g_entityViewDlg.m_strEntitiesPath = outcome.written ? kExportedEntitiesFile : "";
    g_entityViewDlg.Show();
}

void CBspEditorDlg::RebuildBspWithEntities() {
    const CWaitCursor wait;
    WindowStatus status(*this);
    bsp::RebuildRequest request;
    request.entitiesPath = m_strEntitiesPath;
    request.bspPath = m_strBspPath;
    request.newBspPath = m_strNewBspPath;
    request.layout = g_bspLayout;
    bsp::RebuildBspWithEntities(request, status);
}

void CBspEditorDlg::OnInsertEntities() {
    if (g_entityViewDlg.HasUnsavedEditsOf(m_strEntitiesPath) &&
        !g_entityViewDlg.AskToKeepEdits("Insert Entities", "inserting them into a map")) {
        return;
    }
    const entities::VerifyResult check =
        verifyFile(m_strEntitiesPath, entities::VerifyCommand::Verify);
    if (!check.readable()) {
        // The status line says why; the rebuild could read no more of it.
        return;
    }
    // A map whose text fails the check is one the engine cannot load: written only when asked.
    if (check.hasError && MessageBox(kInsertQuestion, "Insert Entities",
                                     MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES) {
        SetStatus(insertDeclinedText(m_strEntitiesPath, m_strNewBspPath));
        return;
    }
    RebuildBspWithEntities();
}

}  // namespace vantor::app
