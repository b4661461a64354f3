#include <sys/stat.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "batch/apply_rules.h"
#include "batch/entity_input.h"
#include "batch/rule_file.h"
#include "bsp/rebuild.h"
#include "cli/batch_commands.h"
#include "cli/json_text.h"
#include "cli/parallel_inputs.h"
#include "fileio/byte_source.h"
#include "fileio/file_identity.h"
#include "fileio/file_lock.h"
#include "fileio/safe_replacement.h"

namespace vantor::cli {

namespace {

using batch::EntityInput;
using batch::kindName;
using batch::loadEntityInput;

constexpr int kInputFailed = 1;
// A rule file is a few pages of text; this keeps a mistaken argument (a map) from being read.
constexpr std::int64_t kMaxRuleFile = 16 << 20;

enum class Mode { DryRun, Output, OutDir, InPlace };

struct ApplyRun {
    std::string rulesPath;
    batch::RuleSet rules;
    std::vector<std::string> inputs;
    std::vector<std::string> outputs;  // one per input; empty for a dry run and in place
    Mode mode = Mode::DryRun;
    std::vector<fileio::FileIdentity> inputIdentities;
};

struct InputOutcome {
    bool ok = false;
    bool loaded = false;
    EntityInput::Kind kind = EntityInput::Kind::Text;
    batch::ApplyReport report;
    bool written = false;               // the output or the input in place was written
    std::vector<std::string> statuses;  // the rebuild's texts and ours, in order
    std::string error;                  // why the input failed
};

class CollectingStatus final : public StatusSink {
public:
    explicit CollectingStatus(std::vector<std::string>& texts) : m_texts(texts) {}
    void status(const std::string& text) override { m_texts.push_back(text); }

private:
    std::vector<std::string>& m_texts;
};

std::string baseName(const std::string& path) {
    std::string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/') {
        trimmed.pop_back();
    }
    const std::size_t slash = trimmed.rfind('/');
    return slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
}

std::optional<std::string> readRuleFile(const std::string& path, std::string& text) {
    fileio::FileSource source;
    if (!source.open(path)) {
        return "Could not read the rule file [" + path +
               "]: " + fileio::systemMessage(source.error().code) + ".";
    }
    char block[64 * 1024];
    while (true) {
        const std::int64_t got = source.read(block, sizeof block);
        if (got < 0) {
            return "Could not read the rule file [" + path +
                   "]: " + fileio::systemMessage(source.error().code) + ".";
        }
        if (got == 0) {
            return std::nullopt;
        }
        text.append(block, static_cast<std::size_t>(got));
        if (static_cast<std::int64_t>(text.size()) > kMaxRuleFile) {
            return "The rule file [" + path + "] is larger than a rule file can be (16 MB).";
        }
    }
}

bool isInput(const ApplyRun& run, const std::optional<fileio::FileIdentity>& identity) {
    return identity && std::find(run.inputIdentities.begin(), run.inputIdentities.end(),
                                 *identity) != run.inputIdentities.end();
}

// Puts a text input's result at path by the safe replacement: its own output, never one of the
// inputs, or, in place, the input itself while it still has the stamp it was read with.
std::optional<std::string> saveText(const ApplyRun& run, const std::string& path,
                                    const std::string& text, bool inPlace,
                                    const std::optional<fileio::FileStamp>& stampRead) {
    const std::string verb = inPlace ? "replace" : "write";
    const auto unchanged = [&](const fileio::SafeReplacement& out) {
        return "Could not " + verb + " [" + path + "]: " + fileio::systemMessage(out.error().code) +
               ". It is unchanged.";
    };
    fileio::SafeReplacement out;
    if (!out.begin(path, inPlace ? fileio::TargetLock::HeldByCaller : fileio::TargetLock::Take)) {
        return unchanged(out);
    }
    if (!inPlace && isInput(run, out.targetIdentity())) {
        out.abandon();
        return "The output [" + path + "] is one of the inputs. Nothing was written to it.";
    }
    // A failed write fails the commit too, with the first error.
    const bool wrote = out.write(text.data(), text.size());
    const bool committed =
        wrote && (inPlace ? stampRead && out.commitIfUnchanged(*stampRead) : out.commit());
    if (inPlace && (!stampRead || out.changedMeanwhile())) {
        out.abandon();
        return "The file [" + path +
               "] was changed by another program while the rules were applied. It keeps the "
               "other program's text; apply the rules again.";
    }
    if (!committed) {
        if (out.replaced()) {
            return (inPlace ? "Replaced [" : "Wrote [") + path +
                   "], but it may not be safely on disk: " +
                   fileio::systemMessage(out.error().code) + ".";
        }
        out.abandon();
        return unchanged(out);
    }
    return std::nullopt;
}

InputOutcome applyToInput(const ApplyRun& run, std::size_t index) {
    InputOutcome outcome;
    const std::string& path = run.inputs[index];
    // In place, the input's lock is held from before it is read until it is replaced, as every
    // command that replaces a file holds it.
    std::optional<fileio::InputFile> lock;
    bool locked = false;
    fileio::IoError lockError;
    if (run.mode == Mode::InPlace) {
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
    }
    EntityInput input;
    if (!loadEntityInput(path, input, outcome.error)) {
        return outcome;
    }
    if (run.mode == Mode::InPlace && !locked) {
        outcome.error = "Could not lock [" + path +
                        "] for the change: " + fileio::systemMessage(lockError.code) +
                        ". It is unchanged.";
        return outcome;
    }
    // The stamp of the descriptor the input was read through.
    const std::optional<fileio::FileStamp> stampRead = input.stamp;
    outcome.loaded = true;
    outcome.kind = input.kind;
    std::string text;
    outcome.report =
        batch::applyRules(run.rules, input.text, run.mode == Mode::DryRun ? nullptr : &text);
    if (run.mode == Mode::DryRun) {
        outcome.ok = true;
        return outcome;
    }
    // Only the new text is needed from here on.
    input.text = entities::EntityText();

    const bool inPlace = run.mode == Mode::InPlace;
    if (inPlace && !outcome.report.changesAnything()) {
        outcome.statuses.push_back("No entity changed; [" + path + "] is unchanged.");
        outcome.ok = true;
        return outcome;
    }
    std::optional<std::string> failure;
    if (input.kind == EntityInput::Kind::Text) {
        failure = saveText(run, inPlace ? path : run.outputs[index], text, inPlace, stampRead);
        if (!failure) {
            outcome.statuses.push_back(
                (inPlace ? "Replaced [" + path : "Wrote [" + run.outputs[index]) + "].");
        }
    } else {
        bsp::RebuildRequest request;
        request.entitiesPath = run.rulesPath + " applied to " + path;
        request.bspPath = path;
        request.numLumps = input.numLumps;
        request.entityLumpIndex = input.entityLumpIndex;
        request.original = input.file ? &*input.file : nullptr;
        CollectingStatus status(outcome.statuses);
        if (inPlace) {
            if (!bsp::RebuildBspInPlace(request, text, stampRead, status).finished) {
                failure = "The map [" + path + "] is unchanged.";
            }
            if (!failure) {
                outcome.statuses.push_back("Replaced [" + path + "].");
            }
        } else {
            request.newBspPath = run.outputs[index];
            if (!bsp::RebuildBspWithEntityText(request, text, status).finished) {
                failure = "The new map [" + request.newBspPath + "] was not written.";
            }
        }
    }
    if (failure) {
        outcome.error = *failure;
        return outcome;
    }
    outcome.written = true;
    outcome.ok = true;
    return outcome;
}

std::string countsLine(const std::string& input, const batch::ApplyReport& report, bool dryRun) {
    const auto n = [](std::int64_t value) { return std::to_string(value); };
    const std::string counts = dryRun ? "would remove " + n(report.removed) + ", change " +
                                            n(report.changed) + ", add " + n(report.added)
                                      : n(report.removed) + " removed, " + n(report.changed) +
                                            " changed, " + n(report.added) + " added";
    return input + ": " + counts + "; " + n(report.entitiesBefore) + " entities before, " +
           n(report.entitiesAfter) + " after.";
}

const char* sectionName(batch::RuleSection section) {
    switch (section) {
        case batch::RuleSection::Filter:
            return "filter";
        case batch::RuleSection::Modify:
            return "modify";
        case batch::RuleSection::Add:
            break;
    }
    return "add";
}

void printText(const ApplyRun& run, std::size_t index, const InputOutcome& outcome, CliOutput io) {
    const bool dryRun = run.mode == Mode::DryRun;
    if (outcome.loaded) {
        printLine(io.out, countsLine(run.inputs[index], outcome.report, dryRun));
    }
    if (dryRun && outcome.loaded) {
        std::string lines;
        for (const auto& rule : run.rules.inFileOrder()) {
            const batch::RuleCounts& counts = outcome.report.perRule[rule.place.number];
            const std::string what = rule.section == batch::RuleSection::Filter
                                         ? std::to_string(counts.removed) + " removed"
                                     : rule.section == batch::RuleSection::Modify
                                         ? std::to_string(counts.changed) + " changed"
                                         : std::to_string(counts.added) + " added";
            lines += "  line " + std::to_string(rule.place.line) + " " + sectionName(rule.section) +
                     ": " + what + "\n";
        }
        io.out << lines;
        io.out.flush();
    }
    for (const std::string& status : outcome.statuses) {
        printLine(io.out, status);
    }
    if (!outcome.ok) {
        io.err << "vantor-bsp: " << outcome.error << "\n";
        io.err.flush();
    }
}

Json jsonOf(const ApplyRun& run, std::size_t index, const InputOutcome& outcome) {
    Json entry;
    entry["input"] = jsonText(run.inputs[index]);
    entry["ok"] = outcome.ok;
    if (outcome.loaded) {
        const batch::ApplyReport& report = outcome.report;
        entry["kind"] = kindName(outcome.kind);
        entry["entities_before"] = report.entitiesBefore;
        entry["entities_after"] = report.entitiesAfter;
        entry["removed"] = report.removed;
        entry["changed"] = report.changed;
        entry["added"] = report.added;
        Json rules = Json::array();
        for (const auto& rule : run.rules.inFileOrder()) {
            const batch::RuleCounts& counts = report.perRule[rule.place.number];
            rules.push_back({{"line", rule.place.line},
                             {"section", sectionName(rule.section)},
                             {"removed", counts.removed},
                             {"changed", counts.changed},
                             {"added", counts.added}});
        }
        entry["rules"] = std::move(rules);
    }
    if (run.mode != Mode::DryRun) {
        const std::string written =
            run.mode == Mode::InPlace ? run.inputs[index] : run.outputs[index];
        entry["output"] = outcome.written ? Json(jsonText(written)) : Json(nullptr);
        Json messages = Json::array();
        for (const std::string& status : outcome.statuses) {
            messages.push_back(jsonText(status));
        }
        entry["messages"] = std::move(messages);
    }
    if (!outcome.ok) {
        entry["error"] = jsonText(outcome.error);
    }
    return entry;
}

// Settles where each input's result goes, and refuses, before anything is read or written, an
// output that is an input or that two inputs would share.
std::optional<std::string> planOutputs(const CommandLine& line, ApplyRun& run) {
    for (const std::string& input : run.inputs) {
        if (const auto identity = fileio::identityOf(input)) {
            run.inputIdentities.push_back(*identity);
        }
    }
    if (run.mode == Mode::DryRun) {
        return std::nullopt;
    }
    if (run.mode == Mode::InPlace) {
        std::vector<fileio::FileIdentity> seen = run.inputIdentities;
        std::sort(seen.begin(), seen.end(), [](const auto& a, const auto& b) {
            return std::tie(a.device, a.inode) < std::tie(b.device, b.inode);
        });
        if (std::adjacent_find(seen.begin(), seen.end()) != seen.end()) {
            return "an input is named twice; --in-place would replace it twice. Nothing was "
                   "written.";
        }
        return std::nullopt;
    }
    if (run.mode == Mode::Output) {
        run.outputs.push_back(*line.value("-o"));
    } else {
        const std::string folder = *line.value("--out-dir");
        struct stat st {};
        if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            return "the output folder [" + folder +
                   "] is not a folder that exists. Nothing was written.";
        }
        std::set<std::string> names;
        for (const std::string& input : run.inputs) {
            const std::string name = baseName(input);
            if (!names.insert(name).second) {
                return "two inputs are named " + name + "; --out-dir would write both to [" +
                       folder + "/" + name + "]. Nothing was written.";
            }
            run.outputs.push_back(folder + "/" + name);
        }
    }
    for (std::size_t i = 0; i < run.outputs.size(); ++i) {
        if (isInput(run, fileio::identityOf(run.outputs[i]))) {
            return "the output [" + run.outputs[i] +
                   "] is one of the inputs; choose another output, or --in-place to replace the "
                   "inputs. Nothing was written.";
        }
    }
    return std::nullopt;
}

}  // namespace

