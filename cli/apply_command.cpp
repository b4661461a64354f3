/*
 * Applies one set of rules to the entities of several inputs and reports what happened, as text
 * lines or as one JSON document. runApply fills a request from the command line, refuses
 * combinations that make no sense, and lets prepareApply build the ApplyRun that the later steps
 * share. Each input's result goes into its own slot of outcomes, from which printText or jsonOf
 * makes the report. finishApply must come after that loop and before the failures are gathered,
 * because an input that went well by itself can still be lost with its archive. The summary and
 * the exit status rest on that final list.
 */
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "archive/input_file.h"
#include "batch/apply_run.h"
#include "cli/batch_commands.h"
#include "cli/json_text.h"
#include "cli/parallel_inputs.h"

namespace vantor::cli {

namespace {

constexpr int kInputFailed = 1;

using batch::ApplyMode;
using batch::ApplyRun;
using batch::InputOutcome;

// Both forms carry the same numbers and differ in tense. With 2 removed, 1 changed and 0 added out
// of 10 entities, a dry run says "a.bsp: would remove 2, change 1, add 0; 10 entities before, 8
// after.", and a real run says "2 removed, 1 changed, 0 added" in the middle.
std::string countsLine(const std::string& input, const batch::ApplyReport& report, bool dryRun) {
    const auto n = [](std::int64_t value) { return std::to_string(value); };
    const std::string counts = dryRun ? "would remove " + n(report.removed) + ", change " +
                                            n(report.changed) + ", add " + n(report.added)
                                      : n(report.removed) + " removed, " + n(report.changed) +
                                            " changed, " + n(report.added) + " added";
    return input + ": " + counts + "; " + n(report.entitiesBefore) + " entities before, " +
           n(report.entitiesAfter) + " after.";
}

// The switch has no default, so a compiler that checks enum switches can point out a section added
// later. Until it gets a case of its own, such a section would read "add". The names go into the
// JSON as well as the text, so changing one changes what scripts see.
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

// Takes both forms whole, so irregular plurals work too. Only 1 takes the singular: 0 gives "0
// deletes".
std::string plural(std::int64_t count, const std::string& one, const std::string& many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// What a rule did, for the dry run's line about it.
std::string logText(const batch::Rule& rule, const batch::RuleLog& log) {
    // Filter and Add rules have a single count and return here. Only a Modify rule goes on to the
    // longer text below.
    switch (rule.section) {
        case batch::RuleSection::Filter:
            return std::to_string(log.removed) + " removed";
        case batch::RuleSection::Add:
            return std::to_string(log.added) + " added";
        case batch::RuleSection::Modify:
            break;
    }
    // At most this many entity numbers are listed, so that a rule matching thousands of entities
    // still gives a readable line.
    constexpr std::size_t kShown = 10;
    std::string text =
        std::to_string(log.changed) + " changed, " + std::to_string(log.matched) + " matched";
    // An empty list leaves out the whole parenthesis, even when matched is above zero.
    if (!log.touched.empty()) {
        text += log.touched.size() == 1 ? " (entity " : " (entities ";
        for (std::size_t k = 0; k < log.touched.size() && k < kShown; ++k) {
            text += (k > 0 ? ", " : "") + std::to_string(log.touched[k]);
        }
        // The rest is counted from matched and not from the length of touched, so it holds even if
        // touched has fewer entries than there were matches. With 25 matched and 12 in touched,
        // shown is 10 and the text ends in "and 15 more".
        const std::int64_t shown = static_cast<std::int64_t>(std::min(kShown, log.touched.size()));
        if (log.matched > shown) {
            text += " and " + std::to_string(log.matched - shown) + " more";
        }
        text += ")";
    }
    // Operations that found no key to work on are mentioned only when there were some, so the
    // usual line stays short.
    if (log.deleteMissing > 0) {
        text += "; " + plural(log.deleteMissing, "delete", "deletes") +
                " of a key the entity does not have";
    }
    if (log.replaceMissing > 0) {
        text += "; " + plural(log.replaceMissing, "replace", "replaces") + " of a missing key";
    }
    return text;
}

// Loading and success are separate: an input that loaded but failed later prints its counts first
// and then its error, while one that never loaded prints no counts.
void printText(const ApplyRun& run, std::size_t index, const InputOutcome& outcome, CliOutput io) {
    const bool dryRun = run.mode == ApplyMode::DryRun;
    if (outcome.loaded) {
        printLine(io.out, countsLine(run.inputs[index], outcome.report, dryRun));
    }
    if (dryRun && outcome.loaded) {
        // The rule set is dereferenced only under loaded, so whoever sets that flag must have set
        // rules too. jsonOf relies on the same.
        const batch::RuleSet& rules = *outcome.rules;
        std::string lines;
        for (std::size_t r = 0; r < rules.size(); ++r) {
            const batch::Rule& rule = rules.rules[r];
            // With one rule file its line is enough; with several the file is named too.
            const std::string where =
                rules.files.size() == 1
                    ? "line " + std::to_string(rule.place.line)
                    : rules.files[rule.place.file] + " line " + std::to_string(rule.place.line);
            // The log is found by the rule's own index, so perRule must hold one entry for each
            // rule of the set, in the same order.
            lines += "  " + where + " " + sectionName(rule.section) + ": " +
                     logText(rule, outcome.report.perRule[r]) + "\n";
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

// The keys show how far the input got: counts and rules need a loaded input, output and messages a
// run that is not dry, and error a failure. A reader of the JSON has to test for a key before
// using it.
Json jsonOf(const ApplyRun& run, std::size_t index, const InputOutcome& outcome) {
    Json entry;
    entry["input"] = jsonText(run.inputs[index]);
    entry["ok"] = outcome.ok;
    if (outcome.loaded) {
        const batch::ApplyReport& report = outcome.report;
        entry["kind"] = batch::kindName(outcome.kind);
        entry["entities_before"] = report.entitiesBefore;
        entry["entities_after"] = report.entitiesAfter;
        entry["removed"] = report.removed;
        entry["changed"] = report.changed;
        entry["added"] = report.added;
        const batch::RuleSet& ruleSet = *outcome.rules;
        Json rules = Json::array();
        for (std::size_t r = 0; r < ruleSet.size(); ++r) {
            const batch::Rule& rule = ruleSet.rules[r];
            const batch::RuleLog& log = report.perRule[r];
            Json one = {{"file", jsonText(ruleSet.files[rule.place.file])},
                        {"line", rule.place.line},
                        {"section", sectionName(rule.section)},
                        {"removed", log.removed},
                        {"changed", log.changed},
                        {"added", log.added}};
            // These counts have a meaning for Modify rules alone, so the other sections leave the
            // keys out instead of giving zeros.
            if (rule.section == batch::RuleSection::Modify) {
                one["matched"] = log.matched;
                one["touched"] = log.touched;
                one["delete_missing"] = log.deleteMissing;
                one["replace_missing"] = log.replaceMissing;
            }
            rules.push_back(std::move(one));
        }
        entry["rules"] = std::move(rules);
    }
    if (run.mode != ApplyMode::DryRun) {
        // An in-place run writes to the input's own path. run.outputs is indexed only for the
        // modes that name a destination, and there it must line up with run.inputs.
        const std::string written =
            run.mode == ApplyMode::InPlace ? run.inputs[index] : run.outputs[index];
        // Null says that this run could have written but did not. A dry run has no such key at
        // all.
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

}  // namespace

// Returns 0 when every input succeeded, kInputFailed when at least one failed or was lost with its
// archive, and the result of usageError when the options or the rules are refused before any input
// is handled.
int runApply(const CommandLine& line, CliOutput io) {
    const std::string synopsis =
        "vantor-bsp apply (RULES | --rules FILE... | --rules-dir DIR) INPUT... [-o OUT | "
        "--out-dir DIR [--follow-links] | --in-place] [--dry-run] [--no-aas] [--strict] "
        "[--dialect modify|replace] [--json] [-j N]";
    batch::ApplyRequest request;
    // --rules may be repeated, so the options are walked instead of asking for one value. The
    // files keep their order on the command line.
    for (const auto& [name, value] : line.options) {
        if (name == "--rules") {
            request.rulesPaths.push_back(value);
        }
    }
    request.rulesDir = line.value("--rules-dir").value_or("");
    // Without a rules option the first operand is the rule file: "r.txt a.bsp b.bsp" gives one
    // rule file and two inputs, which is why two operands are the least. With --rules or
    // --rules-dir every operand is an input, and one is enough.
    if (request.rulesPaths.empty() && request.rulesDir.empty()) {
        if (line.operands.size() < 2) {
            return usageError(io, "apply takes a rule file and one or more inputs: " + synopsis);
        }
        request.rulesPaths.push_back(line.operands[0]);
        request.inputs.assign(line.operands.begin() + 1, line.operands.end());
    } else {
        if (line.operands.empty()) {
            return usageError(io, "apply takes one or more inputs: " + synopsis);
        }
        if (line.has("--rules-dir") && request.rulesDir.empty()) {
            return usageError(io, "--rules-dir takes a folder; \"\" names none.");
        }
        request.inputs = line.operands;
    }
    // This may change the length of the list, so it has to come before the check that -o has
    // exactly one input, which must count the expanded list.
    request.inputs = archive::expandArchives(request.inputs);
    request.strict = line.has("--strict");
    // "modify" is accepted without an assignment, as it leaves the dialect the request starts
    // with. Other words are refused.
    if (const auto chosen = line.value("--dialect")) {
        if (*chosen == "replace") {
            request.dialect = batch::RuleDialect::Replace;
        } else if (*chosen != "modify") {
            return usageError(io, "--dialect takes modify or replace, not \"" + *chosen + "\".");
        }
    }
    request.navigation = !line.has("--no-aas");
    unsigned jobs = defaultJobs();
    if (const auto value = line.value("-j")) {
        // parseJobs answers 0 for a value it does not take, so 0 is never used as a number of
        // jobs.
        jobs = parseJobs(*value);
        if (jobs == 0) {
            return usageError(io, "-j takes a number of inputs to run at once, from 1 to 1024.");
        }
    }
    // Each flag counts as 0 or 1, so -o together with --in-place gives 2 and is refused below, and
    // none gives 0, which gets its own wording.
    const int outputChoices =
        int{line.has("-o")} + int{line.has("--out-dir")} + int{line.has("--in-place")};
    // Tested first, so a dry run needs no destination, and one given with it is not looked at.
    if (line.has("--dry-run")) {
        request.mode = ApplyMode::DryRun;
    } else if (outputChoices != 1) {
        return usageError(io,
                          std::string(outputChoices == 0 ? "apply needs" : "apply takes one of") +
                              " -o OUT, --out-dir DIR or --in-place (or --dry-run to write "
                              "nothing): " +
                              synopsis);
    } else if (line.has("-o")) {
        if (request.inputs.size() != 1) {
            return usageError(io,
                              "-o names the output of one input; use --out-dir DIR for "
                              "several.");
        }
        request.mode = ApplyMode::Output;
        request.destination = *line.value("-o");
    } else if (line.has("--in-place")) {
        request.mode = ApplyMode::InPlace;
    } else {
        request.mode = ApplyMode::OutDir;
        request.destination = *line.value("--out-dir");
        request.followLinks = line.has("--follow-links");
    }

    ApplyRun run;
    // The refusal is kept and not returned at once: the warnings in run are printed first, as they
    // can be the very reason for it under --strict.
    const auto refusal = batch::prepareApply(request, run);
    // Said before anything else, in the form editors jump to; --strict makes them errors.
    std::string said;
    for (const batch::RuleWarning& warning : run.warnings) {
        said += run.ruleTexts[warning.place.file].path + ":" + std::to_string(warning.place.line) +
                (request.strict ? ": error: " : ": warning: ") + warning.message + "\n";
    }
    io.err << said;
    io.err.flush();
    if (refusal) {
        return usageError(io, *refusal);
    }

    const bool json = line.has("--json");
    // Sized before the work starts, so that the slots stay where they are while jobs fill them.
    std::vector<InputOutcome> outcomes(run.inputs.size());
    Json entries = Json::array();
    std::optional<ProgressBar> bar;
    if (io.progress && run.inputs.size() > 1) {
        bar.emplace(*io.progress, "apply", run.inputs.size(), io.progressColumns);
    }
    // The first callback writes slot i alone, so calls for different inputs may overlap. The
    // second appends to entries and writes to the shared streams without a lock, so it must be run
    // for one input at a time. The order in which it is called is also the order of the report.
    forEachInput(
        run.inputs.size(), jobs, [&](std::size_t i) { outcomes[i] = batch::applyToInput(run, i); },
        [&](std::size_t i) {
            if (json) {
                entries.push_back(jsonOf(run, i, outcomes[i]));
                if (!outcomes[i].ok) {
                    // The JSON goes out only at the very end, so a failure is also told here as it
                    // happens, on the error stream, where it cannot mix with the document.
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

    // Each archive is written once, with every map of it that changed.
    const archive::ArchiveEdits::Written archives = batch::finishApply(run);
    // In a JSON run these lines would break the document, so they appear in it under "archives"
    // instead.
    for (const std::string& status : archives.statuses) {
        if (!json) {
            printLine(io.out, status);
        }
    }
    for (const std::string& failure : archives.failures) {
        io.err << "vantor-bsp: " << failure << "\n";
        io.err.flush();
    }
    std::vector<std::string> failed;
    for (std::size_t i = 0; i < run.inputs.size(); ++i) {
        // An input whose own outcome is ok still fails if its archive could not be written. The
        // match is by the input's text, so lostInputs must spell it exactly as run.inputs does.
        const bool lost = std::find(archives.lostInputs.begin(), archives.lostInputs.end(),
                                    run.inputs[i]) != archives.lostInputs.end();
        if (!outcomes[i].ok || lost) {
            failed.push_back(run.inputs[i]);
        }
    }
    if (json) {
        Json document;
        Json files = Json::array();
        for (const batch::RuleText& read : run.ruleTexts) {
            files.push_back(jsonText(read.path));
        }
        document["rules"] = std::move(files);
        Json warnings = Json::array();
        for (const batch::RuleWarning& warning : run.warnings) {
            warnings.push_back({{"file", jsonText(run.ruleTexts[warning.place.file].path)},
                                {"line", warning.place.line},
                                {"message", jsonText(warning.message)}});
        }
        document["warnings"] = std::move(warnings);
        document["dry_run"] = run.mode == ApplyMode::DryRun;
        document["inputs"] = std::move(entries);
        Json names = Json::array();
        for (const std::string& name : failed) {
            names.push_back(jsonText(name));
        }
        document["failed"] = std::move(names);
        // Most runs touch no archive, so the key is there only when there is something to say.
        if (!archives.statuses.empty() || !archives.failures.empty()) {
            Json written = Json::array();
            for (const std::string& status : archives.statuses) {
                written.push_back(jsonText(status));
            }
            Json refused = Json::array();
            for (const std::string& failure : archives.failures) {
                refused.push_back(jsonText(failure));
            }
            document["archives"] = {{"messages", std::move(written)},
                                    {"errors", std::move(refused)}};
        }
        printJson(io.out, document);
    } else if (run.inputs.size() > 1) {
        // Three inputs of which b.bsp failed give "apply: 3 inputs: 2 done, 1 failed (b.bsp).". A
        // single input has its own line already and gets no summary.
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
