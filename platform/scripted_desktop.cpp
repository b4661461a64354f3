/*
 * Stands in for a user: each call records its request, then answers from the front of a queue
 * filled beforehand, or with a default or a cancel once that queue is empty. Nothing is shown on
 * screen.
 */
#include "platform/scripted_desktop.h"

#include <QDialog>

#include "platform/byte_text.h"
#include "platform/working_directory.h"

namespace vantor::platform {

int ScriptedDesktop::MessageBox(QWidget* owner, const std::string& text, const std::string& caption,
                                UINT type) {
    int answer = defaultAnswer(type);
    // Only a box with a choice uses up a queued answer; an OK box leaves the queue for the next
    // question.
    if (((type & MB_TYPEMASK) == MB_YESNO || (type & MB_TYPEMASK) == MB_YESNOCANCEL) &&
        !boxAnswers.empty()) {
        answer = boxAnswers.front();
        boxAnswers.pop_front();
    }
    // These three lists grow together, so the same index in each describes the same box.
    boxes.push_back({text, caption, type, owner != nullptr});
    boxAnswersGiven.push_back(answer);
    waitCursorAtBoxes.push_back(waitCursorDepth);
    return answer;
}

std::optional<std::string> ScriptedDesktop::GetOpenFileName(QWidget* /*owner*/,
                                                            const FileDialogRequest& request) {
    fileRequests.push_back(request);
    if (fileAnswers.empty()) {
        return std::nullopt;
    }
    auto answer = std::move(fileAnswers.front());
    fileAnswers.pop_front();
    return answer;
}

bool ScriptedDesktop::ShellOpen(const std::string& file, int showCommand,
                                OpenFailureHandler onFailure) {
    // The working directory is read now, as the caller may change it later; onFailure is stored,
    // not called.
    shellRequests.push_back(
        {file, showCommand, currentWorkingDirectory().value_or(""), std::move(onFailure)});
    return shellOpens;
}

void ScriptedDesktop::BeginWaitCursor() {
    ++waitCursorDepth;
    waitCursorDeepest = std::max(waitCursorDeepest, waitCursorDepth);
}

void ScriptedDesktop::EndWaitCursor() {
    // The depth stays at zero and the surplus end is counted apart, so a later begin still counts
    // from one.
    if (waitCursorDepth == 0) {
        ++waitCursorUnbalanced;
        return;
    }
    --waitCursorDepth;
}

int ScriptedDesktop::RunModal(QDialog& window) {
    modalRuns.push_back({fromDisplay(window.windowTitle())});
    if (modalAnswers.empty()) {
        return IDCANCEL;
    }
    // The handler leaves the queue before it runs, so a dialog it opens in turn takes the next
    // handler, not this one again.
    ModalHandler handler = std::move(modalAnswers.front());
    modalAnswers.pop_front();
    return handler(window);
}

std::optional<std::uint32_t> ScriptedDesktop::ChooseColor(QWidget* /*owner*/,
                                                          std::uint32_t initial) {
    colorRequests.push_back(initial);
    if (colorAnswers.empty()) {
        return std::nullopt;
    }
    const std::optional<std::uint32_t> answer = colorAnswers.front();
    colorAnswers.pop_front();
    return answer;
}

}  // namespace vantor::platform
