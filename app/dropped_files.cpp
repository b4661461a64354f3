/*
 * Splits a dropped list of paths into one map and one text file. The first path that fits neither
 * place, or whose place is taken, ends the loop with a refusal that carries no paths, so a drop is
 * accepted whole or not at all.
 */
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

DroppedFiles sortDroppedFiles(const std::vector<std::string>& files) {
    const auto refused = [](const std::string& why) {
        return DroppedFiles{{}, {}, "The drop was refused: " + why};
    };
    DroppedFiles sorted;
    for (const std::string& path : files) {
        // The decoded name serves the file checks; the result keeps the path's bytes as given.
        const QFileInfo file(QFile::decodeName(path.c_str()));
        if (!file.isFile()) {
            return refused("[" + path + "] is not a file.");
        }
        const bool map = isMap(file);
        // The map test comes first, so a .bsp file is a map whatever its content.
        std::string* slot = map ? &sorted.map : isText(file) ? &sorted.entities : nullptr;
        if (slot == nullptr) {
            return refused("[" + path +
                           "] is neither a map (.bsp) nor a text file. Drop a map, an entities "
                           "file, or one of each.");
        }
        if (!slot->empty()) {
            return refused(std::string("it holds more than one ") + (map ? "map" : "text file") +
                           "; drop one of each at most.");
        }
        *slot = path;
    }
    if (sorted.map.empty() && sorted.entities.empty()) {
        return refused("it holds no files.");
    }
    return sorted;
}

}  // namespace vantor::app
