#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/desktop.h"

namespace vantor::platform {

// A desktop for tests: records every box, dialog request and shell request in order, answers
// file dialogs from a queue and modal dialogs from a queue of handlers.
class ScriptedDesktop : public Desktop {
public:
    struct ShownBox {
        std::string text;
        std::string caption;
        UINT type = 0;
        bool owned = false;  // a window owned the box
        bool operator==(const ShownBox&) const = default;
    };
    struct ShellRequest {
        std::string file;
        int showCommand = 0;
        std::string workingDirectory;  // where a relative file was looked for
        OpenFailureHandler onFailure;  // the opener's later failure, for a test to report
    };
    struct ModalRun {
        std::string caption;
    };
    // Inspects the running dialog and ends it (or answers the result to end it with).
    using ModalHandler = std::function<int(QDialog&)>;

    int MessageBox(QWidget* owner, const std::string& text, const std::string& caption,
                   UINT type) override;
    std::optional<std::string> GetOpenFileName(QWidget* owner,
                                               const FileDialogRequest& request) override;
    bool ShellOpen(const std::string& file, int showCommand, OpenFailureHandler onFailure) override;
    void BeginWaitCursor() override;
    void EndWaitCursor() override;
    int RunModal(QDialog& window) override;
    std::optional<std::uint32_t> ChooseColor(QWidget* owner, std::uint32_t initial) override;

    // The answer of the next box with a choice (Yes or No); without one it takes its default.
    void answerBox(int answer) { boxAnswers.push_back(answer); }
    // The next file dialog picks path; cancelFileDialog() makes it cancel.
    void answerFileDialog(std::string path) { fileAnswers.emplace_back(std::move(path)); }
    void cancelFileDialog() { fileAnswers.emplace_back(std::nullopt); }
    void answerModal(ModalHandler handler) { modalAnswers.push_back(std::move(handler)); }
    // The next colour dialog picks rgb (0xRRGGBB); without an answer it is cancelled.
    void answerColor(std::uint32_t rgb) { colorAnswers.emplace_back(rgb); }

    std::deque<std::optional<std::string>> fileAnswers;
    std::deque<int> boxAnswers;
    // False: the desktop has no program for any file, as on a system without a launcher.
    bool shellOpens = true;
    std::deque<ModalHandler> modalAnswers;
    std::deque<std::optional<std::uint32_t>> colorAnswers;
    // The colour each colour dialog opened at.
    std::vector<std::uint32_t> colorRequests;

    std::vector<ShownBox> boxes;
    std::vector<FileDialogRequest> fileRequests;
    std::vector<ShellRequest> shellRequests;
    std::vector<ModalRun> modalRuns;
    int waitCursorDepth = 0;
    int waitCursorDeepest = 0;
    int waitCursorUnbalanced = 0;  // ends without a begin
    // What each box answered: IDOK, or the choice made.
    std::vector<int> boxAnswersGiven;
    // The wait cursor's depth when each box was shown.
    std::vector<int> waitCursorAtBoxes;
};

}  // namespace vantor::platform
