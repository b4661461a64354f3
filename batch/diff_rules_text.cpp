/*
 * Turns a plan of rule blocks into a rule file's text and proves such a text by running it.
 * ruleFileText writes a header, the order note if there is one, then hands the blocks in turn to a
 * Writer, which remembers the section it is in. checkDiffRules goes the other way: it reads the
 * text back, applies it to A's entities and compares each result with B's entity at the same place
 * in the planned order. Both sides must be attached to their texts first, since names and pairs
 * are read from there.
 */
#include <algorithm>
#include <string>

#include "batch/apply_rules.h"
#include "batch/diff_rules.h"
#include "batch/rule_writing.h"

namespace vantor::batch {

namespace {

// A comment line stays shorter than the line servers read.
std::string shown(std::string_view text) {
    // Counts bytes, and the dots come on top: a text of 41 bytes is shown as 43, while one of 40
    // stays whole.
    constexpr std::size_t kShown = 40;
    std::string out(text.substr(0, kShown));
    std::replace(out.begin(), out.end(), '\0', ' ');
    return text.size() > kShown ? out + "..." : out;
}

// A missing classname and an empty one read alike here. An entity with both keys is named like:
// light "lamp1".
std::string nameOf(const DiffSide& side, std::size_t index) {
    const std::string_view classname = side.valueOf(index, "classname");
    const std::string_view targetname = side.valueOf(index, "targetname");
    std::string name = classname.empty() ? "(no classname)" : shown(classname);
    if (!targetname.empty()) {
        name += " \"" + shown(targetname) + "\"";
    }
    return name;
}

// Blocks count entities from 0, the comments from 1: a modify with a = 4 and b = 6 reads "entity 5
// of A, 7 of B". It takes its name from B, so it shows the entity as it is after the change.
std::string placeOf(const DiffRuleBlock& block, const DiffSide& a, const DiffSide& b) {
    switch (block.kind) {
        case DiffRuleBlock::Kind::Filter:
            return "entity " + std::to_string(block.a + 1) + " of A: " + nameOf(a, block.a);
        case DiffRuleBlock::Kind::Modify:
            return "entity " + std::to_string(block.a + 1) + " of A, " +
                   std::to_string(block.b + 1) + " of B: " + nameOf(b, block.b);
        case DiffRuleBlock::Kind::Add:
            break;
    }
    return "entity " + std::to_string(block.b + 1) + " of B: " + nameOf(b, block.b);
}

// Collects the text in m_out. m_prefix belongs to the block being written, while m_section lasts
// from block to block and holds the last label written without a prefix.
class Writer {
public:
    explicit Writer(RuleDialect dialect) : m_dialect(dialect) {}

    void comment(const std::string& text) { m_out += "; " + text + "\n"; }

    void block(const DiffRuleBlock& block, const std::string& place) {
        // A block that cannot stand is written as comments, so that a reader sees what is meant.
        const bool modifyForm = m_dialect == RuleDialect::Modify;
        // Must be set before anything else of the block is written, as line and section read it.
        // comment does not, since it brings its own mark.
        m_prefix = block.problem.empty() ? "" : "; ";
        section(block.kind == DiffRuleBlock::Kind::Filter ? "filter:"
                : block.kind == DiffRuleBlock::Kind::Add  ? "add:"
                : modifyForm                              ? "modify:"
                                                          : "replace:");
        comment(block.problem.empty() ? place : place + ": not applied: " + block.problem);
        switch (block.kind) {
            case DiffRuleBlock::Kind::Filter:
                pairs(block.match, PairRole::Pattern, 4);
                break;
            case DiffRuleBlock::Kind::Add:
                pairs(block.insert, PairRole::Literal, 4);
                break;
            case DiffRuleBlock::Kind::Modify:
                if (!modifyForm) {
                    pairs(block.match, PairRole::Pattern, 4);
                    section("with:");
                    pairs(block.set, PairRole::Literal, 4);
                    break;
                }
                line("{");
                sub("match:", block.match, PairRole::Pattern);
                sub("delete:", block.remove, PairRole::Pattern);
                sub("replace:", block.replace, PairRole::Literal);
                sub("insert:", block.insert, PairRole::Literal);
                line("}");
                break;
        }
        m_prefix.clear();
    }

    // Moves the text out, so the writer is done after this call.
    std::string take() { return std::move(m_out); }

private:
    void line(const std::string& text) { m_out += m_prefix + text + "\n"; }

    // A section name before a block of another section than the last.
    void section(const std::string& label) {
        // A commented label switches nothing, so the next block that stands names its own.
        if (!m_prefix.empty()) {
            // m_section stays as it is. After a filter that stands and an add that is commented
            // out, a second filter still finds itself under "filter:" and needs no label.
            line(label);
            return;
        }
        // Blocks of one kind share a label: two filters and an add give "filter:" once and "add:"
        // once. In the key=value form each pattern is paired with its own substitution, so
        // "replace:" and "with:" are written for every block that stands.
        if (label != m_section || label == "replace:" || label == "with:") {
            line(label);
            m_section = label;
        }
    }

