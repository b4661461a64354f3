/*
 * Counts the classnames in each input and prints them as tab-separated rows or as JSON. census
 * fills one CensusOutcome for each file, and the report callback prints it, notes the file's name
 * if it was unreadable or stopped early, and then drops the rows. From there on only those two
 * lists of names and the JSON entries remain, and the summary and the exit status come from them.
 */
#include <charconv>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/batch_commands.h"
#include "cli/commands.h"
#include "cli/input_list.h"
#include "cli/json_text.h"
#include "entities/census.h"
#include "entities/classname_rows.h"
#include "entities/entity_text_file.h"

namespace vantor::cli {

namespace {

constexpr int kNotReadable = 2;

// There are three states. An unreadable file has failure set and its rows mean nothing; a readable
// one with stoppedAtLine 0 was counted whole; a readable one with a line above 0 has valid rows
// that cover only the part before the stop.
struct CensusOutcome {
    bool readable = false;
    entities::PlainClassnameRows rows;
    std::string failure;  // why the file could not be read
    std::int64_t stoppedAtLine = 0;
};

CensusOutcome census(const std::string& path) {
    CensusOutcome outcome;
    const entities::CensusResult result = entities::CensusClassnames(path, outcome.rows);
    // A read error counts as unreadable even if the file opened, because rows gathered before the
    // error would look like a full census. stoppedAtLine stays 0 on this path, so the caller does
    // not report a stop as well.
    if (!result.opened || result.readError.isSet()) {
        outcome.failure = entities::readFailureText(result.readError);
        return outcome;
    }
    outcome.readable = true;
    outcome.stoppedAtLine = result.stoppedAtLine;
    return outcome;
}

// The rows go out in pieces of some tens of kilobytes: a census of a million classnames is not
// held a second time as one text.
void writeRows(std::ostream& out, const CensusOutcome& outcome) {
    constexpr std::size_t kPiece = 64 * 1024;
    std::string piece;
    piece.reserve(kPiece);
    outcome.rows.forEachRow([&](std::string_view classname, std::string_view count) {
        piece.append(classname).append(1, '\t').append(count).append(1, '\n');
        // The size is tested after a row is added, so a piece may pass the limit by up to one row:
        // 65,530 bytes and a row of 20 go out as 65,550. Rows are never split between pieces.
        if (piece.size() >= kPiece) {
            out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
            piece.clear();
        }
    });
    // Writes what is left after the last full piece. For a short census this is the whole output.
    out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
}

Json jsonOf(const std::string& path, const CensusOutcome& outcome) {
    Json entry;
    entry["file"] = jsonText(path);
    if (!outcome.readable) {
        entry["error"] = jsonText(outcome.failure);
        return entry;
    }
    Json rows = Json::array();
    outcome.rows.forEachRow([&](std::string_view classname, std::string_view countText) {
        // The count cell holds a decimal number; the document gives it as one.
        std::int64_t count = 0;
        // from_chars leaves its target alone when it finds no number, so count has to start at a
        // defined value.
        std::from_chars(countText.data(), countText.data() + countText.size(), count);
        rows.push_back({{"classname", jsonText(std::string(classname))}, {"count", count}});
    });
    entry["classnames"] = std::move(rows);
    if (outcome.stoppedAtLine > 0) {
        entry["stopped_at_line"] = outcome.stoppedAtLine;
    }
    return entry;
}

}  // namespace

// Returns kNotReadable if even one file could not be read, otherwise kStoppedEarly if one broke
// off, otherwise 0.
int runCensus(const CommandLine& line, CliOutput io) {
    InputList list;
    if (const auto usage =
            readInputList(line, io, "census", "vantor-bsp census FILE... [--json] [-j N]", list)) {
        return *usage;
    }
    const bool several = list.files.size() > 1;
    std::vector<CensusOutcome> outcomes(list.files.size());
    std::vector<std::string> unreadable;
    std::vector<std::string> stopped;  // at a line that breaks the grammar
    Json entries = Json::array();
    forEachInput(
        list.files.size(), list.jobs, [&](std::size_t i) { outcomes[i] = census(list.files[i]); },
        [&](std::size_t i) {
            CensusOutcome& outcome = outcomes[i];
            if (!outcome.readable) {
                unreadable.push_back(list.files[i]);
                io.err << "vantor-bsp: " << outcome.failure << "\n";
                io.err.flush();
            } else if (outcome.stoppedAtLine > 0) {
                stopped.push_back(list.files[i]);
            }
            if (list.json) {
                entries.push_back(jsonOf(list.files[i], outcome));
            } else if (outcome.readable) {
                if (several) {
                    printBlockHeader(io.out, i, list.files[i]);
                }
                writeRows(io.out, outcome);
                if (several) {
                    io.out.flush();
                }
            }
            if (outcome.stoppedAtLine > 0) {
                // The rows are flushed before the message, so that on a shared terminal the note
                // about the stop follows the rows it speaks of.
                io.out.flush();
                io.err << "vantor-bsp: "
                       << stoppedAtLineText(list.files[i], outcome.stoppedAtLine,
                                            "census stopped there and counts the lines up to it")
                       << "\n";
                io.err.flush();
            }
            // Frees the rows of a printed input while others are still being read. Code after the
            // loop must not look into outcomes.
            outcome = CensusOutcome();
        },
        list.progress());

    if (list.json) {
        // A single input gives its entry as the whole document, without the lists of names;
        // several are wrapped in an object. Scripts depend on both shapes.
        if (several) {
            Json names = Json::array();
            for (const std::string& name : unreadable) {
                names.push_back(jsonText(name));
            }
            Json document{{"inputs", std::move(entries)}, {"failed", std::move(names)}};
            if (!stopped.empty()) {
                Json stoppedNames = Json::array();
                for (const std::string& name : stopped) {
                    stoppedNames.push_back(jsonText(name));
                }
                document["stopped"] = std::move(stoppedNames);
            }
            printJson(io.out, document);
        } else {
            printJson(io.out, entries[0]);
        }
    } else if (several) {
        // The callback puts a file into at most one of the two lists, so plain subtraction works:
        // 5 files with 1 unreadable and 1 stopped leave 3 read.
        const std::size_t read = list.files.size() - unreadable.size() - stopped.size();
        printLine(io.out,
                  "census: " + std::to_string(list.files.size()) +
                      " inputs: " + std::to_string(read) + " read, " +
                      (stopped.empty()
                           ? std::string()
                           : countWithNames(stopped.size(), "stopped early", stopped) + ", ") +
                      countWithNames(unreadable.size(), "not readable", unreadable) + ".");
    }
    if (!unreadable.empty()) {
        return kNotReadable;
    }
    return stopped.empty() ? 0 : kStoppedEarly;
}

}  // namespace vantor::cli
