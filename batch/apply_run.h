#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "archive/archive_edits.h"
#include "batch/apply_rules.h"
#include "batch/entity_input.h"
#include "batch/rule_file.h"
#include "batch/text_output.h"

namespace vantor::batch {

enum class ApplyMode { DryRun, Output, OutDir, InPlace };

// What the command line asks of apply.
struct ApplyRequest {
    std::vector<std::string> rulesPaths;  // read in this order, as one file
    // When set, read before them as servers lay their files out: DIR/global_filters.cfg and
    // DIR/global.ini, and for each input DIR/maps/<its name without extension>.cfg and .ini; a
    // file missing there is none.
    std::string rulesDir;
    // How a rule file whose lines are of both forms is read (one of a single form is read so).
    RuleDialect dialect = RuleDialect::Modify;
    bool strict = false;  // a warning about a rule file refuses the run
    std::vector<std::string> inputs;
    ApplyMode mode = ApplyMode::DryRun;
    std::string destination;  // Output: the output file; OutDir: the folder
    // A map written anew takes the bots' navigation file beside it along, with its checksum.
    bool navigation = true;
    // OutDir: a symbolic link standing at an output's name in the folder is written through
    // (else the output is refused, so that a link planted in a shared folder sends it nowhere).
    bool followLinks = false;
};

// The outputs that may turn out to be one file only once written (names that differ in case
// alone, on a file system that may fold case): they are written one at a time, and each refuses
// a file that another of them has just written.
class OutputClaims {
public:
    // Runs write() unless path now names a file an earlier claim wrote; returns write()'s
    // failure, or the refusal.
    template <typename Write>
    std::optional<std::string> writeOnce(const std::string& path, Write write) {
        const std::lock_guard lock(m_mutex);
        if (auto refused = refusal(path)) {
            return refused;
        }
        auto failure = write();
        if (!failure) {
            record(path);
        }
        return failure;
    }

private:
    std::optional<std::string> refusal(const std::string& path) const;
    void record(const std::string& path);

    std::mutex m_mutex;
    std::vector<std::pair<fileio::FileIdentity, std::string>> m_written;
};

struct RuleText {
    std::string path;
    std::string text;
};

// A run settled before anything is read or written: the rules, and where each result goes.
struct ApplyRun {
    // Every rule file read, those that every input reads first; then the inputs' own.
    std::vector<RuleText> ruleTexts;
    std::size_t commonRuleTexts = 0;
    std::vector<std::vector<std::size_t>> ownRuleTexts;  // per input, in ruleTexts
    RuleDialect dialect = RuleDialect::Modify;
    std::shared_ptr<const RuleSet> rules;  // of the common files
    // Of every file read once, place.file indexing ruleTexts.
    std::vector<RuleWarning> warnings;
    std::vector<std::string> inputs;
    std::vector<std::string> outputs;  // one per input; empty for a dry run and in place
    std::vector<bool> mayShareFile;    // per output: written through claims
    ApplyMode mode = ApplyMode::DryRun;
    ReadFiles read;
    OutputClaims claims;
    std::int64_t memoryPerInput = 0;  // what one input may take to be read
    bool navigation = true;
    // In place and into a folder: the archives whose maps are inputs, each written once at the
    // end by finishApply().
    archive::ArchiveEdits archives;
    // Whether an output is written through a symbolic link at its name.
    fileio::TargetLink outputLink = fileio::TargetLink::Follow;
};

// Reads the rule files and plans the outputs; refuses, before anything is written, an output
// that is an input or a rule file, or that two inputs would share, and with strict, rule files
// that have warnings. Returns the refusal as a sentence; run.warnings holds the warnings either
// way.
std::optional<std::string> prepareApply(const ApplyRequest& request, ApplyRun& run);

struct InputOutcome {
    bool ok = false;
    bool loaded = false;
    std::shared_ptr<const RuleSet> rules;  // those applied: report.perRule follows them
    EntityInput::Kind kind = EntityInput::Kind::Text;
    ApplyReport report;
    bool written = false;               // the output or the input in place was written
    std::vector<std::string> statuses;  // the rebuild's texts and ours, in order
    std::string error;                  // why the input failed
};

// Applies the rules to one input and writes its result (a map inside an archive: gathers it for
// finishApply). Safe to call for several inputs at once.
InputOutcome applyToInput(ApplyRun& run, std::size_t index);

// Writes every archive that the inputs changed, once all inputs are done.
archive::ArchiveEdits::Written finishApply(ApplyRun& run);

}  // namespace vantor::batch
