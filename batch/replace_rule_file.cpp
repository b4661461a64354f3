/*
 * Turns the text of a key=value rule file into Rule objects appended to a RuleSet, with warnings
 * for the lines and blocks it cannot use. A Reader lives for one file: readLine sorts each line by
 * its form and collects pairs between "{" and "}", where finish takes them over. The section name
 * read last decides what finish makes of them. Filter: and add: blocks become rules at once, while
 * replace: masks wait in m_masks until a with: block gives them keys to set.
 */
#include "batch/replace_rule_file.h"

#include <algorithm>
#include <string>

#include "batch/rule_lines.h"
#include "entities/ascii_case.h"

namespace vantor::batch {

using entities::equalsIgnoringAsciiCase;

namespace {

enum class Section { Filter, Add, Replace, With };

struct NamedSection {
    std::string_view name;
    Section section;
};
constexpr NamedSection kSections[] = {{"filter", Section::Filter},
                                      {"add", Section::Add},
                                      {"replace", Section::Replace},
                                      {"with", Section::With}};

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isRuleBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isRuleBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// True for ASCII letters followed by one colon and nothing else, so "filter:" passes while ":",
// "filter :" and "filter: {" do not. The caller has already trimmed the blanks at both ends.
bool isLabel(std::string_view line) {
    if (line.size() < 2 || line.back() != ':') {
        return false;
    }
    return std::all_of(line.begin(), line.end() - 1,
                       [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); });
}

const char* labelOf(Section section) {
    switch (section) {
        case Section::Filter:
            return "filter:";
        case Section::Add:
            return "add:";
        case Section::Replace:
            return "replace:";
        case Section::With:
            break;
    }
    return "with:";
}

// One pair of the open block, with its own line number so that a warning raised at the "}" can
// still point to it.
struct Line {
    int number = 0;
    std::string key;
    std::string value;
};

class Reader {
public:
    // The initialiser takes the size before the body appends the name, so m_file is the index of
    // this file in rules.files.
    Reader(std::string_view name, RuleSet& rules, std::vector<RuleWarning>& warnings)
        : m_rules(rules), m_warnings(warnings), m_file(rules.files.size()) {
        rules.files.emplace_back(name);
    }

    void read(std::string_view text) {
        forEachRuleLine(text, [this](int number, std::string_view line) {
            m_line = number;
            readLine(line);
            return true;
        });
        if (m_inBlock) {
            unclosed();
        }
        if (!m_masks.empty()) {
            warn(m_masks.front().place.line,
                 "replace: masks with no with: block after them; they change nothing");
        }
    }

private:
    void warn(int line, std::string message) {
        warnOnce(m_warnings, m_file, line, std::move(message));
    }
    void warn(std::string message) { warn(m_line, std::move(message)); }

    // Tries the narrow forms first: comment, brace, label, and then anything with an "=". A brace
    // or a label counts when it stands alone on its line, so inside a block "{ a=b" is a pair with
    // the key "{ a".
    void readLine(std::string_view line) {
        if (const std::size_t zero = line.find('\0'); zero != std::string_view::npos) {
            line = line.substr(0, zero);
            warn("a zero byte; servers read the line only up to it, and so does this tool");
        }
        // Blanks are dropped at the front alone. Those around the "=" and at the end stay in the
        // pair, so "a = b " gives the key "a " and the value " b ".
        while (!line.empty() && isRuleBlank(line.front())) {
            line.remove_prefix(1);
        }
        if (line.empty() || line[0] == ';' || line[0] == '#' || line.starts_with("//")) {
            return;
        }
        const std::string_view bare = trimmed(line);
        if (bare == "{") {
            // The lost block is reported by its m_blockLine, so this has to come before the new
            // line is stored.
            if (m_inBlock) {
                unclosed();
            }
            m_inBlock = true;
            m_blockLine = m_line;
            m_pairs.clear();
            return;
        }
        if (bare == "}") {
            if (!m_inBlock) {
                warn("\"}\" closes no block; servers skip it");
                return;
            }
            m_inBlock = false;
            finish();
            return;
        }
        if (isLabel(bare)) {
            label(bare.substr(0, bare.size() - 1));
            return;
        }
        // The first "=" splits the pair, so "a=b=c" is the key "a" with the value "b=c".
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) {
            warn(quotedInWarning(bare) + " is not part of a rule; servers skip the line");
            return;
        }
        if (!m_inBlock) {
            warn("a pair outside any block; servers skip it");
            return;
        }
        if (equals == 0) {
            warn("a pair with an empty key is no pair for servers; skipped");
            return;
        }
        // Entity text ends a key or a value at a quote: a pair with one would spoil the text.
        if (line.find('"') != std::string_view::npos) {
            warn("a pair with a '\"', which no key or value of entity text can hold; skipped");
            return;
        }
        m_pairs.push_back(
            {m_line, std::string(line.substr(0, equals)), std::string(line.substr(equals + 1))});
    }

