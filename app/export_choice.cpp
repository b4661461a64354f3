/*
 * Decides whether the map's entities may replace the file at the target. chooseExport reads the
 * record kept for that file, asks at most one question and returns the answer. It writes and opens
 * nothing itself, so the caller has to act on the result.
 */
#include "app/export_choice.h"

#include "app/export_stamps.h"
#include "app/full_path.h"
#include "app/map_member.h"
#include "app/window_texts.h"
#include "fileio/file_identity.h"
#include "platform/desktop.h"

namespace vantor::app {

using namespace vantor::platform;

ExportChoice chooseExport(QWidget* owner, const std::string& target, const std::string& map,
                          const std::string& caption) {
    ExportChoice choice;
    const std::string shown = fullPath(target);
    const ExportRecord record = exportRecordOf(target);
    const bool thisMap = !record.map.empty() && isSameMap(record.map, map);
    if (record.target == ExportTarget::AsWritten && record.savedEdits && thisMap &&
        AfxGetDesktop().MessageBox(owner, savedEditsQuestion(shown, map), caption,
                                   MB_YESNO | MB_ICONQUESTION) == IDYES) {
        // The editor's own save: the edits are shown as they were saved.
        choice.show = true;
        choice.status = savedEditsOpenedText(shown);
    } else if (record.target != ExportTarget::Edited ||
               AfxGetDesktop().MessageBox(owner, extractQuestion(shown), caption,
                                          MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES) {
        // Also reached after No to the first question: the target is then AsWritten, so the saved
        // edits are replaced without asking again.
        choice.exportIt = true;
    } else {
        choice.show = thisMap;
        choice.status = extractDeclinedText(shown);
    }
    return choice;
}

}  // namespace vantor::app
