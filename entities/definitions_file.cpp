/*
 * Reads a definitions file whole into memory, picks the parser for it and returns the resolved
 * classes with the faults met on the way. The text is first handed over to the definitions,
 * because the names they hold are views into it. One of two readers then fills in the classes, and
 * resolve() runs last, once includes have been read too. A failed read of the main file ends the
 * load early with readError set, while a failed include only makes the loader return nothing.
 */
#include "entities/definitions_file.h"

#include <cerrno>
#include <string_view>
#include <utility>

#include "entities/definitions_reader.h"
#include "fileio/binary_file.h"

namespace vantor::entities {

namespace {

// The largest definitions files in use are a few MB; this only keeps a wrong file name (a map,
// a disk image) from being read whole.
constexpr std::int64_t kMaxDefinitionsSize = std::int64_t{256} << 20;

// Only text is lower-cased, so ending must be given in lower case: "Game.FGD" matches ".fgd".
bool endsWithIgnoringCase(std::string_view text, std::string_view ending) {
    if (text.size() < ending.size()) {
        return false;
    }
    text.remove_prefix(text.size() - ending.size());
    for (std::size_t i = 0; i < ending.size(); ++i) {
        const char c = text[i] >= 'A' && text[i] <= 'Z' ? static_cast<char>(text[i] + 32) : text[i];
        if (c != ending[i]) {
            return false;
        }
    }
    return true;
}

// Keeps the slash so that a name can be appended directly: "defs/a.fgd" gives "defs/", and "a.fgd"
// gives an empty folder.
std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

std::optional<std::string> readWholeFile(const std::string& path, fileio::IoError& error) {
    const std::optional<fileio::InputFile> file = fileio::InputFile::open(path, &error);
    if (!file) {
        return std::nullopt;
    }
    if (file->size() > kMaxDefinitionsSize) {
        error = {path, EFBIG};
        return std::nullopt;
    }
    std::string text(static_cast<std::size_t>(file->size()), '\0');
    std::size_t done = 0;
    // A read may return fewer bytes than asked for, so the next one goes on from done. An empty
    // file skips the loop and gives an empty string, not nullopt.
    while (done < text.size()) {
        const std::int64_t got =
            file->readAt(text.data() + done, text.size() - done, static_cast<std::int64_t>(done));
        if (got < 0) {
            error = {path, errno};
            return std::nullopt;
        }
        if (got == 0) {
            text.resize(done);  // the file shrank while it was read
            break;
        }
        done += static_cast<std::size_t>(got);
    }
    return text;
}

LoadedDefinitions loadDefinitionsFile(const std::string& path) {
    LoadedDefinitions loaded;
    std::optional<std::string> whole = readWholeFile(path, loaded.readError);
    if (!whole) {
        return loaded;
    }
    // The definitions keep the text and point into it; the readers see it is kept already.
    const std::string_view text = loaded.definitions.keep(std::move(*whole));
    // The text is searched only when neither ending matches, so an ".fgd" file that holds a QUAKED
    // block is still read as FGD.
    const bool def =
        endsWithIgnoringCase(path, ".def") ||
        (!endsWithIgnoringCase(path, ".fgd") && text.find("/*QUAKED") != std::string_view::npos);
    if (def) {
        readDefFile(text, path, loaded.definitions, loaded.faults);
    } else {
        const std::string folder = folderOf(path);
        const IncludeLoader load = [&](const std::string& name) -> std::optional<IncludedText> {
            std::string included = name.starts_with('/') ? name : folder + name;
            fileio::IoError ignored;
            std::optional<std::string> read = readWholeFile(included, ignored);
            if (!read) {
                return std::nullopt;
            }
            return IncludedText{std::move(included), std::move(*read)};
        };
        readFgdFile(text, path, loaded.definitions, loaded.faults, load);
    }
    // This has to follow the last add(), which drops what resolve() made.
    for (DefinitionsFault& fault : loaded.definitions.resolve()) {
        loaded.faults.push_back(std::move(fault));
    }
    return loaded;
}

}  // namespace vantor::entities
