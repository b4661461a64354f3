/*
 * Reads rules of the "key" "value" form and picks the reader for text of either form. readRuleText
 * asks dialectEvidence which form the text shows and falls back on the caller's assumption when
 * that settles nothing. For the quoted form, tokensOf cuts a line into tokens, and Reader feeds
 * them to a state machine that fills m_current. At the closing brace, finish checks the rule and
 * appends it; a block left open is dropped whole, with a warning.
 */
#include "batch/rule_file.h"

#include <algorithm>
#include <array>
#include <optional>

#include "batch/replace_rule_file.h"
#include "batch/rule_lines.h"
#include "entities/ascii_case.h"

namespace vantor::batch {

using entities::asciiLower;
using entities::equalsIgnoringAsciiCase;

namespace {

// Plain ASCII ranges, so the result does not depend on the locale.
bool isLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool startsComment(std::string_view rest) {
    return !rest.empty() && (rest[0] == ';' || rest[0] == '#' || rest.starts_with("//"));
}

// The text is a view into the line being read, so what a rule keeps has to be copied out of it.
struct Token {
    enum class Kind { Open, Close, String, Label, Word, Unterminated };
    Kind kind = Kind::Word;
    std::string_view text;  // a string without its quotes, a label without its colon
    // Lets pair() refuse a value that touches its key, as in "a""b".
    bool afterBlank = false;
};

// Splits one line into braces, quoted strings, labels ("word:") and anything else as words. A
// comment runs from ";", "#" or "//" outside a string to the end of the line.
std::vector<Token> tokensOf(std::string_view line) {
    std::vector<Token> tokens;
    std::size_t pos = 0;
    while (true) {
        const std::size_t start = pos;
        while (pos < line.size() && isRuleBlank(line[pos])) {
            ++pos;
        }
        const bool afterBlank = pos > start;
        const std::string_view rest = line.substr(pos);
        if (rest.empty() || startsComment(rest)) {
            return tokens;
        }
        Token token;
        token.afterBlank = afterBlank;
        const char c = rest[0];
        if (c == '{' || c == '}') {
            token.kind = c == '{' ? Token::Kind::Open : Token::Kind::Close;
            token.text = rest.substr(0, 1);
            pos += 1;
        } else if (c == '"') {
            const std::size_t end = rest.find('"', 1);
            if (end == std::string_view::npos) {
                // No token follows this one: the rest of the line lies inside the open string.
                token.kind = Token::Kind::Unterminated;
                token.text = rest.substr(1);
                tokens.push_back(token);
                return tokens;
            }
            token.kind = Token::Kind::String;
            token.text = rest.substr(1, end - 1);
            pos += end + 1;
        } else {
            std::size_t end = 0;
            while (end < rest.size() && isLetter(rest[end])) {
                ++end;
            }
            // The colon must touch the letters: "filter:{" gives a label and a brace, while
            // "filter :" gives two words.
            if (end > 0 && end < rest.size() && rest[end] == ':') {
                token.kind = Token::Kind::Label;
                token.text = rest.substr(0, end);
                pos += end + 1;
            } else {
                // A comment sign inside a word does not end it: "a;b" is one word, while "a ;b" is
                // the word "a" and a comment.
                while (end < rest.size() && !isRuleBlank(rest[end]) && rest[end] != '{' &&
                       rest[end] != '}' && rest[end] != '"') {
                    ++end;
                }
                token.kind = Token::Kind::Word;
                token.text = rest.substr(0, std::max<std::size_t>(end, 1));
                pos += token.text.size();
            }
        }
        tokens.push_back(token);
    }
}

// sectionAt depends on this order. The first two both map to a filter, so "remove:" is another
// name for "filter:".
constexpr std::array<std::string_view, 4> kSections = {"filter", "remove", "modify", "add"};
enum class Sub { Match, Replace, Delete, Insert };
// In the order of Sub, whose values are cast to and from an index into this array and into
// m_seenSubs.
constexpr std::array<std::string_view, 4> kSubs = {"match", "replace", "delete", "insert"};

template <std::size_t N>
std::optional<std::size_t> indexOf(const std::array<std::string_view, N>& names,
                                   std::string_view text, bool ignoringCase) {
    for (std::size_t i = 0; i < N; ++i) {
        if (ignoringCase ? equalsIgnoringAsciiCase(names[i], text) : names[i] == text) {
            return i;
        }
    }
    return std::nullopt;
}

RuleSection sectionAt(std::size_t index) {
    return index <= 1 ? RuleSection::Filter : index == 2 ? RuleSection::Modify : RuleSection::Add;
}

// A block written as "remove:" is reported as "filter:", since RuleSection does not keep the
// difference.
const char* sectionLabel(RuleSection section) {
    switch (section) {
        case RuleSection::Filter:
            return "filter:";
        case RuleSection::Modify:
            return "modify:";
        case RuleSection::Add:
            break;
    }
    return "add:";
}

std::string subLabel(Sub sub) {
    return std::string(kSubs[static_cast<std::size_t>(sub)]) + ":";
}

// Reads a file line by line as a server does: a line it cannot read is skipped with a warning,
// and a block takes effect only once its "}" is read.
class Reader {
public:
    Reader(std::string_view name, RuleSet& rules, std::vector<RuleWarning>& warnings)
        : m_rules(rules), m_warnings(warnings), m_file(rules.files.size()) {
        rules.files.emplace_back(name);
    }

