#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fileio/file_identity.h"
#include "fileio/file_lock.h"
#include "fileio/safe_replacement.h"

namespace vantor::batch {

// The files a run reads and so must never replace with a result: its inputs and its rule files.
struct ReadFiles {
    std::vector<fileio::FileIdentity> inputs;
    std::vector<fileio::FileIdentity> rules;

    // The sentence that refuses the file with this identity, written to at path, as an output;
    // nothing when it is none of the files read.
    std::optional<std::string> refusal(const std::string& path,
                                       const std::optional<fileio::FileIdentity>& identity) const;
};

// Puts a text result at path by the safe replacement: its own output, never one of the files
// read, or, in place, the input itself while it still has the stamp it was read with. Returns
// why it could not, as a sentence that names the file and says what became of it.
// A symbolic link at path is written through unless link says otherwise.
std::optional<std::string> saveText(const std::string& path, std::string_view text, bool inPlace,
                                    const std::optional<fileio::FileStamp>& stampRead,
                                    const ReadFiles& read,
                                    fileio::TargetLink link = fileio::TargetLink::Follow);

// The same for a text given as pieces, written one after another.
std::optional<std::string> saveText(const std::string& path,
                                    const std::vector<std::string_view>& parts, bool inPlace,
                                    const std::optional<fileio::FileStamp>& stampRead,
                                    const ReadFiles& read,
                                    fileio::TargetLink link = fileio::TargetLink::Follow);

}  // namespace vantor::batch
