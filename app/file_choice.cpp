// How the main window takes files: as the two Browse dialogs choose them, from the command
// line, from a drop, and hands them to the desktop's programs.

#include <filesystem>
#include <system_error>
#include <utility>

#include <QDialog>
#include <QPointer>

#include "app/bsp_editor_dlg.h"
#include "app/dropped_files.h"
#include "app/full_path.h"
#include "app/map_member.h"
#include "app/map_of_any_variant.h"
#include "app/map_of_archive.h"
#include "app/window_texts.h"
#include "bsp/new_map_path.h"
#include "platform/desktop.h"
#include "platform/working_directory.h"

namespace vantor::app {

using namespace vantor::platform;

void CBspEditorDlg::ChooseBspFile(const std::string& path) {
    m_strBspPath = path;
    const int result = ProbeBspFile();
    if (result != 1 && readMapVariant(m_strBspPath).readable) {
        // Read but not extracted here: say where it can be edited.
        SetStatus(m_strStatus + " " + kEditorOpensItText);
    }
    m_btnExtractEntities.EnableWindow(result == 1 ? TRUE : FALSE);
    m_btnVerifyEntities.EnableWindow(result == 1 ? TRUE : FALSE);
    if (result == 1) {
        m_strNewBspPath = newMapPathOf(m_strBspPath);
    }
    UpdateData(FALSE);
}

// An empty path counts as no file chosen: the five controls are then disabled together, and the
// census still runs for the new state.
void CBspEditorDlg::ChooseEntitiesFile(const std::string& path) {
    m_strEntitiesPath = path;
    UpdateData(FALSE);
    const BOOL chosen = m_strEntitiesPath.empty() ? FALSE : TRUE;
    m_btnViewEntities.EnableWindow(chosen);
    m_btnVerify.EnableWindow(chosen);
    m_btnInsertEntities.EnableWindow(chosen);
    m_comboClassnames.EnableWindow(chosen);
    m_btnPurge.EnableWindow(chosen);
    CensusClassnames();
}

void CBspEditorDlg::OpenStartFiles() {
    const std::string map = std::exchange(m_strStartBsp, {});
    const std::string entities = std::exchange(m_strStartEntities, {});
    const std::string edit = std::exchange(m_strStartEdit, {});
    // As if chosen in Browse: a bare archive asks which of its maps.
    const auto say = [this](const std::string& why) { SetStatus(why); };
    if (!map.empty()) {
        if (const auto chosen = mapOfChoice(GetSafeHwnd(), fullPath(map), say)) {
            ChooseBspFile(*chosen);
        }
    }
    if (!entities.empty()) {
        ChooseEntitiesFile(fullPath(entities));
    }
    if (!edit.empty()) {
        if (const auto chosen = mapOfChoice(GetSafeHwnd(), fullPath(edit), say)) {
            EditInViewer(*chosen);
        }
    }
}

bool CBspEditorDlg::OnDragFiles(const std::vector<std::string>& files) {
    // Asks the same question as OnDropFiles, so a drag is accepted exactly when a drop of those
    // files would be acted on.
    return sortDroppedFiles(files).refusal.empty();
}

void CBspEditorDlg::OnDragRefused(const std::vector<std::string>& files) {
    if (const std::string why = sortDroppedFiles(files).refusal; !why.empty()) {
        SetStatus(why);
    }
}

// A refusal turns the whole drop away and leaves both current files as they were. Otherwise the
// drop may hold a map, an entities file or both.
void CBspEditorDlg::OnDropFiles(const std::vector<std::string>& files) {
    const DroppedFiles dropped = sortDroppedFiles(files);
    if (!dropped.refusal.empty()) {
        SetStatus(dropped.refusal);
        return;
    }
    if (!dropped.map.empty()) {
        ChooseBspFile(dropped.map);
    }
    if (!dropped.entities.empty()) {
        ChooseEntitiesFile(dropped.entities);
    }
}

void CBspEditorDlg::shellOpen(const std::string& file) {
    const std::string path = fullPath(file);
    // The opener may fail after the window has gone.
    const QPointer<QDialog> window = GetSafeHwnd();
    // Path is captured by value because the callback can run after this call has returned.
    // QPointer turns null when its dialog is destroyed, so window is tested before the status is
    // set.
    const auto failed = [this, window, path](const std::string& failure) {
        if (window) {
            SetStatus(openerFailedText(path, failure));
        }
    };
    if (!AfxGetDesktop().ShellOpen(file, SW_SHOWMINIMIZED, failed)) {
        SetStatus(noOpenerText(path));
    }
}

std::string CBspEditorDlg::browseFolder(const std::string& chosen) const {
    // The folder of the file already chosen, else the working folder.
    if (!chosen.empty()) {
        std::error_code error;
        const std::filesystem::path folder = std::filesystem::path(fullPath(chosen)).parent_path();
        // Given an error_code, is_directory answers false for a missing folder instead of
        // throwing, and the working folder is used. For "/maps/a.bsp" the folder tested is
        // "/maps".
        if (std::filesystem::is_directory(folder, error)) {
            return folder.string();
        }
    }
    return currentWorkingDirectory().value_or("");
}

}  // namespace vantor::app