    void read(std::string_view text) {
        constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
        // Left in place, the mark would join the first token, and a section name on that line
        // would be read as a plain word.
        if (text.starts_with(kByteOrderMark)) {
            text.remove_prefix(kByteOrderMark.size());
            // The line is given outright, because m_line is still 0 here.
            warn(1,
                 "a UTF-8 byte-order mark, skipped; servers take it as part of the line, which "
                 "they then do not recognise");
        }
        forEachRuleLine(text, [this](int number, std::string_view line) {
            m_line = number;
            readLine(line);
            return true;
        });
        if (m_state != State::Section) {
            unclosed();
        }
    }

private:
    // Section is outside any block and Block is inside filter: or add:. Modify is inside modify:
    // but in no sub-block, SubHeader is after a sub-block's name while its "{" is awaited, and
    // SubBlock is inside it.
    enum class State { Section, Block, Modify, SubHeader, SubBlock };

    void warn(int line, std::string message) {
        warnOnce(m_warnings, m_file, line, std::move(message));
    }
    // A block's own fault, said even when its first line had one of its own.
    void warnBlock(int line, std::string message) {
        m_warnings.push_back({{m_file, line}, std::move(message)});
    }
    void warn(std::string message) { warn(m_line, std::move(message)); }

    // Acts on the tokens from left to right, so those before a fault keep their effect: "{ foo"
    // opens a block and then warns. A whole block may stand on one line: filter: { "classname"
    // "light" } gives a label, a brace, two strings and a brace, which name, open, fill and finish
    // the rule.
    void readLine(std::string_view line) {
        if (const std::size_t zero = line.find('\0'); zero != std::string_view::npos) {
            line = line.substr(0, zero);
            warn("a zero byte; servers read the line only up to it, and so does this tool");
        }
        // Measured after the cut at a zero byte, so the bytes behind it do not count toward the
        // length.
        if (line.size() > kMaxRuleLine) {
            warn("the line is " + std::to_string(line.size()) + " bytes long; servers read only " +
                 "its first " + std::to_string(kMaxRuleLine) + ", and so does this tool");
            line = line.substr(0, kMaxRuleLine);
        }
        const std::vector<Token> tokens = tokensOf(line);
        for (std::size_t k = 0; k < tokens.size(); ++k) {
            const Token& token = tokens[k];
            switch (token.kind) {
                case Token::Kind::Open:
                    open();
                    break;
                case Token::Kind::Close:
                    close();
                    break;
                case Token::Kind::Label:
                    if (!label(token.text)) {
                        return;
                    }
                    break;
                case Token::Kind::Unterminated:
                    warn("a quoted string does not end on its line; servers skip the line");
                    return;
                case Token::Kind::Word:
                    if (k + 1 < tokens.size() && tokens[k + 1].kind == Token::Kind::String) {
                        warn("the key " + quotedInWarning(token.text) +
                             " is not quoted; servers skip the line");
                    } else {
                        warn(quotedInWarning(token.text) +
                             " is not part of a rule; servers skip the line");
                    }
                    return;
                case Token::Kind::String:
                    if (k + 1 < tokens.size() && tokens[k + 1].kind == Token::Kind::Unterminated) {
                        warn("a quoted string does not end on its line; servers skip the line");
                        return;
                    }
                    if (k + 1 == tokens.size() || tokens[k + 1].kind != Token::Kind::String) {
                        const bool unquoted =
                            k + 1 < tokens.size() && tokens[k + 1].kind == Token::Kind::Word;
                        warn("the value of the key " + quotedInWarning(token.text) +
                             (unquoted ? " is not quoted" : " is missing") +
                             "; servers skip the line");
                        return;
                    }
                    pair(token, tokens[k + 1]);
                    // Moves k to the value just used, so the loop goes on with the token after it.
                    ++k;
                    // Servers read one pair a line; a "}" after it is this tool's shorthand for
                    // a block on one line.
                    if (k + 1 < tokens.size() && tokens[k + 1].kind != Token::Kind::Close) {
                        warn(
                            "the text after the first pair of the line is ignored, as servers "
                            "ignore it; put each pair on a line of its own");
                        return;
                    }
                    break;
            }
        }
    }

