/*
 * Tells whether an export file is still as the program wrote it. rememberExport keeps the file's
 * device, inode, size and modification time in the settings, and exportTargetOf compares them with
 * the file's present ones.
 */
#include "app/export_stamps.h"

#include <QString>
#include <QStringList>

#include "app/full_path.h"
#include "fileio/file_lock.h"
#include "platform/app_settings.h"

namespace vantor::app {

namespace {

// One entry per export file, by its full path: a folder of its own for every map maker's folder.
QString keyOf(const std::string& path) {
    // Percent-encoding turns a slash into %2F; QSettings would otherwise split the path into
    // nested groups.
    return QStringLiteral("exports/") +
           QString::fromLocal8Bit(fullPath(path)).toUtf8().toPercentEncoding();
}

QString textOf(const fileio::FileStamp& stamp) {
    return QStringLiteral("%1 %2 %3 %4")
        .arg(static_cast<qulonglong>(stamp.identity.device))
        .arg(static_cast<qulonglong>(stamp.identity.inode))
        .arg(stamp.size)
        .arg(stamp.mtimeNanoseconds);
}

}  // namespace

ExportTarget exportTargetOf(const std::string& path) {
    const std::optional<fileio::FileStamp> stamp = fileio::stampOf(path);
    if (!stamp) {
        return ExportTarget::Missing;
    }
    const QString kept = platform::openSettings()->value(keyOf(path)).toString();
    // A file with no kept entry compares against an empty string and so counts as Edited.
    return kept == textOf(*stamp) ? ExportTarget::AsWritten : ExportTarget::Edited;
}

void rememberExport(const std::string& path) {
    const std::optional<fileio::FileStamp> stamp = fileio::stampOf(path);
    const auto settings = platform::openSettings();
    if (stamp) {
        settings->setValue(keyOf(path), textOf(*stamp));
    } else {
        settings->remove(keyOf(path));
    }
}

}  // namespace vantor::app
