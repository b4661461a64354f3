#include "batch/rule_file.h"

#include <algorithm>

#include "batch/ascii.h"

namespace vantor::batch {

namespace {

struct Token {
    enum class Kind { Open, Close, String, Label, Word, End };
    Kind kind = Kind::End;
    std::string_view text;  // a string without its quotes, a label without its colon
    int line = 1;
};

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

bool isLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Splits the file into braces, quoted strings and labels ("word:"). A comment runs from ";", "#"
// or "//" outside a string to the end of its line, so it may follow a label or a pair too.
class Lexer {
public:
    explicit Lexer(std::string_view text) : m_text(text) {}

    // False with error set for a string that does not end on its line or a zero byte.
    bool next(Token& token, RuleFileError& error) {
        skipSpaceAndComments();
        token = Token{Token::Kind::End, {}, m_line};
        if (m_pos == m_text.size()) {
            return true;
        }
        const char c = m_text[m_pos];
        if (c == '\0') {
            error = {m_line, "a zero byte; a rule file is text"};
            return false;
        }
        if (c == '{' || c == '}') {
            token.kind = c == '{' ? Token::Kind::Open : Token::Kind::Close;
            token.text = m_text.substr(m_pos++, 1);
            return true;
        }
        if (c == '"') {
            const std::size_t start = m_pos + 1;
            std::size_t end = start;
            while (end < m_text.size() && m_text[end] != '"' && m_text[end] != '\n' &&
                   m_text[end] != '\0') {
                ++end;
            }
            if (end < m_text.size() && m_text[end] == '\0') {
                error = {m_line, "a zero byte; a rule file is text"};
                return false;
            }
            if (end == m_text.size() || m_text[end] != '"') {
                error = {m_line, "a quoted string does not end on its line"};
                return false;
            }
            token.kind = Token::Kind::String;
            token.text = m_text.substr(start, end - start);
            m_pos = end + 1;
            return true;
        }
        std::size_t end = m_pos;
        while (end < m_text.size() && isLetter(m_text[end])) {
            ++end;
        }
        if (end > m_pos && end < m_text.size() && m_text[end] == ':') {
            token.kind = Token::Kind::Label;
            token.text = m_text.substr(m_pos, end - m_pos);
            m_pos = end + 1;
            return true;
        }
        // Anything else is shown as it stands, up to the next space, brace or quote.
        while (end < m_text.size() && !isSpace(m_text[end]) && m_text[end] != '{' &&
               m_text[end] != '}' && m_text[end] != '"' && m_text[end] != '\0') {
            ++end;
        }
        token.kind = Token::Kind::Word;
        token.text = m_text.substr(m_pos, std::max(end, m_pos + 1) - m_pos);
        m_pos += token.text.size();
        return true;
    }

private:
    void skipSpaceAndComments() {
        while (m_pos < m_text.size()) {
            const char c = m_text[m_pos];
            if (c == '\n') {
                ++m_line;
                ++m_pos;
            } else if (isSpace(c)) {
                ++m_pos;
            } else if (c == ';' || c == '#' || m_text.substr(m_pos, 2) == "//") {
                const std::size_t end = m_text.find('\n', m_pos);
                m_pos = end == std::string_view::npos ? m_text.size() : end;
            } else {
                return;
            }
        }
    }

    std::string_view m_text;
    std::size_t m_pos = 0;
    int m_line = 1;
};

std::string quoted(std::string_view text) {
    constexpr std::size_t kShown = 40;
    if (text.size() > kShown) {
        return "\"" + std::string(text.substr(0, kShown)) + "...\"";
    }
    return "\"" + std::string(text) + "\"";
}

std::string describe(const Token& token) {
    switch (token.kind) {
        case Token::Kind::Open:
            return "\"{\"";
        case Token::Kind::Close:
            return "\"}\"";
        case Token::Kind::String:
            return "the string " + quoted(token.text);
        case Token::Kind::Label:
            return quoted(std::string(token.text) + ":");
        case Token::Kind::Word:
            return quoted(token.text);
        case Token::Kind::End:
            break;
    }
    return "the end of the file";
}

bool isLabel(const Token& token, std::string_view name) {
    return token.kind == Token::Kind::Label && equalsIgnoringAsciiCase(token.text, name);
}

// Reads the rules token by token; every method returns false once error is set.
class Parser {
public:
    Parser(std::string_view text, RuleFileError& error) : m_lexer(text), m_error(error) {}