    // After a sub-block's name the brace opens that sub-block. Anywhere else it starts a new block
    // of the section named last, and a block still open at that point is dropped.
    void open() {
        switch (m_state) {
            case State::Section:
                if (!m_sawSection && !m_warnedNoSection) {
                    m_warnedNoSection = true;
                    warn(
                        "a block before any section name; servers read it as filter:, and so "
                        "does this tool");
                }
                begin();
                return;
            case State::SubHeader:
                m_state = State::SubBlock;
                m_subLine = m_line;
                return;
            case State::Block:
            case State::Modify:
            case State::SubBlock:
                unclosed();
                begin();
                return;
        }
    }

    void close() {
        switch (m_state) {
            case State::Section:
                warn("\"}\" closes no block; servers skip it");
                return;
            case State::Block:
            case State::Modify:
                finish();
                return;
            case State::SubHeader:
                // No "{" was read for the sub-block, so this brace is taken as the end of the
                // modify: block. The rule still goes to finish with what the other sub-blocks gave
                // it.
                warn("expected \"{\" after " + subLabel(m_sub) +
                     ", found \"}\"; it closes the "
                     "modify: block");
                finish();
                return;
            case State::SubBlock:
                m_state = State::Modify;
                return;
        }
    }

    // False when the rest of the line is to be skipped.
    bool label(std::string_view text) {
        // A section name is accepted in every state; a block still open is dropped before the new
        // name takes hold.
        if (const auto section = indexOf(kSections, text, false)) {
            if (m_state != State::Section) {
                unclosed();
            }
            m_section = sectionAt(*section);
            m_sawSection = true;
            return true;
        }
        if (const auto sub = indexOf(kSubs, text, false)) {
            if (m_state == State::Section || m_state == State::Block) {
                warn(quotedInWarning(std::string(text) + ":") +
                     " stands outside a modify: block; " + "servers skip it");
                return false;
            }
            // An open sub-block sets m_broken, so finish will drop the rule, yet the lines that
            // follow are still read in their place within the modify: block. A name that got no
            // "{" breaks nothing; it just adds no pairs.
            if (m_state == State::SubBlock) {
                unclosedSub();
            } else if (m_state == State::SubHeader) {
                warn("expected \"{\" after " + subLabel(m_sub) + ", found " +
                     quotedInWarning(std::string(text) + ":"));
            }
            beginSub(static_cast<Sub>(*sub));
            return true;
        }
        if (indexOf(kSections, text, true) || indexOf(kSubs, text, true)) {
            warn(quotedInWarning(std::string(text) + ":") +
                 " is not recognised: servers know only " + quotedInWarning(lower(text) + ":") +
                 " in lower case, and skip the line");
            // Servers stay in the sub-block they were in, so the block after it is read as that.
            if (indexOf(kSubs, text, true) && anySubSeen() &&
                (m_state == State::Modify || m_state == State::SubHeader)) {
                // m_sub is left alone. After a closed match: block, a line "Delete:" and then "{"
                // put the pairs that follow into match:. If the state stayed at Modify, that "{"
                // would drop the whole modify: block instead.
                m_state = State::SubHeader;
            }
        } else {
            warn(quotedInWarning(std::string(text) + ":") +
                 " is not a section name; servers skip the line");
        }
        return false;
    }

