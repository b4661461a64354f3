// The main window's map operations: probe, export, Extract Entities, rebuild, Insert Entities.

#include <QDialog>

#include "app/bsp_editor_dlg.h"
#include "app/entity_document.h"
#include "app/entity_view_dlg.h"
#include "app/export_choice.h"
#include "app/export_stamps.h"
#include "app/full_path.h"
#include "app/map_member.h"
#include "app/new_map_follow_up.h"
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

// An unreadable archive member is reported and gives 0 before any probe runs. Otherwise the
// unpacked member is probed when there is one, and the path itself when the map is a plain file.
// The result is 1 only for a map the probe calls editable.
int CBspEditorDlg::ProbeBspFile() {
    const MapMember member = unpackMapMember(m_strBspPath);
    if (!member.failure.empty()) {
        SetStatus(member.failure);
        MessageBox(member.failure, "Verify BSP File", MB_OK | MB_ICONEXCLAMATION);
        return 0;
    }
    const bsp::ProbeOutcome outcome =
        member.file ? bsp::ProbeBspFile(*member.file) : bsp::ProbeBspFile(m_strBspPath);
    SetStatus(outcome.message);
    const MessageBoxText box = bsp::probeMessageBox(outcome);
    MessageBox(box.text, box.caption, MB_OK | iconStyle(box.icon));
    return outcome.editable ? 1 : 0;
}

// Shared by the menu command and the viewer's extraction. A member that cannot be unpacked gives a
// default outcome, so callers tell success by its written field and not by the status text.
bsp::ExportOutcome CBspEditorDlg::exportEntities(bool openAfter) {
    WindowStatus status(*this);
    const MapMember member = unpackMapMember(m_strBspPath);
    if (!member.failure.empty()) {
        SetStatus(member.failure);
        return {};
    }
    const bsp::ExportOutcome outcome =
        member.file
            ? bsp::ExportEntityLump(*member.file, kExportedEntitiesFile, g_bspLayout, status)
            : bsp::ExportEntityLump(m_strBspPath, kExportedEntitiesFile, g_bspLayout, status);
    // Remembers which map the entities came from. OnInsertEntities reads this record back to
    // notice a file taken from another map, so it changes only when the file was really written.
    if (outcome.written) {
        rememberExport(kExportedEntitiesFile, m_strBspPath);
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

// Asks about unsaved edits first, then lets the user's choice decide between a fresh export and
// the file already there. The viewer gets its paths, undo stack and step callback before it is
// shown.
void CBspEditorDlg::OnExtractEntities() {
    // The export may write the file the viewer edits.
    if (!g_entityViewDlg.AskToKeepEdits("Extract Entities", "extracting the entities of a map")) {
        return;
    }
    const ExportChoice choice =
        chooseExport(GetSafeHwnd(), kExportedEntitiesFile, m_strBspPath, "Extract Entities");
    bool showFile = choice.show;
    if (choice.exportIt) {
        // The viewer may show the file whenever it was written, even if the export decided not to
        // open it.
        showFile = exportEntities(true).written;
    } else {
        SetStatus(choice.status);
    }
    g_entityViewDlg.m_strBspPath = m_strBspPath;
    g_entityViewDlg.m_pUndoStack = &m_undoStack;
    g_entityViewDlg.m_runStep = [this](bool undo) { runStep(undo); };
    // An "entities.txt" that may belong to another map: the viewer shows nothing rather than a
    // stale tree under this map's path, and says so.
    g_entityViewDlg.m_strEntitiesPath = showFile ? kExportedEntitiesFile : "";
    g_entityViewDlg.Show();
    // Comes after Show because followDocument does nothing while the viewer has no editor.
    followDocument();
    // The viewer has no file to show, so it repeats the main window's sentence, which holds the
    // reason.
    if (!showFile && g_entityViewDlg.Editor() != nullptr) {
        g_entityViewDlg.Editor()->setStatus(QString::fromStdString(m_strStatus));
    }
}

// A closed viewer is shown first with no entities file, so that no earlier one appears under this
// map; OpenMap then loads the map. A viewer already open keeps its paths until OpenMap deals with
// them.
void CBspEditorDlg::EditInViewer(const std::string& map) {
    g_entityViewDlg.m_pUndoStack = &m_undoStack;
    g_entityViewDlg.m_runStep = [this](bool undo) { runStep(undo); };
    if (!g_entityViewDlg.IsOpen()) {
        g_entityViewDlg.m_strBspPath = map;
        g_entityViewDlg.m_strEntitiesPath.clear();
        g_entityViewDlg.Show();
    }
    followDocument();
    g_entityViewDlg.OpenMap(map);
}

void CBspEditorDlg::followDocument() {
    EntityEditorPanel* editor = g_entityViewDlg.Editor();
    // The same document is connected only once. Without this test each call would add another
    // connection, and one save would count the classnames several times.
    if (editor == nullptr || m_followedDocument == &editor->document()) {
        return;
    }
    m_followedDocument = &editor->document();
    // The classnames are counted again after a save of the chosen entities file.
    QObject::connect(
        m_followedDocument.data(), &EntityDocument::saved, GetSafeHwnd(),
        [this](const QString& path) {
            // The saved path is compared as a file and not as text, so another spelling of the
            // chosen path still counts.
            if (fileio::isSameFile(path.toLocal8Bit().toStdString(), m_strEntitiesPath)) {
                CensusClassnames();
            }
        });
}

// Reads the original from the unpacked member or from the path, then adds what the follow-up did
// to the status line. An unfinished rebuild returns early, so no follow-up runs for a new map that
// was not completed.
void CBspEditorDlg::RebuildBspWithEntities() {
    const CWaitCursor wait;
    WindowStatus status(*this);
    bsp::RebuildRequest request;
    request.entitiesPath = m_strEntitiesPath;
    request.bspPath = m_strBspPath;
    request.newBspPath = m_strNewBspPath;
    request.layout = g_bspLayout;
    const MapMember member = unpackMapMember(m_strBspPath);
    if (!member.failure.empty()) {
        SetStatus(member.failure);
        return;
    }
    // Points into the local member, which therefore has to stay alive until the rebuild returns.
    // Null tells the rebuild that no unpacked copy exists.
    request.original = member.file ? &*member.file : nullptr;
    if (!bsp::RebuildBspWithEntities(request, status).finished) {
        return;
    }
    // Appended to the current status so that the rebuild's own sentence stays readable in front of
    // it.
    if (const std::string more = followNewMap(m_strBspPath, m_strNewBspPath); !more.empty()) {
        SetStatus(m_strStatus + more);
    }
}

// The questions run in a fixed order: unsaved edits, readability, a foreign map, then failed
// checks. Each refusal returns before anything is written, and the rebuild starts only after the
// last one.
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
    // One map's entities written into another map's geometry: only when asked.
    const ExportRecord record = exportRecordOf(m_strEntitiesPath);
    // The question appears only for a file still as the export wrote it, with a known source map
    // that differs from the target. The tests run left to right, so the box is not shown unless
    // all of them hold. No is the default button, and closing the box also counts as declining.
    if (record.target == ExportTarget::AsWritten && !record.map.empty() &&
        !isSameMap(record.map, m_strBspPath) &&
        MessageBox(otherMapQuestion(m_strEntitiesPath, record.map, m_strBspPath), "Insert Entities",
                   MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES) {
        SetStatus(otherMapDeclinedText(m_strEntitiesPath, m_strNewBspPath));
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