    // A name changes m_section only when it matches in lower case. After "Add:" or an unknown name
    // the section stays as it was and an open block stays open, so the lines that follow still
    // count for the previous section.
    void label(std::string_view name) {
        for (const NamedSection& known : kSections) {
            if (known.name == name) {
                // unclosed names the block by m_section, so it runs before the new section is
                // stored.
                if (m_inBlock) {
                    unclosed();
                }
                m_section = known.section;
                return;
            }
            if (equalsIgnoringAsciiCase(known.name, name)) {
                warn(quotedInWarning(std::string(name) + ":") +
                     " is not recognised: servers know only " +
                     quotedInWarning(std::string(known.name) + ":") +
                     " in lower case, and skip the line");
                return;
            }
        }
        warn(quotedInWarning(std::string(name) + ":") +
             " is not a section name; servers skip the line");
    }

    void unclosed() {
        warn(m_blockLine,
             std::string("this ") + labelOf(m_section) + " block has no \"}\"; it is skipped");
        m_inBlock = false;
    }

    EntityPattern patternOf() {
        EntityPattern pattern;
        for (Line& line : m_pairs) {
            PairPattern wanted{line.key, ValueMatcher::literal(std::string()), false};
            const std::string_view value = line.value;
            if (value.empty()) {
                wanted.absent = true;
            } else if (value.size() >= 2 && value.front() == '/' && value.back() == '/') {
                std::string why;
                auto regex =
                    ValueMatcher::regex(std::string(value.substr(1, value.size() - 2)), why, true);
                if (regex) {
                    wanted.value = std::move(*regex);
                } else {
                    // The pair stays in the mask with a matcher that fits nothing. Dropping it
                    // would leave fewer conditions, and the mask would match more entities than
                    // the file asks for.
                    warn(line.number, "the regular expression " + line.value +
                                          " does not compile (" + why + "); it matches no value");
                    wanted.value = ValueMatcher::nothing(line.value);
                }
            } else {
                wanted.value = ValueMatcher::literal(line.value);
            }
            pattern.push_back(std::move(wanted));
        }
        return pattern;
    }

    Rule begin(RuleSection section) const {
        Rule rule;
        rule.section = section;
        rule.dialect = RuleDialect::Replace;
        rule.place = {m_file, m_blockLine};
        return rule;
    }

    // Runs at the "}", when the pairs are complete. m_section is not reset, so another "{" without
    // a name opens a further block of the same section.
    void finish() {
        switch (m_section) {
            case Section::Filter: {
                Rule rule = begin(RuleSection::Filter);
                rule.match = patternOf();
                if (rule.match.empty()) {
                    // An empty mask would match every entity: a block that lost its lines would
                    // wipe the map.
                    warn(m_blockLine,
                         "a filter: block with no pair; it would remove every entity, this tool "
                         "removes none");
                    return;
                }
                m_rules.rules.push_back(std::move(rule));
                return;
            }
            case Section::Add:
                add();
                return;
            case Section::Replace: {
                Rule mask = begin(RuleSection::Modify);
                mask.match = patternOf();
                m_masks.push_back(std::move(mask));
                return;
            }
            case Section::With:
                with();
                return;
        }
    }

    void add() {
        Rule rule = begin(RuleSection::Add);
        for (Line& line : m_pairs) {
            if (line.value.empty()) {
                warn(line.number, "an add: pair with an empty value; servers add no such pair");
                continue;
            }
            rule.insert.push_back({std::move(line.key), std::move(line.value)});
        }
        const auto classname = std::find_if(
            rule.insert.begin(), rule.insert.end(),
            [](const LiteralPair& pair) { return equalsIgnoringAsciiCase(pair.key, "classname"); });
        // The search covers the pairs that were kept, so "classname=" with no value ends here as
        // well.
        if (classname == rule.insert.end()) {
            warn(m_blockLine, "an add: block without a \"classname\"; it adds nothing");
            return;
        }
        rule.atStart = equalsIgnoringAsciiCase(classname->value, "worldspawn");
        m_rules.rules.push_back(std::move(rule));
    }

    // Gives each waiting mask a copy of the same pairs and appends it: two masks and three pairs
    // make two rules that set three keys each. The rules take their place at the with: block, so a
    // filter: block read between replace: and with: comes before them.
    void with() {
        if (m_masks.empty()) {
            warn(m_blockLine,
                 "a with: block with no replace: mask since the last with:; it changes nothing");
            return;
        }
        if (m_pairs.empty()) {
            warn(m_blockLine, "a with: block with no pair; it changes nothing");
        }
        for (Rule& mask : m_masks) {
            for (const Line& line : m_pairs) {
                mask.set.push_back({line.key, line.value});
            }
            m_rules.rules.push_back(std::move(mask));
        }
        // The masks have been moved from; clearing them also makes the next with: depend on new
        // replace: blocks.
        m_masks.clear();
    }

    RuleSet& m_rules;
    std::vector<RuleWarning>& m_warnings;
    const std::size_t m_file;
    int m_line = 0;
    // Filter until a name is read, so a first block without a name is taken as a filter: mask.
    Section m_section = Section::Filter;
    bool m_inBlock = false;
    int m_blockLine = 0;
    std::vector<Line> m_pairs;
    std::vector<Rule> m_masks;  // replace: since the last with:
};

}  // namespace

void readReplaceRuleText(std::string_view name, std::string_view text, RuleSet& rules,
                         std::vector<RuleWarning>& warnings) {
    Reader(name, rules, warnings).read(text);
}

}  // namespace vantor::batch