    // Files one pair by state and section. Pairs of filter: and match: go to rule.match, delete:
    // to rule.remove, replace: to rule.replace, and insert: and add: to rule.insert.
    void pair(const Token& key, const Token& value) {
        if (m_state == State::Section) {
            warn("a pair outside any block; servers skip it");
            return;
        }
        // There is no return here: m_sub still names the last sub-block, and the code below files
        // the pair under it.
        if (m_state == State::Modify && anySubSeen()) {
            warn("a pair after the " + subLabel(m_sub) +
                 " block, outside it; servers read it as part of that block, and so does this "
                 "tool");
        } else if (m_state == State::Modify || m_state == State::SubHeader) {
            warn(
                "a pair in a modify: block outside match:, replace:, delete: and insert:; "
                "servers skip it");
            return;
        }
        if (!value.afterBlank) {
            warn("no space between the key and its value; servers read no pair here");
            return;
        }
        if (key.text.empty() || value.text.empty()) {
            warn("a pair with an empty " + std::string(key.text.empty() ? "key" : "value") +
                 " is no pair for servers; skipped");
            return;
        }
        Rule& rule = m_current;
        // After the checks above, any state but Block means that this modify: block has had a
        // sub-block, so m_sub belongs to it.
        const bool inSub = m_state != State::Block;
        const bool pattern = inSub ? m_sub == Sub::Match || m_sub == Sub::Delete
                                   : rule.section == RuleSection::Filter;
        // Pairs that are written to an entity are plain text, so slashes around a value have no
        // special meaning here.
        if (!pattern) {
            std::vector<LiteralPair>& out =
                inSub && m_sub == Sub::Replace ? rule.replace : rule.insert;
            out.push_back({std::string(key.text), std::string(value.text)});
            return;
        }
        EntityPattern& out = inSub && m_sub == Sub::Delete ? rule.remove : rule.match;
        const std::string_view text = value.text;
        // The size test makes a lone "/" a literal and keeps the length passed to substr from
        // wrapping below zero.
        if (text.size() >= 2 && text.front() == '/' && text.back() == '/') {
            std::string why;
            auto regex = ValueMatcher::regex(std::string(text.substr(1, text.size() - 2)), why);
            if (regex) {
                out.push_back({std::string(key.text), std::move(*regex)});
            } else {
                // The pair is kept with a matcher that fits nothing. In filter: or match:,
                // dropping it would loosen the pattern and catch more entities.
                warn("the regular expression " + std::string(text) + " does not compile (" + why +
                     "); it matches no value");
                out.push_back({std::string(key.text), ValueMatcher::nothing(std::string(text))});
            }
            return;
        }
        out.push_back({std::string(key.text), ValueMatcher::literal(std::string(text))});
    }