int runApply(const CommandLine& line, CliOutput io, std::ostream* progress) {
    const std::string synopsis =
        "vantor-bsp apply RULES INPUT... [-o OUT | --out-dir DIR | --in-place] [--dry-run] "
        "[--json] [-j N]";
    if (line.operands.size() < 2) {
        return usageError(io, "apply takes a rule file and one or more inputs: " + synopsis);
    }
    unsigned jobs = defaultJobs();
    if (const auto value = line.value("-j")) {
        jobs = parseJobs(*value);
        if (jobs == 0) {
            return usageError(io, "-j takes a number of inputs to run at once, from 1 to 1024.");
        }
    }
    ApplyRun run;
    run.rulesPath = line.operands[0];
    run.inputs.assign(line.operands.begin() + 1, line.operands.end());
    const int outputChoices =
        int{line.has("-o")} + int{line.has("--out-dir")} + int{line.has("--in-place")};
    if (line.has("--dry-run")) {
        run.mode = Mode::DryRun;
    } else if (outputChoices != 1) {
        return usageError(io,
                          std::string(outputChoices == 0 ? "apply needs" : "apply takes one of") +
                              " -o OUT, --out-dir DIR or --in-place (or --dry-run to write "
                              "nothing): " +
                              synopsis);
    } else if (line.has("-o")) {
        if (run.inputs.size() != 1) {
            return usageError(io,
                              "-o names the output of one input; use --out-dir DIR for "
                              "several.");
        }
        run.mode = Mode::Output;
    } else {
        run.mode = line.has("--in-place") ? Mode::InPlace : Mode::OutDir;
    }

    std::string ruleText;
    if (const auto failure = readRuleFile(run.rulesPath, ruleText)) {
        return usageError(io, *failure);
    }
    batch::RuleFileError ruleError;
    auto rules = batch::parseRules(ruleText, ruleError);
    if (!rules) {
        return usageError(
            io, run.rulesPath + ":" + std::to_string(ruleError.line) + ": " + ruleError.message);
    }
    run.rules = std::move(*rules);
    if (const auto refusal = planOutputs(line, run)) {
        return usageError(io, *refusal);
    }

    const bool json = line.has("--json");
    std::vector<InputOutcome> outcomes(run.inputs.size());
    Json entries = Json::array();
    std::optional<ProgressBar> bar;
    if (progress && run.inputs.size() > 1) {
        bar.emplace(*progress, "apply", run.inputs.size());
    }
    forEachInput(
        run.inputs.size(), jobs, [&](std::size_t i) { outcomes[i] = applyToInput(run, i); },
        [&](std::size_t i) {
            if (json) {
                entries.push_back(jsonOf(run, i, outcomes[i]));
                if (!outcomes[i].ok) {
                    io.err << "vantor-bsp: " << outcomes[i].error << "\n";
                    io.err.flush();
                }
            } else {
                printText(run, i, outcomes[i], io);
            }
            // Only what the summary needs stays.
            outcomes[i].statuses.clear();
        },
        bar ? &*bar : nullptr);

    std::vector<std::string> failed;
    for (std::size_t i = 0; i < run.inputs.size(); ++i) {
        if (!outcomes[i].ok) {
            failed.push_back(run.inputs[i]);
        }
    }
    if (json) {
        Json document;
        document["rules"] = jsonText(run.rulesPath);
        document["dry_run"] = run.mode == Mode::DryRun;
        document["inputs"] = std::move(entries);
        Json names = Json::array();
        for (const std::string& name : failed) {
            names.push_back(jsonText(name));
        }
        document["failed"] = std::move(names);
        printJson(io.out, document);
    } else if (run.inputs.size() > 1) {
        std::string summary = "apply: " + std::to_string(run.inputs.size()) +
                              " inputs: " + std::to_string(run.inputs.size() - failed.size()) +
                              " done";
        if (!failed.empty()) {
            summary += ", " + std::to_string(failed.size()) + " failed (";
            for (std::size_t k = 0; k < failed.size(); ++k) {
                summary += (k > 0 ? ", " : "") + failed[k];
            }
            summary += ")";
        }
        printLine(io.out, summary + ".");
    }
    return failed.empty() ? 0 : kInputFailed;
}

}  // namespace vantor::cli
