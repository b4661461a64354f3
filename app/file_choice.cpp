// How the main window takes files: as the two Browse dialogs choose them, from the command
// line, from a drop, and hands them to the desktop's programs.

#include <filesystem>
#include <system_error>
#include <utility>

#include "app/bsp_editor_dlg.h"
#include "app/dropped_files.h"
#include "app/window_texts.h"
#include "bsp/new_map_path.h"
#include "platform/desktop.h"

namespace vantor::app {

using namespace vantor::platform;

namespace {

// As a file dialog answers: the full path, which stays right when the working folder changes.
std::string fullPath(const std::string& path) {
    std::error_code error;
    const std::filesystem::path full = std::filesystem::absolute(path, error);
    return error ? path : full.string();
}

}  // namespace

void CBspEditorDlg::ChooseBspFile(const std::string& path) {
    m_strBspPath = path;
    const int result = ProbeBspFile();
    m_btnExtractEntities.EnableWindow(result == 1 ? TRUE : FALSE);
    m_btnVerifyEntities.EnableWindow(result == 1 ? TRUE : FALSE);
    if (result == 1) {
        m_strNewBspPath = bsp::deriveNewBspPath(m_strBspPath);
    }
    UpdateData(FALSE);
}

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
    if (!map.empty()) {
        ChooseBspFile(fullPath(map));
    }
    if (!entities.empty()) {
        ChooseEntitiesFile(fullPath(entities));
    }
}

bool CBspEditorDlg::OnDragFiles(const std::vector<std::string>& files) {
    return sortDroppedFiles(files).has_value();
}

void CBspEditorDlg::OnDropFiles(const std::vector<std::string>& files) {
    const std::optional<DroppedFiles> dropped = sortDroppedFiles(files);
    if (!dropped) {
        return;
    }
    if (!dropped->map.empty()) {
        ChooseBspFile(dropped->map);
    }
    if (!dropped->entities.empty()) {
        ChooseEntitiesFile(dropped->entities);
    }
}

void CBspEditorDlg::shellOpen(const std::string& file) {
    if (!AfxGetDesktop().ShellOpen(file, SW_SHOWMINIMIZED)) {
        SetStatus(noOpenerText(fullPath(file)));
    }
}

}  // namespace vantor::app
