/*
 * Checks one or more inputs and reports each as text or JSON, then sums them up in the exit code.
 * forEachInput gets two callbacks: the first checks an input and stores its result and failure
 * text by index, the second reads them back, sorts the input into passed, with an error or
 * unreadable, and reports it. An empty failure text means the input was read.
 */
#include <string>
#include <vector>

#include "archive/entity_text_input.h"
#include "cli/batch_commands.h"
#include "cli/commands.h"
#include "cli/input_list.h"
#include "cli/json_text.h"
#include "entities/entity_text_file.h"
#include "entities/verify_entity_file.h"

namespace vantor::cli {

namespace {

constexpr int kGrammarError = 1;
constexpr int kNotReadable = 2;

// The input's check, or why it could not be read.
entities::VerifyResult verifyInput(const std::string& path, std::string& unreadable) {
    archive::EntityTextInput input;
    if (const auto why = input.open(path)) {
        // The result returned with a failure is a default one, so callers must look at unreadable
        // before they use it.
        unreadable = *why;
        return {};
    }
    // An input that offers no source of its own is checked directly from its path.
    return input.source() ? entities::VerifyEntityText(*input.source())
                          : entities::VerifyEntityFile(path);
}

Json jsonOf(const std::string& path, const entities::VerifyResult& result,
            const std::string& unreadable) {
    Json entry;
    entry["file"] = jsonText(path);
    entry["readable"] = unreadable.empty();
    if (!unreadable.empty()) {
        entry["read_error"] = jsonText(unreadable);
        return entry;
    }
    entry["passed"] = !result.hasError;
    entry["entities"] = result.entityCount;
    entry["lines"] = result.lineCount;
    if (result.hasError) {
        // lineCount doubles as the error's line, so "lines" and the error's "line" hold the same
        // number.
        entry["error"] = {{"line", result.lineCount},
                          {"text", jsonText(result.errorLine)},
                          {"message", jsonText(result.errorMessage)}};
    }
    return entry;
}

}  // namespace

int runVerify(const CommandLine& line, CliOutput io) {
    InputList list;
    if (const auto usage = readInputList(line, io, "verify",
                                         "vantor-bsp verify FILE|MAP... [--json] [-j N]", list)) {
        return *usage;
    }
    const bool several = list.files.size() > 1;
    // Both vectors get their full size up front, so the check of input i writes only to its own
    // slots and moves no other.
    std::vector<entities::VerifyResult> results(list.files.size());
    std::vector<std::string> failures(list.files.size());
    std::vector<std::string> unreadable;
    std::vector<std::string> withErrors;
    std::size_t passed = 0;
    Json entries = Json::array();
    forEachInput(
        list.files.size(), list.jobs,
        [&](std::size_t i) {
            results[i] = verifyInput(list.files[i], failures[i]);
            // Read failures join the open failures here, so the code below has one string to test;
            // a text from opening is kept.
            if (failures[i].empty() && !results[i].readable()) {
                failures[i] = entities::readFailureText(results[i].readError);
            }
        },
        [&](std::size_t i) {
            // This callback changes the shared counts, lists and entries without a lock, so its
            // calls must not overlap.
            const entities::VerifyResult& result = results[i];
            if (!failures[i].empty()) {
                unreadable.push_back(list.files[i]);
                io.err << "vantor-bsp: " << failures[i] << "\n";
                io.err.flush();
            } else if (result.hasError) {
                withErrors.push_back(list.files[i]);
            } else {
                ++passed;
            }
            if (list.json) {
                entries.push_back(jsonOf(list.files[i], result, failures[i]));
                // In JSON mode the entries are held back and printed at the end as a single
                // document.
                return;
            }
            if (!failures[i].empty()) {
                return;
            }
            if (several) {
                printBlockHeader(io.out, i, list.files[i]);
            }
            for (const MessageBoxText& box :
                 entities::verifyBoxes(result, entities::VerifyCommand::Verify)) {
                printLine(io.out, box.text);
            }
        },
        list.progress());

    if (list.json) {
        if (several) {
            Json names = Json::array();
            // Inputs with errors come before unreadable ones, whatever their order on the command
            // line.
            for (const auto* group : {&withErrors, &unreadable}) {
                for (const std::string& name : *group) {
                    names.push_back(jsonText(name));
                }
            }
            printJson(io.out, Json{{"inputs", std::move(entries)}, {"failed", std::move(names)}});
        } else {
            // A single input prints as a bare object, without the "inputs" and "failed" wrapper.
            printJson(io.out, entries[0]);
        }
    } else if (several) {
        printLine(io.out, "verify: " + std::to_string(list.files.size()) +
                              " inputs: " + std::to_string(passed) + " passed, " +
                              countWithNames(withErrors.size(), "with an error", withErrors) +
                              ", " + countWithNames(unreadable.size(), "not readable", unreadable) +
                              ".");
    }
    // Unreadable outranks a grammar error: one unreadable input among three with errors still
    // gives 2.
    if (!unreadable.empty()) {
        return kNotReadable;
    }
    return withErrors.empty() ? 0 : kGrammarError;
}

}  // namespace vantor::cli