    // Starts a rule at its "{" and resets what belongs to one block. m_sub keeps its old value,
    // which is why its readers first ask anySubSeen.
    void begin() {
        m_current = Rule();
        m_current.section = m_section;
        m_current.place = {m_file, m_line};
        m_state = m_section == RuleSection::Modify ? State::Modify : State::Block;
        m_seenSubs = {};
        m_broken = false;
    }

    // An earlier sub-block of the same name loses its pairs: match: with "a" "1" and then match:
    // with "b" "2" leaves a pattern of the second pair alone.
    void beginSub(Sub sub) {
        const auto index = static_cast<std::size_t>(sub);
        if (m_seenSubs[index]) {
            warn("a second " + subLabel(sub) +
                 " in one modify: block; servers keep only the last, and so does this tool");
            switch (sub) {
                case Sub::Match:
                    m_current.match.clear();
                    break;
                case Sub::Replace:
                    m_current.replace.clear();
                    break;
                case Sub::Delete:
                    m_current.remove.clear();
                    break;
                case Sub::Insert:
                    m_current.insert.clear();
                    break;
            }
        }
        m_seenSubs[index] = true;
        m_sub = sub;
        m_state = State::SubHeader;
    }

    // The open block ends without its "}": it never took effect, so it is dropped.
    void unclosed() {
        // A modify: block that is already broken has had its warning, so it ends here without
        // another.
        if (m_state == State::SubBlock || m_state == State::SubHeader) {
            unclosedSub();
        } else if (!m_broken) {
            warnBlock(m_current.place.line, std::string("this ") + sectionLabel(m_current.section) +
                                                " block has no \"}\"; it is skipped");
        }
        // Set last, because unclosedSub leaves the state at Modify.
        m_state = State::Section;
    }

    // Warns for the first lost sub-block of a modify: block; once m_broken is set, further ones
    // are silent.
    void unclosedSub() {
        if (!m_broken) {
            // Without a "{" for this sub-block, m_subLine still holds the line of an earlier one
            // or 0, so the current line is used.
            const int line = m_state == State::SubBlock ? m_subLine : m_line;
            warnBlock(line, "this " + subLabel(m_sub) +
                                " block has no \"}\"; its modify: block (line " +
                                std::to_string(m_current.place.line) + ") is skipped");
        }
        m_broken = true;
        m_state = State::Modify;
    }

    // Checks the collected rule at its "}" and either appends it or returns early to drop it. The
    // state is reset first, so each way out leaves the reader outside any block.
    void finish() {
        m_state = State::Section;
        Rule& rule = m_current;
        const int line = rule.place.line;
        switch (rule.section) {
            case RuleSection::Filter:
                if (rule.match.empty()) {
                    // Servers match every entity against an empty pattern; a block that lost its
                    // pairs would wipe the map.
                    warnBlock(line,
                              "a filter: block with no pair; servers remove every entity for it, "
                              "this tool removes none");
                    return;
                }
                break;
            case RuleSection::Modify:
                // Comes before the checks for missing pairs: the loss was reported by unclosedSub,
                // and a second warning would be about a rule that is dropped anyway.
                if (m_broken) {
                    return;
                }
                if (rule.match.empty()) {
                    warnBlock(line,
                              "a modify: block with no match: pair; servers change every entity "
                              "for it, this tool changes none");
                    return;
                }
                if (rule.replace.empty() && rule.remove.empty() && rule.insert.empty()) {
                    warnBlock(line,
                              "a modify: block with no replace:, delete: or insert: pair; it "
                              "changes nothing");
                }
                break;
            case RuleSection::Add:
                // A key such as "ClassName" counts too. A missing one brings a warning but no
                // return, unlike in the key=value reader, which drops such a block.
                if (std::none_of(rule.insert.begin(), rule.insert.end(), [](const LiteralPair& p) {
                        return equalsIgnoringAsciiCase(p.key, "classname");
                    })) {
                    warnBlock(line,
                              "an add: block without a \"classname\"; servers add the entity "
                              "all the same, and so does this tool");
                }
                break;
        }
        // m_current is left moved-from; begin assigns a fresh Rule before another pair is filed in
        // it.
        m_rules.rules.push_back(std::move(rule));
    }

