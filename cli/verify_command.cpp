/*
 * Checks a batch of entity files and reports each one as text or JSON. runVerify reads the options
 * and the list of files, then gives forEachInput two callbacks: the first checks a file and keeps
 * its result, the second sorts that result into passed, with an error or not readable and prints
 * it. In JSON mode the entries are gathered and printed as one document at the end, while text
 * goes out file by file with a summary line when there are several. The exit code comes from the
 * two name lists.
 */
#include <string>
#include <vector>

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

// An unreadable file gets just file, readable and read_error, so a consumer must look at readable
// before it asks for passed or the counts.
Json jsonOf(const std::string& path, const entities::VerifyResult& result) {
    Json entry;
    entry["file"] = jsonText(path);
    entry["readable"] = result.readable();
    if (!result.readable()) {
        entry["read_error"] = jsonText(entities::readFailureText(result.readError));
        return entry;
    }
    entry["passed"] = !result.hasError;
    entry["entities"] = result.entityCount;
    entry["lines"] = result.lineCount;
    if (result.hasError) {
        entry["error"] = {{"line", result.lineCount},
                          {"text", jsonText(result.errorLine)},
                          {"message", jsonText(result.errorMessage)}};
    }
    return entry;
}

}  // namespace

int runVerify(const CommandLine& line, CliOutput io) {
    InputList list;
    if (const auto usage =
            readInputList(line, io, "verify", "vantor-bsp verify FILE... [--json] [-j N]", list)) {
        return *usage;
    }
    const bool several = list.files.size() > 1;
    // One slot per input exists before the first check starts, so a check writes to its own
    // element and the vector never moves under another.
    std::vector<entities::VerifyResult> results(list.files.size());
    std::vector<std::string> unreadable;
    std::vector<std::string> withErrors;
    std::size_t passed = 0;
    Json entries = Json::array();
    forEachInput(
        list.files.size(), list.jobs,
        [&](std::size_t i) { results[i] = entities::VerifyEntityFile(list.files[i]); },
        [&](std::size_t i) {
            // This callback appends to shared lists and a plain counter without a lock, so it
            // relies on being run for one input at a time.
            const entities::VerifyResult& result = results[i];
            if (!result.readable()) {
                unreadable.push_back(list.files[i]);
                io.err << "vantor-bsp: " << entities::readFailureText(result.readError) << "\n";
                io.err.flush();
            } else if (result.hasError) {
                withErrors.push_back(list.files[i]);
            } else {
                ++passed;
            }
            if (list.json) {
                entries.push_back(jsonOf(list.files[i], result));
                return;
            }
            if (!result.readable()) {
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
            // Names are grouped by kind, not by input order: an unreadable a followed by b with an
            // error gives b, a.
            for (const auto* group : {&withErrors, &unreadable}) {
                for (const std::string& name : *group) {
                    names.push_back(jsonText(name));
                }
            }
            printJson(io.out, Json{{"inputs", std::move(entries)}, {"failed", std::move(names)}});
        } else {
            printJson(io.out, entries[0]);
        }
    } else if (several) {
        printLine(io.out, "verify: " + std::to_string(list.files.size()) +
                              " inputs: " + std::to_string(passed) + " passed, " +
                              countWithNames(withErrors.size(), "with an error", withErrors) +
                              ", " + countWithNames(unreadable.size(), "not readable", unreadable) +
                              ".");
    }
    // An unreadable file outranks grammar errors: three files with errors and one unreadable
    // return 2, not 1.
    if (!unreadable.empty()) {
        return kNotReadable;
    }
    return withErrors.empty() ? 0 : kGrammarError;
}

}  // namespace vantor::cli
