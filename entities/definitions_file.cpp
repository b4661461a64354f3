#include "entities/definitions_file.h"

#include <cerrno>
#include <string_view>
#include <utility>

#include "entities/ascii_case.h"
#include "entities/definitions_reader.h"
#include "fileio/binary_file.h"
#include "fileio/paths.h"

namespace vantor::entities {

namespace {

// The largest definitions files in use are a few MB; this only keeps a wrong file name (a map,
// a disk image) from being read whole.
constexpr std::int64_t kMaxDefinitionsSize = std::int64_t{256} << 20;

bool endsWithIgnoringCase(std::string_view text, std::string_view ending) {
    if (text.size() < ending.size()) {
        return false;
    }
    return equalsIgnoringAsciiCase(text.substr(text.size() - ending.size()), ending);
}

}  // namespace

std::optional<std::string> readWholeFile(const std::string& path, fileio::IoError& error) {
    return fileio::readWholeFile(path, kMaxDefinitionsSize, error);
}

LoadedDefinitions loadDefinitionsFile(const std::string& path) {
    LoadedDefinitions loaded;
    std::optional<std::string> whole = readWholeFile(path, loaded.readError);
    if (!whole) {
        return loaded;
    }
    // The definitions keep the text and point into it; the readers see it is kept already.
    const std::string_view text = loaded.definitions.keep(std::move(*whole));
    const bool def =
        endsWithIgnoringCase(path, ".def") ||
        (!endsWithIgnoringCase(path, ".fgd") && text.find("/*QUAKED") != std::string_view::npos);
    if (def) {
        readDefFile(text, path, loaded.definitions, loaded.faults);
    } else {
        const std::string folder = fileio::folderPrefixOf(path);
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
    for (DefinitionsFault& fault : loaded.definitions.resolve()) {
        loaded.faults.push_back(std::move(fault));
    }
    return loaded;
}

}  // namespace vantor::entities
