/*
 * Opens a file by running xdg-open as a separate process, or through QDesktopServices when no such
 * program is found. A failure comes back through one of two signals: errorOccurred when the
 * program could not start, or finished, whose exit status openerFailure turns into a phrase. Both
 * are connected before the process starts.
 */
#include "platform/desktop_opener.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace vantor::platform {
namespace {

constexpr const char* kOpener = "xdg-open";

// xdg-open's exit statuses.
constexpr int kOpenerSyntaxError = 1;
constexpr int kOpenerFileMissing = 2;
constexpr int kOpenerNoProgram = 3;
constexpr int kOpenerProgramFailed = 4;

}  // namespace

// The number stays in the phrase, for unknown statuses too: status 3 from xdg-open gives "xdg-open
// found no program for this kind of file (exit status 3)".
std::string openerFailure(const std::string& opener, int exitStatus) {
    const std::string status = " (exit status " + std::to_string(exitStatus) + ")";
    switch (exitStatus) {
        case kOpenerSyntaxError:
            return opener + " did not understand the request" + status;
        case kOpenerFileMissing:
            return opener + " did not find the file" + status;
        case kOpenerNoProgram:
            return opener + " found no program for this kind of file" + status;
        case kOpenerProgramFailed:
            return "the program " + opener + " started for it failed" + status;
        default:
            return opener + " failed" + status;
    }
}

bool openWithDesktop(const std::string& file, OpenFailureHandler onFailure) {
    // An absolute path starts with a slash, so a file name that begins with a dash cannot pass for
    // an option.
    const QString path = QFileInfo(QFile::decodeName(file.c_str())).absoluteFilePath();
    const QString opener = QStandardPaths::findExecutable(QString::fromLatin1(kOpener));
    if (opener.isEmpty()) {
        return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    }
    // The process belongs to the application, so that it may outlive the window that asked; the
    // opener often waits for the program it starts, and the window never waits for either.
    auto* process = new QProcess(QCoreApplication::instance());
    process->setProgram(opener);
    process->setArguments({path});
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    // Both handlers hold copies of onFailure and may run long after this function has returned, so
    // whatever it refers to must live that long.
    QObject::connect(process, &QProcess::finished, process,
                     [process, onFailure](int exitCode, QProcess::ExitStatus exitStatus) {
                         // Deleted later, not at once, because the process is still emitting this
                         // signal.
                         process->deleteLater();
                         if (!onFailure) {
                             return;
                         }
                         if (exitStatus == QProcess::CrashExit) {
                             onFailure(std::string(kOpener) + " ended abnormally");
                         } else if (exitCode != 0) {
                             onFailure(openerFailure(kOpener, exitCode));
                         }
                     });
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [process, onFailure](QProcess::ProcessError error) {
                         // After a failed start finished is never emitted, so the process is let
                         // go here; a crash raises both signals and is left to finished.
                         if (error != QProcess::FailedToStart) {
                             return;
                         }
                         process->deleteLater();
                         if (onFailure) {
                             onFailure(std::string(kOpener) + " could not be started: " +
                                       process->errorString().toStdString());
                         }
                     });
    process->start();
    return true;
}

}  // namespace vantor::platform
