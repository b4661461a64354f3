/*
 * Applies rule files to maps and entity texts, from a request to the files written. prepareApply
 * reads and merges the rules, refuses output plans that would overwrite a rule file or an input or
 * write one file twice, and opens the archives, leaving everything in an ApplyRun. applyToInput
 * then handles one input by its index: it builds that input's rule set, streams the entities
 * through a RuleApplier, and saves text or rebuilds the map from the resulting pieces. Maps inside
 * archives are only staged there, so finishApply has to follow the last applyToInput. Most
 * failures travel as an optional string, where an empty optional means success.
 */
#include "batch/apply_run.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <variant>

#include "archive/archive_path.h"
#include "archive/input_file.h"
#include "batch/memory_budget.h"
#include "bsp/navigation_file.h"
#include "bsp/rebuild.h"
#include "entities/ascii_case.h"
#include "fileio/byte_source.h"
#include "fileio/file_identity.h"
#include "fileio/file_lock.h"
#include "fileio/paths.h"

namespace vantor::batch {

using entities::asciiLower;

namespace {

// A rule file is a few pages of text; this keeps a mistaken argument (a map) from being read.
constexpr std::int64_t kMaxRuleFile = 16 << 20;
// The two forms' server layouts: the file every map reads, and each map's own by its name.
constexpr const char* kGlobalRuleFiles[] = {"global_filters.cfg", "global.ini"};
constexpr const char* kMapRuleFileExtensions[] = {".cfg", ".ini"};

// Appends each message to the vector it was given, in order of arrival. It holds only a reference,
// so the vector must outlive it.
class CollectingStatus final : public StatusSink {
public:
    explicit CollectingStatus(std::vector<std::string>& texts) : m_texts(texts) {}
    void status(const std::string& text) override { m_texts.push_back(text); }

private:
    std::vector<std::string>& m_texts;
};

// Reads a rule file whole; a missing file may be no fault (missing is then set).
std::optional<std::string> readRuleFile(const std::string& path, std::string& text, bool* missing) {
    fileio::IoError error;
    std::optional<std::string> whole = fileio::readWholeFile(path, kMaxRuleFile, error);
    if (whole) {
        text = std::move(*whole);
        return std::nullopt;
    }
    // A null missing means the caller requires the file, so its absence falls through to the read
    // error below. With missing set, text stays as it was and the call still succeeds.
    if (missing && error.code == ENOENT) {
        *missing = true;
        return std::nullopt;
    }
    // The size limit of 16 << 20 bytes comes back as EFBIG, which gets its own sentence because
    // the system's wording would not mention the limit.
    if (error.code == EFBIG) {
        return "The rule file [" + path + "] is larger than a rule file can be (16 MB).";
    }
    return "Could not read the rule file [" + path + "]: " + fileio::systemMessage(error.code) +
           ".";
}

// The name servers give a map's own rule file: the map's file name without its extension.
std::string mapName(const std::string& input) {
    std::string name = fileio::baseNameOf(input);
    const std::size_t dot = name.rfind('.');
    // Only the last extension goes: "maps/a.b.bsp" gives "a.b". A name whose only dot comes first,
    // such as ".bsp", is kept whole, since cutting it would leave an empty name.
    if (dot != std::string::npos && dot > 0) {
        name.resize(dot);
    }
    return name;
}

// Reads the rule files of the request into run.ruleTexts, and the common ones into run.rules.
std::optional<std::string> readRules(const ApplyRequest& request, ApplyRun& run) {
    struct Wanted {
        std::string path;
        bool mayBeMissing;
    };
    // Order matters, because rules read into one set run in turn: the folder's global files come
    // first, then the files named in the request, in the order given.
    std::vector<Wanted> common;
    const std::string& folder = request.rulesDir;
    if (!folder.empty()) {
        struct stat st {};
        if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            return "the rules folder [" + folder + "] is not a folder that exists.";
        }
        for (const char* global : kGlobalRuleFiles) {
            common.push_back({folder + "/" + global, true});
        }
    }
    for (const std::string& path : request.rulesPaths) {
        common.push_back({path, false});
    }
    // Reads one file and appends it to run.ruleTexts. A file that may be missing and is appends
    // nothing and reports no failure, which is why the map loop below compares sizes to learn
    // whether a file was there.
    const auto take = [&](const Wanted& wanted) -> std::optional<std::string> {
        RuleText read{wanted.path, {}};
        bool missing = false;
        if (auto failure =
                readRuleFile(wanted.path, read.text, wanted.mayBeMissing ? &missing : nullptr)) {
            return failure;
        }
        if (!missing) {
            // The identity is kept so that planOutputs can refuse an output that is this rule
            // file, whatever path names it.
            if (const auto identity = fileio::identityOf(wanted.path)) {
                run.read.rules.push_back(*identity);
            }
            run.ruleTexts.push_back(std::move(read));
        }
        return std::nullopt;
    };
    for (const Wanted& wanted : common) {
        if (auto failure = take(wanted)) {
            return failure;
        }
    }
    // Taken before any map's own file is appended: texts 0 up to this count are common, and later
    // ones belong to single maps. rulesFor relies on that split.
    run.commonRuleTexts = run.ruleTexts.size();
    auto rules = std::make_shared<RuleSet>();
    for (const RuleText& read : run.ruleTexts) {
        readRuleText(read.path, read.text, *rules, run.warnings, run.dialect);
    }
    run.rules = std::move(rules);