    std::optional<RuleSet> parse() {
        if (!advance()) {
            return std::nullopt;
        }
        if (m_token.kind == Token::Kind::End) {
            fail("expected a section (\"filter:\", \"remove:\", \"modify:\" or \"add:\"), found " +
                 describe(m_token));
            return std::nullopt;
        }
        while (m_token.kind != Token::Kind::End) {
            if (!section()) {
                return std::nullopt;
            }
        }
        return std::move(m_rules);
    }

private:
    bool advance() { return m_lexer.next(m_token, m_error); }

    bool fail(std::string message) { return fail(m_token.line, std::move(message)); }
    bool fail(int line, std::string message) {
        m_error = {line, std::move(message)};
        return false;
    }

    RulePlace nextPlace() { return {m_count++, m_token.line}; }

    bool section() {
        const Token label = m_token;
        const bool filter = isLabel(label, "filter") || isLabel(label, "remove");
        const bool modify = isLabel(label, "modify");
        const bool add = isLabel(label, "add");
        if (!filter && !modify && !add) {
            return fail(
                "expected a section (\"filter:\", \"remove:\", \"modify:\" or \"add:\"), "
                "found " +
                describe(m_token));
        }
        if (!advance()) {
            return false;
        }
        const std::string name = std::string(label.text) + ":";
        if (m_token.kind != Token::Kind::Open) {
            return fail("expected \"{\" to begin " +
                        std::string(add      ? "an entity"
                                    : modify ? "a block"
                                             : "a pattern") +
                        " of " + name + ", found " + describe(m_token));
        }
        while (m_token.kind == Token::Kind::Open) {
            const RulePlace place = nextPlace();
            if (filter) {
                FilterRule rule{place, {}};
                if (!pattern(rule.pattern, name + " pattern", true)) {
                    return false;
                }
                m_rules.filters.push_back(std::move(rule));
            } else if (add) {
                AddRule rule{place, {}};
                if (!literalPairs(rule.pairs, name + " entity", false)) {
                    return false;
                }
                m_rules.adds.push_back(std::move(rule));
            } else if (!modifyBlock(place)) {
                return false;
            }
            if (!advance()) {
                return false;
            }
        }
        return true;
    }

    // At "{": reads key/value pairs up to "}", which stays the current token.
    template <typename TakePair>
    bool pairs(const std::string& what, bool needsOne, TakePair take) {
        std::size_t count = 0;
        while (true) {
            if (!advance()) {
                return false;
            }
            if (m_token.kind == Token::Kind::Close) {
                break;
            }
            if (m_token.kind != Token::Kind::String) {
                return fail("expected a quoted key or \"}\" in the " + what + ", found " +
                            describe(m_token));
            }
            const Token key = m_token;
            if (!advance()) {
                return false;
            }
            if (m_token.kind != Token::Kind::String) {
                return fail("expected the quoted value of the key " + quoted(key.text) +
                            ", found " + describe(m_token));
            }
            if (!take(key, m_token)) {
                return false;
            }
            ++count;
        }
        if (needsOne && count == 0) {
            return fail("the " + what + " is empty; it needs at least one \"key\" \"value\" pair");
        }
        return true;
    }

