/*
 * Compares the entities of two inputs, A and B, and prints the differences as text or JSON, or as
 * rules that turn A into B. runDiff checks the options before it reads anything, has
 * batch::diffFiles fill one DiffOutcome, and then prints the differences itself or hands the
 * outcome to printRules. That path plans the rules, runs them on A as a check and prints them with
 * the verdict. The helpers format single entities, sides and rule blocks and keep no state between
 * calls. Results go to io.out and complaints to io.err, and the exit status tells equal, different
 * and failed runs apart.
 */
#include <string>

#include "batch/diff_files.h"
#include "batch/diff_rules.h"
#include "batch/entity_diff.h"
#include "batch/entity_input.h"
#include "cli/batch_commands.h"
#include "cli/json_text.h"

namespace vantor::cli {

namespace {

// The comparison worked and found differences. It is not an error, so scripts can tell it from
// kTrouble.
constexpr int kDiffer = 1;
// An input failed to load, or the rules run on A did not give B. The second case takes precedence
// over kDiffer.
constexpr int kTrouble = 2;

using batch::EntityDifference;
using batch::EntityInput;
using batch::KeyChange;
using batch::kindName;
using batch::loadEntityInput;

// Puts key and value between quotes exactly as they are, without escaping: the key origin with the
// value 0 0 64 gives "origin" "0 0 64".
std::string pairLine(std::string_view key, std::string_view value) {
    std::string line = "\"";
    line += key;
    line += "\" \"";
    line += value;
    line += '"';
    return line;
}

// "- 12 light "light_3"": the sign, the entity's number, its classname and targetname.
std::string headLine(char sign, const std::string& number, const batch::DiffSide& text,
                     std::size_t index) {
    // An empty classname is replaced by a placeholder so that the line keeps its shape, while an
    // empty targetname is left out together with its quotes.
    const std::string_view classname = text.valueOf(index, "classname");
    const std::string_view targetname = text.valueOf(index, "targetname");
    std::string line = std::string(1, sign) + " " + number + " ";
    line += classname.empty() ? std::string_view("(no classname)") : classname;
    if (!targetname.empty()) {
        line += " \"";
        line += targetname;
        line += '"';
    }
    return line;
}

// Appends to out instead of writing to a stream, so that runDiff can gather many entities into one
// large write. Indexes count from 0 and the printed numbers from 1, hence the + 1 throughout.
void appendText(std::string& out, const batch::DiffSide& a, const batch::DiffSide& b,
                const EntityDifference& d) {
    const auto pairsOf = [&](const batch::DiffSide& text, std::size_t index) {
        for (const auto& pair : text.pairsOf(index)) {
            out += "    " + pairLine(pair.key, pair.value) + "\n";
        }
    };
    // An entity found on one side has nothing to be compared with, so all its pairs are listed and
    // the function returns. Just the changed ones go on to the key by key part below.
    switch (d.kind) {
        case EntityDifference::Kind::Removed:
            out += headLine('-', std::to_string(d.a + 1), a, d.a) + "\n";
            pairsOf(a, d.a);
            return;
        case EntityDifference::Kind::Added:
            out += headLine('+', std::to_string(d.b + 1), b, d.b) + "\n";
            pairsOf(b, d.b);
            return;
        case EntityDifference::Kind::Changed:
            break;
    }
    // Both numbers appear when the entity's place differs: indexes 4 and 4 give "5", but 4 and 6
    // give "5 -> 7".
    const std::string number = d.a == d.b
                                   ? std::to_string(d.a + 1)
                                   : std::to_string(d.a + 1) + " -> " + std::to_string(d.b + 1);
    // The headline takes its names from B, so a renamed entity shows its new targetname here and
    // the old one in the key lines below.
    out += headLine('~', number, b, d.b) + "\n";
    // An entity can count as changed although no key differs. Without this line its headline would
    // stand there with no explanation.
    if (d.keys.empty()) {
        out += "    (the same pairs in another order)\n";
    }
    for (const KeyChange& change : d.keys) {
        switch (change.kind) {
            case KeyChange::Kind::Removed:
                out += "    - " + pairLine(change.key, change.oldValue) + "\n";
                break;
            case KeyChange::Kind::Added:
                out += "    + " + pairLine(change.key, change.newValue) + "\n";
                break;
            case KeyChange::Kind::Changed:
                // pairLine supplies the key and the old value, and the new value follows in its
                // own quotes: "light" going from 200 to 300 reads ~ "light" "200" -> "300".
                out += "    ~ " + pairLine(change.key, change.oldValue) + " -> \"";
                out += change.newValue;
                out += "\"\n";
                break;
        }
    }
}

// Pairs become an array of [key, value] arrays. An object keyed by name would lose a repeated key
// and need not keep the order, and the order alone can make two entities differ.
Json pairsJson(const batch::DiffSide& text, std::size_t index) {
    Json pairs = Json::array();
    for (const auto& pair : text.pairsOf(index)) {
        pairs.push_back(Json::array({jsonText(pair.key), jsonText(pair.value)}));
    }
    return pairs;
}

Json differenceJson(const batch::DiffSide& a, const batch::DiffSide& b, const EntityDifference& d) {
    Json entry;
    // A changed entity is named as b has it.
    const bool removed = d.kind == EntityDifference::Kind::Removed;
    // A removed entity exists in A alone, so side and index must be switched together; reading B
    // with d.a would describe some other entity.
    const batch::DiffSide& text = removed ? a : b;
    const std::size_t index = removed ? d.a : d.b;
    entry["op"] = d.kind == EntityDifference::Kind::Removed ? "removed"
                  : d.kind == EntityDifference::Kind::Added ? "added"
                                                            : "changed";
    // Null marks the side that lacks the entity. An added entity with d.b of 6 gets a_index null
    // and b_index 7, the same numbers as the text form prints.
    entry["a_index"] = d.kind != EntityDifference::Kind::Added ? Json(d.a + 1) : Json(nullptr);
    entry["b_index"] = !removed ? Json(d.b + 1) : Json(nullptr);
    entry["classname"] = jsonText(text.valueOf(index, "classname"));
    entry["targetname"] = jsonText(text.valueOf(index, "targetname"));
    // Added and removed entities carry "pairs", changed ones carry "keys". An empty "keys" array
    // means that the pairs differ in order alone.
    if (d.kind != EntityDifference::Kind::Changed) {
        entry["pairs"] = pairsJson(text, index);
        return entry;
    }
    Json keys = Json::array();
    for (const KeyChange& change : d.keys) {
        Json key;
        key["key"] = jsonText(change.key);
        key["op"] = change.kind == KeyChange::Kind::Removed ? "removed"
                    : change.kind == KeyChange::Kind::Added ? "added"
                                                            : "changed";
        // Null says that the key was absent on that side, which keeps it distinct from a key
        // present with an empty value.
        key["old"] =
            change.kind == KeyChange::Kind::Added ? Json(nullptr) : Json(jsonText(change.oldValue));
        key["new"] = change.kind == KeyChange::Kind::Removed ? Json(nullptr)
                                                             : Json(jsonText(change.newValue));
        keys.push_back(std::move(key));
    }
    entry["keys"] = std::move(keys);
    return entry;
}

Json sideJson(const std::string& path, const batch::EntityInput& input,
              const batch::DiffSide& side) {
    return {
        {"file", jsonText(path)}, {"kind", batch::kindName(input.kind)}, {"entities", side.size()}};
}

// Gives the same [key, value] form as pairsJson, but for the lists the rule planner made, which
// belong to a block and not to a side.
Json pairListJson(const std::vector<batch::KeyValue>& pairs) {
    Json list = Json::array();
    for (const auto& pair : pairs) {
        list.push_back(Json::array({jsonText(pair.key), jsonText(pair.value)}));
    }
    return list;
}

Json blockJson(const batch::DiffRuleBlock& block, batch::RuleDialect dialect) {
    using Kind = batch::DiffRuleBlock::Kind;
    Json entry;
    entry["op"] = block.kind == Kind::Filter   ? "filter"
                  : block.kind == Kind::Modify ? "modify"
                                               : "add";
    // A filter block has no counterpart in B and an add block none in A, so that index is null and
    // the block's own field for it is not read.
    entry["a_index"] = block.kind != Kind::Add ? Json(block.a + 1) : Json(nullptr);
    entry["b_index"] = block.kind != Kind::Filter ? Json(block.b + 1) : Json(nullptr);
    if (block.kind == Kind::Add) {
        entry["pairs"] = pairListJson(block.insert);
    } else {
        entry["match"] = pairListJson(block.match);
        entry["unique"] = block.unique;
    }
    // The members of a modify block depend on the dialect: the modify form spells out what to
    // delete, replace and insert, while the replace form gives one list under "with". A reader
    // must look at the document's "dialect" to know which to expect.
    if (block.kind == Kind::Modify && dialect == batch::RuleDialect::Modify) {
        entry["delete"] = pairListJson(block.remove);
        entry["replace"] = pairListJson(block.replace);
        entry["insert"] = pairListJson(block.insert);
    } else if (block.kind == Kind::Modify) {
        entry["with"] = pairListJson(block.set);
    }
    entry["problem"] = block.problem.empty() ? Json(nullptr) : Json(jsonText(block.problem));
    return entry;
}

// diff --rules: the rule file that makes B of A, checked by running it on A.
int printRules(const std::string& pathA, const std::string& pathB, batch::DiffOutcome& outcome,
               batch::RuleDialect dialect, batch::RuleOrder order, bool json, CliOutput io) {
    const batch::DiffSide& a = outcome.sideA;
    const batch::DiffSide& b = outcome.sideB;
    const batch::DiffRules rules = batch::planDiffRules(a, b, outcome.diff, dialect, order);
    std::string text = batch::ruleFileText(rules, a, b, pathA, pathB);
    // The check gets the finished text as well as the planned rules, and it must run before the
    // verdict is appended, since the verdict reports its result. An empty fault means that the
    // rules gave B.
    const std::string fault = batch::checkDiffRules(text, rules, a, b);
    std::string said;
    // Complaints are collected in said and written after the rules, so they do not land in the
    // middle of them when both streams share a terminal.
    if (const std::string note = batch::orderNote(rules, pathA, pathB); !note.empty()) {
        said += "vantor-bsp: " + note + "\n";
    }
    for (const batch::DiffRuleBlock& block : rules.blocks) {
        if (!block.problem.empty()) {
            // Filter and modify blocks are named by their entity in A, add blocks by theirs in B,
            // so the number and the path have to switch together.
            const bool ofA = block.kind != batch::DiffRuleBlock::Kind::Add;
            said += "vantor-bsp: entity " + std::to_string((ofA ? block.a : block.b) + 1) + " of " +
                    (ofA ? pathA : pathB) + " has no block in the rules: " + block.problem + "\n";
        }
    }
    // B in the order the rules give it.
    std::string inOrder;
    if (rules.addedAtEnd > 0) {
        inOrder = " with its added entities at the end";
    }
    // The second phrase joins the first when there is one: with both counts above zero the verdict
    // says "with its added entities at the end and the entities it moved where A has them".
    if (rules.keptInPlace > 0) {
        inOrder += (inOrder.empty() ? " with" : " and") +
                   std::string(" the entities it moved where A has them");
    }
    std::string last;
    // Blocks that could not be written account for a mismatch, so that case is tested before the
    // tool blames itself.
    if (fault.empty()) {
        last = "checked: run on A, these rules give B" + inOrder +
               ", entity for entity and pair for pair (" + std::to_string(b.size()) + " entities).";
    } else if (rules.problems > 0) {
        last = "checked: run on A, these rules do not give B (" + fault +
               "): " + std::to_string(rules.problems) +
               (rules.problems == 1 ? " block could" : " blocks could") + " not be written.";
    } else {
        // The rules were made to give B: a mismatch is this tool's fault, said as such.
        last = "checked: run on A, these rules do not give B (" + fault +
               "); this is a fault of "
               "vantor-bsp.";
        said += "vantor-bsp: the rules made do not give " + pathB + " when run on " + pathA + " (" +
                fault + "); this is a fault of vantor-bsp, please report it.\n";
    }
    text += "; " + last + "\n";
    if (json) {
        Json document;
        document["a"] = sideJson(pathA, outcome.a, a);
        document["b"] = sideJson(pathB, outcome.b, b);
        document["dialect"] = batch::dialectName(dialect);
        document["same"] = outcome.diff.same();
        document["b_order"] = rules.givesBOrder();
        document["added_at_end"] = rules.addedAtEnd;
        document["kept_in_place"] = rules.keptInPlace;
        document["problems"] = rules.problems;
        document["checked"] = fault.empty();
        document["check"] = jsonText(last);
        document["text"] = jsonText(text);
        // The lambda builds one block per call, so the blocks are not collected in document first.
        printJson(io.out, std::move(document), "blocks", rules.blocks.size(),
                  [&](std::size_t i) { return blockJson(rules.blocks[i], dialect); });
    } else {
        io.out << text;
        io.out.flush();
    }
    io.err << said;
    io.err.flush();
    // A failed check outranks the comparison's result: the rules have been printed, but the status
    // warns a script not to use them.
    if (!fault.empty()) {
        return kTrouble;
    }
    return outcome.diff.same() ? 0 : kDiffer;
}

}  // namespace

int runDiff(const CommandLine& line, CliOutput io) {
    if (line.operands.size() != 2) {
        return usageError(io,
                          "diff takes two inputs, each a map or an entity text: vantor-bsp "
                          "diff A B [--json] [--rules [--dialect modify|replace] "
                          "[--exact-order]]");
    }
    if (line.has("--exact-order") && !line.has("--rules")) {
        return usageError(io, "--exact-order chooses the order of --rules' output; add --rules.");
    }
    batch::RuleDialect dialect = batch::RuleDialect::Modify;
    // Naming modify explicitly changes nothing, since it is the default, but it still needs
    // --rules. Any word other than the two is refused, not ignored.
    if (const auto chosen = line.value("--dialect")) {
        if (!line.has("--rules")) {
            return usageError(io, "--dialect chooses the form of --rules' output; add --rules.");
        }
        if (*chosen == "replace") {
            dialect = batch::RuleDialect::Replace;
        } else if (*chosen != "modify") {
            return usageError(io, "--dialect takes modify or replace, not \"" + *chosen + "\".");
        }
    }
    const std::string& pathA = line.operands[0];
    const std::string& pathB = line.operands[1];
    batch::DiffOutcome outcome;
    batch::diffFiles(pathA, pathB, outcome);
    // Every collected failure is printed before leaving, so two bad inputs can be reported in one
    // run. Nothing has gone to io.out by then.
    if (!outcome.failures.empty()) {
        for (const std::string& failure : outcome.failures) {
            io.err << "vantor-bsp: " << failure << "\n";
        }
        return kTrouble;
    }
    // Without --exact-order the rules may leave moved entities where A has them; the verdict in
    // printRules says so when that happens.
    if (line.has("--rules")) {
        const batch::RuleOrder order =
            line.has("--exact-order") ? batch::RuleOrder::Exact : batch::RuleOrder::KeepInPlace;
        return printRules(pathA, pathB, outcome, dialect, order, line.has("--json"), io);
    }
    const batch::DiffSide& a = outcome.sideA;
    const batch::DiffSide& b = outcome.sideB;
    const batch::EntityDiff& diff = outcome.diff;
    if (line.has("--json")) {
        Json document;
        document["a"] = sideJson(pathA, outcome.a, a);
        document["b"] = sideJson(pathB, outcome.b, b);
        document["same"] = diff.same();
        document["removed"] = diff.removed;
        document["added"] = diff.added;
        document["changed"] = diff.changed;
        printJson(io.out, std::move(document), "differences", diff.differences.size(),
                  [&](std::size_t i) { return differenceJson(a, b, diff.differences[i]); });
    } else {
        // In pieces, so that the text of a large difference is never held whole.
        constexpr std::size_t kPiece = 64 * 1024;
        std::string out;
        for (const EntityDifference& d : diff.differences) {
            appendText(out, a, b, d);
            // The size is tested after a whole entity is appended, so a piece can exceed 64 KiB by
            // part of one entity's text, and no entity is split between writes.
            if (out.size() >= kPiece) {
                io.out << out;
                out.clear();
            }
        }
        // Writes what is left below one piece, which is nothing when the inputs are the same.
        io.out << out;
        io.out.flush();
    }
    return diff.same() ? 0 : kDiffer;
}

}  // namespace vantor::cli