    void pairs(const std::vector<KeyValue>& list, PairRole role, std::size_t indent) {
        // The indent also tells who writes the braces: at 4 the list is a block of its own, at 8
        // it lies within braces that sub has written.
        const bool own = indent == 4;
        if (own) {
            line("{");
        }
        for (const KeyValue& pair : list) {
            // A block that stands holds only pairs the form can write; the others are shown.
            const auto written = pairLine(m_dialect, role, pair.key, pair.value, indent);
            // The bracketed form is for readers, not rule syntax, so it may only turn up in a
            // block that is commented out.
            line(written ? *written
                         : std::string(indent, ' ') + "(" + shown(pair.key) + ": " +
                               shown(pair.value) + ")");
        }
        if (own) {
            line("}");
        }
    }

    void sub(const std::string& label, const std::vector<KeyValue>& list, PairRole role) {
        if (list.empty()) {
            return;
        }
        line("    " + label);
        line("    {");
        pairs(list, role, 8);
        line("    }");
    }

    const RuleDialect m_dialect;
    std::string m_out;
    std::string m_prefix;
    std::string m_section;
};

}  // namespace

std::string ruleFileText(const DiffRules& rules, const DiffSide& a, const DiffSide& b,
                         const std::string& nameA, const std::string& nameB) {
    Writer writer(rules.dialect);
    writer.comment("Rules made by vantor-bsp diff --rules: run on " + shown(nameA) +
                   ", they give " + shown(nameB) + ".");
    // The note says A and B, as the comment line of each block does, while the header above gives
    // the names themselves.
    if (const std::string note = orderNote(rules, "A", "B"); !note.empty()) {
        writer.comment(note);
    }
    for (const DiffRuleBlock& block : rules.blocks) {
        writer.block(block, placeOf(block, a, b));
    }
    return writer.take();
}

// Each part ends in "; " so that the closing words fit after one part or both. With two added
// entities and none kept in place, B reads: "2 added entities come at the end, as servers add
// entities, not where B has them; --exact-order gives B's order."
std::string orderNote(const DiffRules& rules, const std::string& nameA, const std::string& nameB) {
    if (rules.givesBOrder()) {
        return {};
    }
    const auto count = [](std::size_t n, const char* one, const char* many) {
        return std::to_string(n) + (n == 1 ? one : many);
    };
    std::string note;
    if (rules.addedAtEnd > 0) {
        note += count(rules.addedAtEnd, " added entity comes", " added entities come") +
                " at the end, as servers add entities, not where " + nameB +
                (rules.addedAtEnd == 1 ? " has it; " : " has them; ");
    }
    if (rules.keptInPlace > 0) {
        note += count(rules.keptInPlace, " entity that ", " entities that ") + nameB +
                (rules.keptInPlace == 1 ? " moved stays where " : " moved stay where ") + nameA +
                (rules.keptInPlace == 1 ? " has it; " : " has them; ");
    }
    return note + "--exact-order gives " + nameB + "'s order.";
}

std::string checkDiffRules(const std::string& text, const DiffRules& rules, const DiffSide& a,
                           const DiffSide& b) {
    // A warning that changes nothing (an added entity without a classname) is no fault: the
    // result decides.
    RuleSet read;
    std::vector<RuleWarning> warnings;
    // Starts from the written text and not from the blocks, so a mistake in the writing shows up
    // as well as one in the plan.
    readRuleTextAs(rules.dialect, "", text, read, warnings);
    const auto front = static_cast<std::size_t>(std::count_if(
        read.rules.begin(), read.rules.end(), [](const Rule& rule) { return rule.atStart; }));
    // The entity of B the result's entity at is to be.
    const auto wanted = [&](std::size_t at) {
        // An order that does not cover B entity for entity is not used; the result is then held
        // against B's own order.
        return rules.order.size() == b.size() ? rules.order[at] : at;
    };
    std::string differs;
    // Results of the rules that add at the start take places 0 to front - 1 and the others follow
    // from front on. Each kind has its own counter, so it doesn't matter which is reported first.
    std::size_t next = front;
    std::size_t firsts = 0;
    RuleApplier applier(read, false);
    applier.onResult([&](bool atStart, const std::vector<KeyValue>& pairs) {
        std::size_t& at = atStart ? firsts : next;
        // Only the first difference is kept. The bound is tested before wanted and pairsOf, which
        // index by it, so a result longer than B ends up here as a difference too.
        if (differs.empty() && (at >= b.size() || b.pairsOf(wanted(at)) != pairs)) {
            differs = "entity " + std::to_string(at + 1) + " of the result is not entity " +
                      std::to_string((at < b.size() ? wanted(at) : at) + 1) + " of B";
        }
        // at refers to the counter chosen above, so this moves on only the one for this kind of
        // result.
        ++at;
    });
    for (std::size_t i = 0; i < a.size(); ++i) {
        applier.entity(0, {}, a.pairsOf(i));
    }
    applier.finish();
    // Catches a result that is too short, which no single entity can show. With front = 1 and ten
    // entities in B, next must end at 10; if it ends at 9, the sentence counts 9 - 1 + 1 = 9
    // entities.
    if (differs.empty() && (firsts != front || next != b.size())) {
        differs = "the result has " + std::to_string(next - front + firsts) + " entities, B has " +
                  std::to_string(b.size());
    }
    return differs;
}

}  // namespace vantor::batch
