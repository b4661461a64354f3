#include "app/dropped_files.h"

#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>

namespace vantor::app {

namespace {

bool isMap(const QFileInfo& file) {
    return file.suffix().compare(QStringLiteral("bsp"), Qt::CaseInsensitive) == 0;
}

// By name first and by content when the name says nothing, so that an entity file named
// "*.ent" or without a suffix counts too.
bool isText(const QFileInfo& file) {
    static const QMimeDatabase database;
    return database.mimeTypeForFile(file).inherits(QStringLiteral("text/plain"));
}

}  // namespace

std::optional<DroppedFiles> sortDroppedFiles(const std::vector<std::string>& files) {
    DroppedFiles sorted;
    for (const std::string& path : files) {
        const QFileInfo file(QFile::decodeName(path.c_str()));
        if (!file.isFile()) {
            return std::nullopt;
        }
        std::string* slot = isMap(file) ? &sorted.map : isText(file) ? &sorted.entities : nullptr;
        if (slot == nullptr || !slot->empty()) {
            return std::nullopt;
        }
        *slot = path;
    }
    if (sorted.map.empty() && sorted.entities.empty()) {
        return std::nullopt;
    }
    return sorted;
}

}  // namespace vantor::app
