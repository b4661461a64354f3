// The main window's map operations: probe, export, Extract Entities, rebuild, Insert Entities.

#include "app/bsp_editor_dlg.h"
#include "app/entity_view_dlg.h"
#include "app/window_status.h"
#include "app/working_files.h"
#include "bsp/bsp_variants.h"
#include "bsp/probe.h"
#include "bsp/rebuild.h"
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
    const bsp::ExportOutcome outcome = bsp::ExportEntityLump(m_strBspPath, kExportedEntitiesFile,
                                                             g_numLumps, g_entityLumpIndex, status);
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
    const bsp::ExportOutcome outcome = exportEntities(true);
    g_entityViewDlg.m_strBspPath = m_strBspPath;
    // An "entities.txt" that this export did not write belongs to another map: the viewer shows
    // nothing rather than a stale tree under this map's path.
    g_entityViewDlg.m_strEntitiesPath = outcome.written ? kExportedEntitiesFile : "";
    g_entityViewDlg.DoModal();
}

void CBspEditorDlg::RebuildBspWithEntities() {
    const CWaitCursor wait;
    WindowStatus status(*this);
    bsp::RebuildRequest request;
    request.entitiesPath = m_strEntitiesPath;
    request.bspPath = m_strBspPath;
    request.newBspPath = m_strNewBspPath;
    request.numLumps = g_numLumps;
    request.entityLumpIndex = g_entityLumpIndex;
    bsp::RebuildBspWithEntities(request, status);
}

void CBspEditorDlg::OnInsertEntities() {
    OnVerify();
    RebuildBspWithEntities();
}

}  // namespace vantor::app
