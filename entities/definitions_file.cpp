#include "entities/definitions_file.h"

#include <algorithm>
#include <cerrno>
#include <iterator>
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
    return text.size() >= ending.size() &&
           equalsIgnoringAsciiCase(text.substr(text.size() - ending.size()), ending);
}

}  // namespace

std::optional<std::string> readWholeFile(const std::string& path, fileio::IoError& error) {
    return fileio::readWholeFile(path, kMaxDefinitionsSize, error);
}

namespace {

enum class DefinitionsFormat { Def, Fgd, Ent };

DefinitionsFormat formatOf(const std::string& path, std::string_view text) {
    if (endsWithIgnoringCase(path, ".def")) {
        return DefinitionsFormat::Def;
    }
    if (endsWithIgnoringCase(path, ".fgd")) {
        return DefinitionsFormat::Fgd;
    }
    if (endsWithIgnoringCase(path, ".ent")) {
        return DefinitionsFormat::Ent;
    }
    const std::size_t first = text.find_first_not_of(" \t\r\n\xEF\xBB\xBF");
    if (first != std::string_view::npos && text[first] == '<') {
        return DefinitionsFormat::Ent;
    }
    return text.find("/*QUAKED") != std::string_view::npos ? DefinitionsFormat::Def
                                                           : DefinitionsFormat::Fgd;
}

// Reads one file into loaded, its faults in line order after those of the files before.
bool readInto(const std::string& path, LoadedDefinitions& loaded) {
    std::optional<std::string> whole = readWholeFile(path, loaded.readError);
    if (!whole) {
        return false;
    }
    // The definitions keep the text and point into it; the readers see it is kept already.
    const std::string_view text = loaded.definitions.keep(std::move(*whole));
    std::vector<DefinitionsFault> faults;
    switch (formatOf(path, text)) {
        case DefinitionsFormat::Def:
            readDefFile(text, path, loaded.definitions, faults);
            break;
        case DefinitionsFormat::Ent:
            readEntFile(text, path, loaded.definitions, faults);
            break;
        case DefinitionsFormat::Fgd: {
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
            readFgdFile(text, path, loaded.definitions, faults, load);
            break;
        }
    }
    std::move(faults.begin(), faults.end(), std::back_inserter(loaded.faults));
    return true;
}

}  // namespace

void sortFaults(std::vector<DefinitionsFault>& faults) {
    // Files in the order their first fault came (an include's within its includer's), lines
    // in order within each.
    std::vector<std::string> files;
    for (const DefinitionsFault& fault : faults) {
        if (std::find(files.begin(), files.end(), fault.file) == files.end()) {
            files.push_back(fault.file);
        }
    }
    std::stable_sort(faults.begin(), faults.end(),
                     [&](const DefinitionsFault& a, const DefinitionsFault& b) {
                         if (a.file != b.file) {
                             return std::find(files.begin(), files.end(), a.file) <
                                    std::find(files.begin(), files.end(), b.file);
                         }
                         return a.line < b.line;
                     });
}

LoadedDefinitions loadDefinitionsFile(const std::string& path) {
    return loadDefinitionsFiles({path});
}

LoadedDefinitions loadDefinitionsFiles(const std::vector<std::string>& paths) {
    LoadedDefinitions loaded;
    for (const std::string& path : paths) {
        if (!readInto(path, loaded)) {
            return loaded;
        }
    }
    std::vector<DefinitionsFault> resolved = loaded.definitions.resolve();
    std::move(resolved.begin(), resolved.end(), std::back_inserter(loaded.faults));
    // The readers' faults and the bases', one list in line order per file.
    sortFaults(loaded.faults);
    return loaded;
}

}  // namespace vantor::entities
