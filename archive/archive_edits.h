#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "archive/pk3_archive.h"
#include "fileio/binary_file.h"

namespace vantor::archive {

// The archives whose maps one command changes. Each is opened for the change (its lock taken)
// once, before any of its members is read; the members' new content is gathered as each is
// done, from several threads at once; then each archive is written once, with every change in
// it, the members it did not change copied as stored.
class ArchiveEdits {
public:
    // Opens the archive of every input that names a member; the first that cannot be opened
    // gives the sentence that refuses the run. The new archives go into folder under their own
    // names, or over themselves when folder is empty.
    std::optional<std::string> open(const std::vector<std::string>& inputs,
                                    const std::string& folder = {});

    // Where the new content of input's member waits, in a file without a name, until its archive
    // is written: the folder the new archive goes to, so that it takes no memory and needs no
    // room elsewhere.
    std::string stagingFolder(const std::string& input) const;

    // True when input names a member of an archive opened here.
    bool holds(const std::string& input) const;

    // The member input names, unpacked from the archive opened here.
    std::variant<fileio::InputFile, std::string> unpack(const std::string& input) const;

    // Keeps newMap as the new content of the member input names (added when the archive lacks
    // it). navigationFrom, when given, names the bots' navigation file of the map newMap was made
    // from (a file or a member): it is kept too, with newMap's checksum, as the navigation member
    // beside input's. statuses gets what was done; a failure is a sentence, and then nothing is
    // kept for this member.
    std::optional<std::string> stage(const std::string& input, fileio::InputFile newMap,
                                     const std::optional<std::string>& navigationFrom,
                                     std::vector<std::string>& statuses);

    struct Written {
        std::vector<std::string> statuses;
        std::vector<std::string> failures;
        // The inputs whose archive could not be written: their changes are lost.
        std::vector<std::string> lostInputs;
    };
    // Writes each archive that has new content, once.
    Written writeAll();

private:
    struct Edit {
        explicit Edit(Pk3Archive opened) : archive(std::move(opened)) {}
        Pk3Archive archive;
        std::mutex mutex;
        std::vector<std::string> inputs;  // staged, as the user named them
        std::vector<std::pair<std::string, fileio::InputFile>> staged;
    };
    Edit* editOf(const std::string& input, std::string* member) const;

    std::map<std::string, std::unique_ptr<Edit>> m_edits;  // by the archive's path as given
    std::string m_folder;
};

}  // namespace vantor::archive
