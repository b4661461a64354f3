/*
 * Remembers in the program's settings how an export file stood after its last write here, so that
 * a later run can tell whether it has changed. Stamp, map and saved-edits flag are separate
 * entries under the same encoded path. rememberExport and rememberSave have to run after the file
 * is written, as they stamp it as it is on disk; exportRecordOf compares that stamp with the
 * present one.
 */
#include "app/export_stamps.h"

#include <QSettings>
#include <QString>
#include <QStringList>

#include "app/full_path.h"
#include "fileio/file_lock.h"
#include "platform/app_settings.h"

namespace vantor::app {

namespace {

// One entry per export file, by its full path: a folder of its own for every map maker's folder.
QString keyOf(const char* group, const std::string& path) {
    return QString::fromLatin1(group) +
           QString::fromLocal8Bit(fullPath(path)).toUtf8().toPercentEncoding();
}

QString stampKey(const std::string& path) {
    return keyOf("exports/", path);
}
QString mapKey(const std::string& path) {
    return keyOf("exportMaps/", path);
}
QString savedKey(const std::string& path) {
    return keyOf("exportSaves/", path);
}

// Stamps are compared as this text, so a change of format would make files stamped earlier count
// as Edited.
QString textOf(const fileio::FileStamp& stamp) {
    return QStringLiteral("%1 %2 %3 %4")
        .arg(static_cast<qulonglong>(stamp.identity.device))
        .arg(static_cast<qulonglong>(stamp.identity.inode))
        .arg(stamp.size)
        .arg(stamp.mtimeNanoseconds);
}

void keepStamp(QSettings& settings, const std::string& path, bool savedEdits) {
    const std::optional<fileio::FileStamp> stamp = fileio::stampOf(path);
    if (stamp) {
        settings.setValue(stampKey(path), textOf(*stamp));
        settings.setValue(savedKey(path), savedEdits);
    } else {
        settings.remove(stampKey(path));
        settings.remove(mapKey(path));
        settings.remove(savedKey(path));
    }
}

}  // namespace

ExportTarget exportTargetOf(const std::string& path) {
    return exportRecordOf(path).target;
}

ExportRecord exportRecordOf(const std::string& path) {
    ExportRecord record;
    const std::optional<fileio::FileStamp> stamp = fileio::stampOf(path);
    if (!stamp) {
        return record;
    }
    const auto settings = platform::openSettings();
    const QString kept = settings->value(stampKey(path)).toString();
    // A file never exported has no kept text, which equals no stamp, so it counts as Edited.
    record.target = kept == textOf(*stamp) ? ExportTarget::AsWritten : ExportTarget::Edited;
    record.map = settings->value(mapKey(path)).toString().toLocal8Bit().toStdString();
    record.savedEdits = settings->value(savedKey(path)).toBool();
    return record;
}

void rememberExport(const std::string& path, const std::string& map) {
    const auto settings = platform::openSettings();
    // Set before keepStamp, which removes it again when the file cannot be stamped.
    settings->setValue(mapKey(path), QString::fromLocal8Bit(fullPath(map)));
    keepStamp(*settings, path, false);
}

void rememberSave(const std::string& path) {
    const auto settings = platform::openSettings();
    if (settings->contains(stampKey(path))) {
        keepStamp(*settings, path, true);
    }
}

}  // namespace vantor::app