    bool pattern(EntityPattern& out, const std::string& what, bool needsOne) {
        return pairs(what, needsOne, [&](const Token& key, const Token& value) {
            const std::string_view text = value.text;
            if (text.size() >= 2 && text.front() == '/' && text.back() == '/') {
                std::string why;
                auto regex = ValueMatcher::regex(std::string(text.substr(1, text.size() - 2)), why);
                if (!regex) {
                    return fail(value.line, "the regular expression " + std::string(text) +
                                                " does not compile: " + why);
                }
                out.push_back({std::string(key.text), std::move(*regex)});
            } else {
                out.push_back({std::string(key.text), ValueMatcher::literal(std::string(text))});
            }
            return true;
        });
    }

    bool literalPairs(std::vector<LiteralPair>& out, const std::string& what, bool needsOne) {
        return pairs(what, needsOne, [&](const Token& key, const Token& value) {
            const std::size_t length = key.text.size() + value.text.size() + 6;
            if (length > kMaxWrittenLine) {
                return fail(value.line, "the pair " + quoted(key.text) +
                                            " would be written as a line of " +
                                            std::to_string(length) +
                                            " characters; entity text lines hold at most " +
                                            std::to_string(kMaxWrittenLine));
            }
            out.push_back({std::string(key.text), std::string(value.text)});
            return true;
        });
    }

    bool modifyBlock(const RulePlace& place) {
        ModifyRule rule;
        rule.place = place;
        bool seen[4] = {};
        constexpr std::string_view kClauses[] = {"match", "replace", "delete", "insert"};
        while (true) {
            if (!advance()) {
                return false;
            }
            if (m_token.kind == Token::Kind::Close) {
                break;
            }
            const auto clause =
                std::find_if(std::begin(kClauses), std::end(kClauses),
                             [&](std::string_view name) { return isLabel(m_token, name); });
            if (clause == std::end(kClauses)) {
                return fail(
                    "expected \"match:\", \"replace:\", \"delete:\", \"insert:\" or \"}\" in a "
                    "modify: block, found " +
                    describe(m_token));
            }
            const auto index = static_cast<std::size_t>(clause - std::begin(kClauses));
            const std::string name = std::string(*clause) + ":";
            if (seen[index]) {
                return fail("a second " + name + " in one modify: block");
            }
            seen[index] = true;
            if (!advance()) {
                return false;
            }
            if (m_token.kind != Token::Kind::Open) {
                return fail("expected \"{\" after " + name + ", found " + describe(m_token));
            }
            const std::string what = name + " pattern";
            const bool ok = index == 0   ? pattern(rule.match, what, true)
                            : index == 1 ? literalPairs(rule.replace, name + " block", true)
                            : index == 2 ? pattern(rule.remove, what, true)
                                         : literalPairs(rule.insert, name + " block", true);
            if (!ok) {
                return false;
            }
        }
        if (!seen[0]) {
            return fail(place.line, "the modify: block needs a match: pattern");
        }
        if (!seen[1] && !seen[2] && !seen[3]) {
            return fail(place.line, "the modify: block needs replace:, delete: or insert:");
        }
        m_rules.modifies.push_back(std::move(rule));
        return true;
    }

    Lexer m_lexer;
    RuleFileError& m_error;
    Token m_token;
    RuleSet m_rules;
    std::size_t m_count = 0;
};

}  // namespace

std::vector<RuleSet::Entry> RuleSet::inFileOrder() const {
    std::vector<Entry> entries;
    entries.reserve(size());
    for (const auto& rule : filters) {
        entries.push_back({RuleSection::Filter, rule.place});
    }
    for (const auto& rule : modifies) {
        entries.push_back({RuleSection::Modify, rule.place});
    }
    for (const auto& rule : adds) {
        entries.push_back({RuleSection::Add, rule.place});
    }
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return a.place.number < b.place.number; });
    return entries;
}

std::optional<RuleSet> parseRules(std::string_view text, RuleFileError& error) {
    return Parser(text, error).parse();
}

}  // namespace vantor::batch