    // One list per input, made even without a rules folder, because rulesFor indexes it for every
    // input.
    run.ownRuleTexts.assign(run.inputs.size(), {});
    if (folder.empty()) {
        return std::nullopt;
    }
    // Remembers each path already looked for, with its index in run.ruleTexts, or nothing if there
    // was no file. Inputs one/x.bsp and two/x.bsp both want maps/x.cfg: the first reads it, say as
    // text 2, and the second only adds 2 to its own list, so its warnings are not repeated.
    std::map<std::string, std::optional<std::size_t>> byPath;
    for (std::size_t i = 0; i < run.inputs.size(); ++i) {
        for (const char* extension : kMapRuleFileExtensions) {
            const std::string path = folder + "/maps/" + mapName(run.inputs[i]) + extension;
            if (const auto known = byPath.find(path); known != byPath.end()) {
                if (known->second) {
                    run.ownRuleTexts[i].push_back(*known->second);
                }
                continue;
            }
            // If take appends a text, it lands at this index.
            const std::size_t before = run.ruleTexts.size();
            if (auto failure = take({path, true})) {
                return failure;
            }
            std::optional<std::size_t> own;
            if (run.ruleTexts.size() > before) {
                own = before;
                run.ownRuleTexts[i].push_back(before);
                // Read alone for its warnings, which then name it by its place among the texts.
                RuleSet alone;
                std::vector<RuleWarning> warnings;
                readRuleText(path, run.ruleTexts[before].text, alone, warnings, run.dialect);
                for (RuleWarning& warning : warnings) {
                    warning.place.file = before;
                    run.warnings.push_back(std::move(warning));
                }
            }
            byPath.emplace(path, own);
        }
    }
    return std::nullopt;
}

// The rules an input meets: the common ones, then its own file's, read as one.
std::shared_ptr<const RuleSet> rulesFor(const ApplyRun& run, std::size_t index) {
    const std::vector<std::size_t>& own = run.ownRuleTexts[index];
    // Inputs without their own rule file share the one common set instead of parsing it again.
    if (own.empty()) {
        return run.rules;
    }
    // The common texts are parsed again into a new set, since run.rules is shared by other inputs
    // and must not gain this map's rules. With two common texts and own list {4}, the order read
    // is 0, 1, 4.
    auto rules = std::make_shared<RuleSet>();
    // These warnings are dropped, because readRules has already put them in run.warnings.
    std::vector<RuleWarning> said;  // when the run was prepared
    for (std::size_t t = 0; t < run.commonRuleTexts; ++t) {
        readRuleText(run.ruleTexts[t].path, run.ruleTexts[t].text, *rules, said, run.dialect);
    }
    for (const std::size_t t : own) {
        readRuleText(run.ruleTexts[t].path, run.ruleTexts[t].text, *rules, said, run.dialect);
    }
    return rules;
}

// Joins the file names with commas, to describe in a rebuild request where the entities came from.
std::string namesOf(const RuleSet& rules) {
    std::string names;
    for (const std::string& file : rules.files) {
        names += (names.empty() ? "" : ", ") + file;
    }
    return names.empty() ? "no rules" : names;
}

// What writing at path would replace: the file it names through any links, or, for a file not
// there yet, the path it would be created at, its folder spelt without links, "." or "..".
using Replaced = std::variant<fileio::FileIdentity, std::string>;

// Two results are equal only when both are the same existing file or both are the same path yet to
// be created, so planOutputs can compare outputs that are spelt differently.
Replaced replacedBy(const std::string& path) {
    if (const auto identity = fileio::identityOf(path)) {
        return *identity;
    }
    std::string at;
    // When the links cannot be resolved, the path is used as it was given.
    if (fileio::resolveLinks(path, at) != 0) {
        at = path;
    }
    // Only the folder goes through realpath, as the file itself does not exist yet and would make
    // it fail. Given a null buffer, realpath allocates the result, hence the free deleter. If the
    // folder cannot be resolved either, the unresolved path is the answer.
    const std::unique_ptr<char, decltype(&std::free)> folder(
        ::realpath(fileio::folderOf(at).c_str(), nullptr), &std::free);
    return folder ? std::string(folder.get()) + "/" + fileio::baseNameOf(at) : at;
}

// Collects the inputs' identities, then checks what the mode would write. It needs readRules to
// have run, as it compares against run.ruleTexts and run.read.rules. Only Output and OutDir fill
// run.outputs and run.mayShareFile; a dry run and an in-place run return before that.
std::optional<std::string> planOutputs(const ApplyRequest& request, ApplyRun& run) {
    // A map inside an archive is read from the archive, which no output may be.
    std::vector<fileio::FileIdentity> files;
    std::set<std::string> members;
    for (const std::string& input : run.inputs) {
        const auto member = archive::splitMemberPath(input);
        // An input with no identity, such as a missing file, is passed over here; the failure
        // shows when applyToInput loads it.
        if (const auto identity = fileio::identityOf(member ? member->archive : input)) {
            run.read.inputs.push_back(*identity);
            // Members stay out of files: two maps of one archive share its identity and would look
            // like one input named twice. They are told apart by device, inode and member name
            // instead, which also catches one archive reached by two paths.
            if (!member) {
                files.push_back(*identity);
            } else if (!members
                            .insert(std::to_string(identity->device) + ":" +
                                    std::to_string(identity->inode) + ":" + member->member)
                            .second &&
                       run.mode != ApplyMode::DryRun) {
                return "the map [" + input +
                       "] is named twice; it would be written twice. "
                       "Nothing was written.";
            }
        }
    }
    if (run.mode == ApplyMode::DryRun) {
        return std::nullopt;
    }
    if (run.mode == ApplyMode::InPlace) {
        std::vector<fileio::FileIdentity> seen = files;
        // Sorting brings equal identities together, which adjacent_find needs to see a repeat.
        std::sort(seen.begin(), seen.end(), [](const auto& a, const auto& b) {
            return std::tie(a.device, a.inode) < std::tie(b.device, b.inode);
        });
        if (std::adjacent_find(seen.begin(), seen.end()) != seen.end()) {
            return "an input is named twice; --in-place would replace it twice. Nothing was "
                   "written.";
        }
        // Compared by identity, so a rule file reached through a link is still recognised as an
        // input.
        for (std::size_t t = 0; t < run.ruleTexts.size(); ++t) {
            const auto identity = fileio::identityOf(run.ruleTexts[t].path);
            if (identity && std::find(seen.begin(), seen.end(), *identity) != seen.end()) {
                return "the rule file [" + run.ruleTexts[t].path +
                       "] is one of the inputs; --in-place would replace the rules. Nothing was "
                       "written.";
            }
        }
        // In place, each input is its own target, so there are no outputs to plan.
        return std::nullopt;
    }
    if (run.mode == ApplyMode::Output) {
        run.outputs.push_back(request.destination);
    } else {
        const std::string& folder = request.destination;
        struct stat st {};
        if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            return "the output folder [" + folder +
                   "] is not a folder that exists. Nothing was written.";
        }
        // Base names taken so far, and archives already given an output. Inputs one/x.bsp and
        // two/x.bsp collide on x.bsp and are refused.
        std::set<std::string> names;
        std::set<std::string> archives;
        for (const std::string& input : run.inputs) {
            // The maps of one archive go into one new archive of its name.
            const auto member = archive::splitMemberPath(input);
            const std::string name = fileio::baseNameOf(member ? member->archive : input);
            // Later maps of an archive skip the name check but still add an output, which keeps
            // run.outputs in step with run.inputs. Two maps of one/a.pak thus give the same output
            // path twice, on purpose.
            if (member && !archives.insert(member->archive).second) {
                run.outputs.push_back(folder + "/" + name);
                continue;
            }
            if (!names.insert(name).second) {
                return "two inputs are named " + name + "; --out-dir would write both to [" +
                       folder + "/" + name + "]. Nothing was written.";
            }
            run.outputs.push_back(folder + "/" + name);
        }
    }
    run.mayShareFile.assign(run.outputs.size(), false);
    std::vector<Replaced> replaced;
    std::map<std::string, std::size_t> folded;
    std::set<std::string> archiveOutputs;
    for (std::size_t i = 0; i < run.outputs.size(); ++i) {
        const std::string& output = run.outputs[i];
        // The repeated output of one archive is checked once; without this skip, its second map
        // would be refused as a duplicate of the first.
        if (run.mode == ApplyMode::OutDir && archive::splitMemberPath(run.inputs[i]) &&
            !archiveOutputs.insert(output).second) {
            continue;
        }
        const auto identity = fileio::identityOf(output);
        if (identity && std::find(run.read.rules.begin(), run.read.rules.end(), *identity) !=
                            run.read.rules.end()) {
            return "the output [" + output +
                   "] is a rule file; choose another output. Nothing "
                   "was written.";
        }
        if (identity && std::find(run.read.inputs.begin(), run.read.inputs.end(), *identity) !=
                            run.read.inputs.end()) {
            return "the output [" + output +
                   "] is one of the inputs; choose another output, or --in-place to replace the "
                   "inputs. Nothing was written.";
        }
        const Replaced what = replacedBy(output);
        if (const auto at = std::find(replaced.begin(), replaced.end(), what);
            at != replaced.end()) {
            return "the outputs [" + run.outputs[static_cast<std::size_t>(at - replaced.begin())] +
                   "] and [" + output +
                   "] are one file; --out-dir would write both to it. Nothing was written.";
        }
        replaced.push_back(what);
        // Two files to be created whose names differ in case alone are one file where the
        // file system folds case, which only the first write can tell.
        if (const auto* created = std::get_if<std::string>(&what)) {
            std::string key = *created;
            std::transform(key.begin(), key.end(), key.begin(), asciiLower);
            // On a collision, at is the earlier output with the same folded path, so both it and
            // this one are marked. Outputs Map.bsp and map.bsp at places 0 and 1 set both flags,
            // and applyToInput then writes them through run.claims.
            if (const auto [at, added] = folded.emplace(std::move(key), i); !added) {
                run.mayShareFile[at->second] = true;
                run.mayShareFile[i] = true;
            }
        }
    }
    return std::nullopt;
}

}  // namespace