    bool anySubSeen() const {
        return std::find(m_seenSubs.begin(), m_seenSubs.end(), true) != m_seenSubs.end();
    }

    static std::string lower(std::string_view text) {
        std::string out(text);
        std::transform(out.begin(), out.end(), out.begin(), asciiLower);
        return out;
    }

    RuleSet& m_rules;
    std::vector<RuleWarning>& m_warnings;
    const std::size_t m_file;
    int m_line = 0;
    State m_state = State::Section;
    // Kept from block to block, so one name covers the blocks after it until the next name.
    RuleSection m_section = RuleSection::Filter;
    bool m_sawSection = false;
    bool m_warnedNoSection = false;
    Rule m_current;
    // The sub-block named last; it is still needed after its "}", for pairs that stand behind it.
    Sub m_sub = Sub::Match;
    // Line of the "{" that opened the latest sub-block, for the warning about a missing "}".
    int m_subLine = 0;
    std::array<bool, 4> m_seenSubs{};
    bool m_broken = false;  // a sub-block lacked its "}": the modify: block is dropped
};

}  // namespace

void readRuleTextAs(RuleDialect dialect, std::string_view name, std::string_view text,
                    RuleSet& rules, std::vector<RuleWarning>& warnings) {
    if (dialect == RuleDialect::Replace) {
        readReplaceRuleText(name, text, rules, warnings);
        return;
    }
    Reader(name, rules, warnings).read(text);
}

void readRuleText(std::string_view name, std::string_view text, RuleSet& rules,
                  std::vector<RuleWarning>& warnings, RuleDialect assumed) {
    const DialectEvidence evidence = dialectEvidence(text);
    // True when exactly one form was seen, which outweighs the caller's assumption. With neither
    // or both, assumed decides.
    if (evidence.modify != evidence.replace) {
        readRuleTextAs(evidence.modify ? RuleDialect::Modify : RuleDialect::Replace, name, text,
                       rules, warnings);
        return;
    }
    // Taken before the reader appends the name, so it is the index this file will get.
    const std::size_t file = rules.files.size();
    // Collected apart, so that the warning about mixed forms can stand in front of the file's
    // other warnings.
    std::vector<RuleWarning> own;
    readRuleTextAs(assumed, name, text, rules, own);
    if (evidence.modify) {
        warnings.push_back(
            {{file, evidence.firstConflict},
             std::string("the file has lines of both rule forms (\"key\" \"value\" and "
                         "key=value); read as the ") +
                 (assumed == RuleDialect::Modify ? "\"key\" \"value\" form (--dialect modify)"
                                                 : "key=value form (--dialect replace)") +
                 ", whose lines of the other form are skipped"});
    }
    warnings.insert(warnings.end(), own.begin(), own.end());
}

// A null warnings pointer is allowed: the messages then go to a local list that ends with the
// call. The RuleSet starts empty, so the places in its rules refer to file index 0.
RuleSet parseRules(std::string_view text, std::vector<RuleWarning>* warnings, RuleDialect assumed) {
    RuleSet rules;
    std::vector<RuleWarning> ignored;
    readRuleText("", text, rules, warnings ? *warnings : ignored, assumed);
    return rules;
}

const char* dialectName(RuleDialect dialect) {
    return dialect == RuleDialect::Modify ? "modify" : "replace";
}

}  // namespace vantor::batch