// Looks for the file at path among those recorded. A path with no file is free to write, so it
// gives no refusal; a file recorded under another name means the two names lead to one file.
std::optional<std::string> OutputClaims::refusal(const std::string& path) const {
    const auto identity = fileio::identityOf(path);
    if (!identity) {
        return std::nullopt;
    }
    for (const auto& [written, name] : m_written) {
        if (written == *identity) {
            return "The output [" + path + "] is the file [" + name +
                   "] just written: this file system does not tell the names apart. Nothing was "
                   "written to it.";
        }
    }
    return std::nullopt;
}

// Must follow the write, because a new file has no identity before it exists. A path without one
// is not recorded.
void OutputClaims::record(const std::string& path) {
    if (const auto identity = fileio::identityOf(path)) {
        m_written.emplace_back(*identity, path);
    }
}

// The steps depend on their order: the rules are read first because the output checks compare
// against them, and the archives are opened last, once no check has refused the run. A failure can
// leave run partly filled.
std::optional<std::string> prepareApply(const ApplyRequest& request, ApplyRun& run) {
    run.inputs = request.inputs;
    run.mode = request.mode;
    run.dialect = request.dialect;
    // Links at the target are refused only for an output folder whose request does not allow
    // following them.
    run.outputLink = request.mode == ApplyMode::OutDir && !request.followLinks
                         ? fileio::TargetLink::Refuse
                         : fileio::TargetLink::Follow;
    if (auto failure = readRules(request, run)) {
        return failure;
    }
    // Strict runs stop here, before any output is planned or archive opened.
    if (request.strict && !run.warnings.empty()) {
        const std::size_t count = run.warnings.size();
        return "the rule files have " + std::to_string(count) + (count == 1 ? " line" : " lines") +
               " that servers skip or may read otherwise than meant (--strict). Nothing was "
               "done.";
    }
    run.memoryPerInput = memoryBudget();
    run.navigation = request.navigation;
    if (auto failure = planOutputs(request, run)) {
        return failure;
    }
    if (run.mode == ApplyMode::InPlace || run.mode == ApplyMode::OutDir) {
        if (auto failure = run.archives.open(
                run.inputs, run.mode == ApplyMode::OutDir ? request.destination : std::string())) {
            return *failure + " Nothing was written.";
        }
    }
    return std::nullopt;
}

// Writes the archives from the maps that applyToInput staged, so every input must have been
// handled first.
archive::ArchiveEdits::Written finishApply(ApplyRun& run) {
    return run.archives.writeAll();
}

// Takes one input from reading to writing. On failure, error is set and ok is not; loaded is set
// once the entities were read, so a caller can tell a read failure from a later one.
InputOutcome applyToInput(ApplyRun& run, std::size_t index) {
    InputOutcome outcome;
    const std::string& path = run.inputs[index];
    // In place, the input's lock is held from before it is read until it is replaced, as every
    // command that replaces a file holds it.
    std::optional<fileio::InputFile> lock;
    bool locked = false;
    fileio::IoError lockError;
    // A map inside an archive comes from the archive opened, and locked, for the whole run.
    const bool inArchive = run.archives.holds(path);
    EntityInput input;
    if (inArchive) {
        auto unpacked = run.archives.unpack(path);
        if (auto* failure = std::get_if<std::string>(&unpacked)) {
            outcome.error = *failure;
            return outcome;
        }
        input.file = std::move(std::get<fileio::InputFile>(unpacked));
        locked = true;
    } else if (run.mode == ApplyMode::InPlace) {
        fileio::FileStamp stampLocked;
        switch (fileio::lockForChange(path, lock, stampLocked, lockError)) {
            case fileio::ChangeLock::Locked:
                locked = true;
                break;
            case fileio::ChangeLock::Busy:
                outcome.error = "Another command is changing [" + path +
                                "]. It is unchanged; apply the rules again when it is done.";
                return outcome;
            case fileio::ChangeLock::Failed:
                break;  // the loader says why the input cannot be read
        }
        // The file locked is the file read: another one swapped in at the path meanwhile is not.
        input.file = std::move(lock);
    }
    // The rules meet each entity as it is read; a dry run keeps none of the text, the others only
    // its bytes, from which the entities no rule changed are written.
    const std::shared_ptr<const RuleSet> rules = rulesFor(run, index);
    const bool dryRun = run.mode == ApplyMode::DryRun;
    // The applier keeps a reference to the rule set, so the shared pointer above must live as long
    // as the applier does.
    RuleApplier applier(*rules, !dryRun);
    // The load hands its entities to the applier as it reads. When it fails partway, the counts so
    // far are dropped with the applier, and finish is not called.
    if (!loadEntityInput(path, input, outcome.error, run.memoryPerInput, applier,
                         dryRun ? entities::KeptBytes::None : entities::KeptBytes::All)) {
        return outcome;
    }
    // Reached when the lock failed but the input could still be read. Loading first lets a plain
    // read error be reported as such; without the lock nothing is replaced.
    if (run.mode == ApplyMode::InPlace && !locked) {
        outcome.error = "Could not lock [" + path +
                        "] for the change: " + fileio::systemMessage(lockError.code) +
                        ". It is unchanged.";
        return outcome;
    }
    // The stamp of the descriptor the input was read through.
    const std::optional<fileio::FileStamp> stampRead = input.stamp;
    outcome.loaded = true;
    outcome.kind = input.kind;
    outcome.rules = rules;
    // Also runs the add: blocks, so it has to come before outputParts, which would otherwise lack
    // their entities.
    outcome.report = applier.finish();
    if (dryRun) {
        outcome.ok = true;
        return outcome;
    }

    const bool inPlace = run.mode == ApplyMode::InPlace;
    // A map file written anew takes the bots' navigation file beside it along.
    const auto carryNavigation = [&](const std::string& from,
                                     const std::string& to) -> std::optional<std::string> {
        if (!run.navigation) {
            return std::nullopt;
        }
        const bsp::NavigationCarried carried = archive::carryNavigation(from, to);
        switch (carried.result) {
            // Having no navigation file is normal and no failure.
            case bsp::NavigationCarried::Result::NoneBeside:
                return std::nullopt;
            case bsp::NavigationCarried::Result::Written:
                outcome.statuses.push_back(carried.text);
                return std::nullopt;
            // Both cases hand back the carried text as the error, although the map itself has
            // already been written by then.
            case bsp::NavigationCarried::Result::Unnamed:
            case bsp::NavigationCarried::Result::Failed:
                break;
        }
        return carried.text;
    };
    // Only an in-place run may stop here. With an output file or folder, an untouched input is
    // still written, as the caller expects a file there.
    if (inPlace && !outcome.report.changesAnything()) {
        outcome.statuses.push_back("No entity changed; [" + path + "] is unchanged.");
        outcome.ok = true;
        return outcome;
    }
    // Returns nothing on success, else the error. It is a lambda so that run.claims can wrap the
    // same write when two outputs may be one file.
    const auto write = [&]() -> std::optional<std::string> {
        if (input.kind == EntityInput::Kind::Text && inArchive) {
            return "[" + path +
                   "] is entity text inside an archive; only maps are written into "
                   "archives. Nothing was written.";
        }
        if (input.kind == EntityInput::Kind::Text) {
            const std::string& target = inPlace ? path : run.outputs[index];
            // The parts are views into input.text and the applier's new text, so both must stay
            // alive until the save is done.
            auto failure = saveText(
                target, applier.outputParts(input.text.text(), input.text.tail()), inPlace,
                stampRead, run.read, inPlace ? fileio::TargetLink::Follow : run.outputLink);
            if (!failure) {
                outcome.statuses.push_back((inPlace ? "Replaced [" : "Wrote [") + target + "].");
            }
            return failure;
        }
        bsp::RebuildRequest request;
        // This describes the source of the entities; the text itself is passed from memory below.
        request.entitiesPath = namesOf(*outcome.rules) + " applied to " + path;
        request.bspPath = path;
        request.layout = input.layout;
        // Points into input, which therefore has to outlive the rebuild; null when the load left
        // no open file.
        request.original = input.file ? &*input.file : nullptr;
        // The rebuild reads the text where it lies: the unchanged entities in the text as read,
        // the changed ones where the rules wrote them.
        const bsp::EntityTextInMemory text(
            applier.outputParts(input.text.text(), input.text.tail()));
        // The rebuild's messages land in outcome.statuses, so the errors returned below only say
        // what became of the map.
        CollectingStatus status(outcome.statuses);
        if (inArchive) {
            // A member is rebuilt in the staging folder, and its new file is handed to the archive
            // edits. Its navigation file goes along through stage, not through carryNavigation.
            request.newBspPath = path;
            request.unnamedFolder = run.archives.stagingFolder(path);
            bsp::RebuildOutcome rebuilt = bsp::RebuildBspWithEntityText(request, text, status);
            // newMap is taken only after this check, as an unfinished rebuild need not have one.
            if (!rebuilt.finished) {
                return "The map [" + path + "] is unchanged.";
            }
            return run.archives.stage(
                path, std::move(*rebuilt.newMap),
                run.navigation ? archive::navigationBeside(path) : std::nullopt, outcome.statuses);
        }
        if (inPlace) {
            if (!bsp::RebuildBspInPlace(request, text, stampRead, status).finished) {
                return "The map [" + path + "] is unchanged.";
            }
            outcome.statuses.push_back("Replaced [" + path + "].");
            // In place, the map's path is both the old and the new one.
            return carryNavigation(path, path);
        }
        request.newBspPath = run.outputs[index];
        request.newMapLink = run.outputLink;
        if (!bsp::RebuildBspWithEntityText(request, text, status).finished) {
            return "The new map [" + request.newBspPath + "] was not written.";
        }
        return carryNavigation(path, request.newBspPath);
    };
    // The test for in place comes first because such a run leaves mayShareFile empty, and indexing
    // it would read past its end. Outputs not marked there are written directly.
    const std::optional<std::string> failure = !inPlace && run.mayShareFile[index]
                                                   ? run.claims.writeOnce(run.outputs[index], write)
                                                   : write();
    if (failure) {
        outcome.error = *failure;
        return outcome;
    }
    outcome.written = true;
    outcome.ok = true;
    return outcome;
}

}  // namespace vantor::batch
