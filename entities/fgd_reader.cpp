#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "entities/ascii_case.h"
#include "entities/definitions_reader.h"
#include "entities/entity_lines.h"

// An FGD file is a list of directives, each starting with "@":
//
//   @BaseClass = Targetname [ targetname(target_source) : "Name" ]
//   @PointClass base(Targetname) size(-16 -16 0, 16 16 72) color(0 255 0) = info_player_start :
//       "Player start" [
//       angle(integer) : "Yaw" : 0 : "Facing"
//       rendermode(choices) : "Render mode" : 0 = [ 0 : "Normal" 1 : "Color" ]
//       spawnflags(flags) = [ 1 : "Start off" : 0 ]
//       input Toggle(void) : "Toggles"
//   ]
//   @include "base.fgd"
//   @mapsize(-16384, 16384)
//
// Strings are in double quotes and may be joined by "+"; "//" starts a comment. A directive that
// cannot be read is reported and the reading goes on at the next "@".

namespace vantor::entities {

namespace {

// Includes deeper than this, or more of them than this, are a hostile file: a file included
// twice by each file it includes would be read an exponential number of times.
constexpr int kMaxIncludeDepth = 16;
// The count covers the whole reading, not one file: the 257th include is refused, wherever it
// stands.
constexpr int kMaxIncludes = 256;

// What the files of one reading share: the includes read so far and the chain of names that
// led to the file being read.
struct IncludeState {
    // Never goes down during a reading, unlike chain, which shrinks again as each included file is
    // finished.
    int count = 0;
    // The file the reading began with comes first and the one being read last. Names are compared
    // byte for byte as the directives spell them.
    std::vector<std::string> chain;
};

// The text is a view into the text being split, so a copied token stays usable after the tokenizer
// has moved on. It is exactly one byte for Punct and empty for End.
struct Token {
    enum class Kind { Word, String, Punct, End };
    Kind kind = Kind::End;
    std::string_view text;  // a string without its quotes
    int line = 0;
};

class Tokens {
public:
    explicit Tokens(std::string_view text) : m_text(text) { advance(); }

    const Token& peek() const { return m_current; }
    // The token after the next one.
    Token peekNext() const {
        Tokens ahead = *this;
        ahead.advance();
        return ahead.m_current;
    }
    Token take() {
        Token taken = m_current;
        m_takenLine = taken.line;
        advance();
        return taken;
    }
    // The next token begins a line of its own: a new key, after a key that ended early.
    bool atLineStart() const { return m_current.line > m_takenLine; }
    bool takePunct(char c) {
        if (m_current.kind == Token::Kind::Punct && m_current.text[0] == c) {
            take();
            return true;
        }
        return false;
    }
    bool atPunct(char c) const {
        return m_current.kind == Token::Kind::Punct && m_current.text[0] == c;
    }
    // The line of the first string left open at its line's end, or 0.
    int unclosedStringLine() const { return m_unclosedLine; }

private:
    static constexpr bool isSpace(char c) {
        return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
    }
    // The quote is listed only so that a word ends where a string begins. advance() handles a
    // quote before it looks for marks, so no Punct token ever holds one.
    static constexpr bool isPunct(char c) {
        return c == '(' || c == ')' || c == '[' || c == ']' || c == '=' || c == ':' || c == ',' ||
               c == '+' || c == '"';
    }
    // Words and spaces are most of a file's bytes: each byte's class is one look-up. A word
    // also ends at "/" when a comment starts there, which only that byte has to check.
    enum : std::uint8_t { kWordByte = 0, kSpaceByte = 1, kPunctByte = 2, kSlashByte = 3 };
    static std::uint8_t byteClass(char byte) {
        static constexpr auto kTable = [] {
            std::array<std::uint8_t, 256> table{};
            for (int b = 0; b < 256; ++b) {
                const char c = static_cast<char>(b);
                table[static_cast<std::size_t>(b)] = isSpace(c)   ? kSpaceByte
                                                     : isPunct(c) ? kPunctByte
                                                     : c == '/'   ? kSlashByte
                                                                  : kWordByte;
            }
            return table;
        }();
        // The cast keeps bytes above 127 from becoming negative indexes where char is signed. They
        // count as word bytes, so a UTF-8 name stays in one piece.
        return kTable[static_cast<unsigned char>(byte)];
    }

    void advance() {
        const char* const begin = m_text.data();
        const char* const end = begin + m_text.size();
        const char* at = begin + m_at;
        for (;;) {
            while (at < end && byteClass(*at) == kSpaceByte) {
                m_line += *at == '\n' ? 1 : 0;
                ++at;
            }
            if (at + 1 < end && at[0] == '/' && at[1] == '/') {
                const void* const lineEnd =
                    std::memchr(at, '\n', static_cast<std::size_t>(end - at));
                at = lineEnd == nullptr ? end : static_cast<const char*>(lineEnd);
                continue;
            }
            break;
        }
        m_current.line = m_line;
        if (at >= end) {
            m_at = m_text.size();
            m_current.kind = Token::Kind::End;
            m_current.text = {};
            return;
        }
        const char c = *at;
        const std::uint8_t kind = byteClass(c);
        if (c == '"') {
            // A string ends at its quote, on a later line too (long descriptions are written
            // over several); one never closed ends at its line's end.
            const char* const start = at + 1;
            const void* const quote =
                std::memchr(start, '"', static_cast<std::size_t>(end - start));
            const char* stop = start;
            if (quote != nullptr) {
                stop = static_cast<const char*>(quote);
                m_line += static_cast<int>(std::count(start, stop, '\n'));
            } else {
                while (stop < end && *stop != '\n') {
                    ++stop;
                }
            }
            const bool closed = stop < end && *stop == '"';
            if (m_unclosedLine == 0 && !closed) {
                m_unclosedLine = m_line;
            }
            m_current.kind = Token::Kind::String;
            m_current.text = {start, static_cast<std::size_t>(stop - start)};
            m_at = static_cast<std::size_t>((closed ? stop + 1 : stop) - begin);
            return;
        }
        if (kind == kPunctByte) {
            m_current.kind = Token::Kind::Punct;
            m_current.text = {at, 1};
            m_at = static_cast<std::size_t>(at + 1 - begin);
            return;
        }
        // A word: up to a space, a punctuation mark or a comment ("/" alone is a word's byte).
        const char* stop = at;
        for (;;) {
            while (stop < end && byteClass(*stop) == kWordByte) {
                ++stop;
            }
            if (stop < end && *stop == '/' && !(stop + 1 < end && stop[1] == '/')) {
                ++stop;
                continue;
            }
            break;
        }
        m_current.kind = Token::Kind::Word;
        m_current.text = {at, static_cast<std::size_t>(stop - at)};
        m_at = static_cast<std::size_t>(stop - begin);
    }

    std::string_view m_text;
    std::size_t m_at = 0;
    int m_line = 1;
    int m_takenLine = 0;
    // Lines count from 1, so 0 can mean that no string was left open.
    int m_unclosedLine = 0;
    Token m_current;
};

// text lower-cased: the text itself when it is already, else a copy the definitions keep.
std::string_view lower(std::string_view text, EntityDefinitions& definitions) {
    if (std::none_of(text.begin(), text.end(), [](char c) { return asciiLower(c) != c; })) {
        return text;
    }
    return definitions.keep(lowerAscii(text));
}

// Travels in an optional, where empty means success. It carries no file name; run() adds that of
// the file being parsed.
struct Failure {
    int line;
    std::string message;
};

// What a key's type says of links between entities.
KeyLink linkOfType(std::string_view type) {
    if (type == "target_source") {
        return KeyLink::Name;
    }
    if (type == "target_destination") {
        return KeyLink::Target;
    }
    if (type == "target_name_or_class") {
        return KeyLink::NameOrClass;
    }
    return KeyLink::None;
}

class FgdParser {
public:
    // m_tokens is declared before m_definitions and so is initialised before it. That is why the
    // initialisers of m_tokens and m_file use the parameter and not the member.
    FgdParser(std::string_view text, std::string_view file, EntityDefinitions& definitions,
              std::vector<DefinitionsFault>& faults, const IncludeLoader& load,
              IncludeState& includes)
        : m_tokens(definitions.keep(text)),
          m_file(definitions.keep(file)),
          m_definitions(definitions),
          m_faults(faults),
          m_load(load),
          m_includes(includes) {}

    void run() {
        while (m_tokens.peek().kind != Token::Kind::End) {
            const Token start = m_tokens.peek();
            std::optional<Failure> failure;
            if (start.kind != Token::Kind::Word || !start.text.starts_with("@")) {
                failure = Failure{
                    start.line, "expected a directive beginning with @, found " + describe(start)};
            } else {
                // The "@" word has to be taken before the directive is read. Otherwise a failure
                // would skip to the next directive, stop at once on this same word and loop for
                // ever.
                m_tokens.take();
                failure = directive(start);
            }
            if (failure) {
                m_faults.push_back({std::string(m_file), failure->line, failure->message});
                skipToNextDirective();
            }
        }
        // An open string does not stop the reading by itself; it is reported once per file, for
        // the first such string, after the faults found along the way.
        if (m_tokens.unclosedStringLine() != 0) {
            m_faults.push_back(
                {std::string(m_file), m_tokens.unclosedStringLine(), "a string is never closed"});
        }
    }

private:
    static std::string describe(const Token& token) {
        switch (token.kind) {
            case Token::Kind::End:
                return "the end of the file";
            case Token::Kind::String:
                return "the string \"" + std::string(token.text) + "\"";
            default:
                return "\"" + std::string(token.text) + "\"";
        }
    }

    // Describes the current token, so it must be called while the offending token is still only
    // peeked at, not taken.
    Failure expected(std::string_view what) const {
        return {m_tokens.peek().line,
                "expected " + std::string(what) + ", found " + describe(m_tokens.peek())};
    }

    // Stays where it is when the current token already begins a directive. An "@" inside a quoted
    // string does not end the skipping, as only a word does.
    void skipToNextDirective() {
        while (
            m_tokens.peek().kind != Token::Kind::End &&
            !(m_tokens.peek().kind == Token::Kind::Word && m_tokens.peek().text.starts_with("@"))) {
            m_tokens.take();
        }
    }

    std::optional<Failure> directive(const Token& start) {
        const std::string_view name = start.text.substr(1);
        if (equalsIgnoringAsciiCase(name, "include")) {
            return include(start);
        }
        if (equalsIgnoringAsciiCase(name, "mapsize")) {
            return mapSize();
        }
        if (name.size() >= 5 && equalsIgnoringAsciiCase(name.substr(name.size() - 5), "class")) {
            return classDefinition(start, name);
        }
        // Directives that say nothing of entities (@MaterialExclusion, @AutoVisGroup, ...):
        // skipped with what they hold.
        skipToNextDirective();
        return std::nullopt;
    }

    // The checks run from cycle to depth to count, and only then is the file loaded, so a refused
    // include is never read. Any failure here costs just this directive.
    std::optional<Failure> include(const Token& start) {
        if (m_tokens.peek().kind != Token::Kind::String) {
            return expected("the name of the file to include");
        }
        const std::string name(m_tokens.take().text);
        if (std::find(m_includes.chain.begin(), m_includes.chain.end(), name) !=
            m_includes.chain.end()) {
            return Failure{start.line, "\"" + name + "\" includes itself"};
        }
        // The chain includes the file the reading began with, so 16 allows that file and 15 nested
        // levels below it.
        if (m_includes.chain.size() >= kMaxIncludeDepth) {
            return Failure{start.line, "\"" + name + "\" is included too deeply"};
        }
        // Counted before loading, so an include that cannot be read uses up a place as well.
        if (++m_includes.count > kMaxIncludes) {
            return Failure{start.line, "more than " + std::to_string(kMaxIncludes) +
                                           " files are included; \"" + name + "\" is not read"};
        }
        std::optional<IncludedText> included;
        // With no loader set, included stays empty and the directive fails like one whose file
        // cannot be read.
        if (m_load) {
            included = m_load(name);
        }
        if (!included) {
            return Failure{start.line, "could not read the included file \"" + name + "\""};
        }
        // The name is in the chain only while its file is being read. Two files side by side may
        // therefore include the same third one, while a file that leads back to itself is refused.
        m_includes.chain.push_back(name);
        const std::string_view text = m_definitions.keep(std::move(included->text));
        // The nested parser records its own faults under its own file name, so errors inside the
        // included file do not make this directive fail.
        FgdParser(text, included->file, m_definitions, m_faults, m_load, m_includes).run();
        m_includes.chain.pop_back();
        return std::nullopt;
    }

    std::optional<Failure> number(double& out) {
        const Token token = m_tokens.peek();
        if (token.kind != Token::Kind::Word) {
            return expected("a number");
        }
        const char* first = token.text.data();
        const char* last = first + token.text.size();
        if (first != last && *first == '+') {
            ++first;
        }
        // The whole word must be a number: 12abc is refused because the conversion stops at the a.
        // The token is taken only after that, so that the fault can name it.
        const auto [end, error] = std::from_chars(first, last, out);
        if (error != std::errc() || end != last) {
            return expected("a number");
        }
        m_tokens.take();
        return std::nullopt;
    }

    std::optional<Failure> mapSize() {
        MapLimits limits;
        double low = 0;
        double high = 0;
        if (!m_tokens.takePunct('(')) {
            return expected("\"(\" after @mapsize");
        }
        if (auto failure = number(low)) {
            return failure;
        }
        if (!m_tokens.takePunct(',')) {
            return expected("\",\" between the two sizes");
        }
        if (auto failure = number(high)) {
            return failure;
        }
        if (!m_tokens.takePunct(')')) {
            return expected("\")\"");
        }
        limits.minCoordinate = low;
        limits.maxCoordinate = high;
        // Reached only once both sizes and the closing parenthesis are read, so a malformed
        // directive changes no limits.
        m_definitions.setLimits(limits);
        return std::nullopt;
    }

    // Skips a parenthesised list of anything; the opening parenthesis is taken already.
    std::optional<Failure> skipGroup() {
        // Counts nested parentheses: after the opening one, "a(b)c)" takes the depth from 1 to 2,
        // back to 1 and then to 0. Parentheses in strings do not count, being part of a String
        // token.
        int depth = 1;
        while (depth > 0) {
            const Token token = m_tokens.take();
            if (token.kind == Token::Kind::End) {
                return Failure{token.line, "a \"(\" is never closed"};
            }
            if (token.kind == Token::Kind::Punct) {
                depth += token.text[0] == '(' ? 1 : token.text[0] == ')' ? -1 : 0;
            }
        }
        return std::nullopt;
    }

    // Where a description stands, for where bare words end.
    enum class Context { Class, Key, Choice };

    // A word that begins what follows rather than continuing a bare-word label: one on a line
    // of its own, a key's name (before "("), or in a list a number before ":" (the next
    // choice's value).
    bool startsNext(Context context) const {
        if (m_tokens.atLineStart()) {
            return true;
        }
        const Token after = m_tokens.peekNext();
        if (after.kind != Token::Kind::Punct) {
            return false;
        }
        if (after.text[0] == '(') {
            return true;
        }
        if (context != Context::Choice || after.text[0] != ':') {
            return false;
        }
        const std::string_view word = m_tokens.peek().text;
        return !word.empty() && std::all_of(word.begin(), word.end(), [](char c) {
            return (c >= '0' && c <= '9') || c == '-';
        });
    }

    // A string, strings joined by "+" (only these are copied, to join them; a "+" with no
    // string after it ends the text), or bare words, which some files give as labels: the
    // words as the file has them, up to what begins the next part.
    std::optional<Failure> description(std::string_view* out, Context context) {
        if (m_tokens.peek().kind == Token::Kind::Word) {
            const char* first = m_tokens.peek().text.data();
            const char* last = first;
            do {
                const Token word = m_tokens.take();
                last = word.text.data() + word.text.size();
            } while (m_tokens.peek().kind == Token::Kind::Word && !startsNext(context));
            if (out != nullptr) {
                *out = std::string_view(first, static_cast<std::size_t>(last - first));
            }
            return std::nullopt;
        }
        if (m_tokens.peek().kind != Token::Kind::String) {
            return expected("a string");
        }
        std::string joined;
        for (std::size_t parts = 0;; ++parts) {
            const Token part = m_tokens.take();
            if (out != nullptr) {
                if (parts == 0) {
                    *out = part.text;
                } else {
                    if (parts == 1) {
                        joined = *out;
                    }
                    joined.append(part.text);
                }
            }
            const bool joins = m_tokens.takePunct('+');
            if (!joins || m_tokens.peek().kind != Token::Kind::String) {
                if (out != nullptr && parts > 0) {
                    *out = m_definitions.keep(std::move(joined));
                }
                return std::nullopt;
            }
        }
    }

    std::optional<Failure> classDefinition(const Token& start, std::string_view type) {
        // One definition is filled again for each class; the definitions copy it.
        ClassDefinition& definition = m_definition;
        definition.bases.clear();
        definition.keys.clear();
        definition.file = m_file;
        definition.line = start.line;
        definition.kind = equalsIgnoringAsciiCase(type, "baseclass")    ? ClassKind::Base
                          : equalsIgnoringAsciiCase(type, "solidclass") ? ClassKind::Solid
                                                                        : ClassKind::Point;
        // Attributes up to "=": base(A, B) is read, the rest (size, color, studio, ...) skipped.
        while (!m_tokens.atPunct('=')) {
            if (m_tokens.peek().kind != Token::Kind::Word) {
                return expected("\"=\" before the class name");
            }
            const Token attribute = m_tokens.take();
            if (!m_tokens.takePunct('(')) {
                continue;  // an attribute without arguments, such as halfgridsnap
            }
            if (!equalsIgnoringAsciiCase(attribute.text, "base")) {
                if (auto failure = skipGroup()) {
                    return failure;
                }
                continue;
            }
            while (!m_tokens.takePunct(')')) {
                if (m_tokens.peek().kind != Token::Kind::Word) {
                    return expected("a base class name");
                }
                definition.bases.push_back(m_tokens.take().text);
                m_tokens.takePunct(',');
            }
        }
        m_tokens.take();
        if (m_tokens.peek().kind != Token::Kind::Word) {
            return expected("a class name after \"=\"");
        }
        definition.name = m_tokens.take().text;
        // A description, and in some files a second string after it (a help page's address).
        while (m_tokens.takePunct(':')) {
            if (auto failure = description(nullptr, Context::Class)) {
                return failure;
            }
        }
        if (!m_tokens.takePunct('[')) {
            return expected("\"[\" before the keys of " + std::string(definition.name));
        }
        // A key that cannot be read is skipped up to the next one, so that one odd key costs
        // no more than itself.
        while (!m_tokens.takePunct(']')) {
            const Token next = m_tokens.peek();
            if (next.kind == Token::Kind::End ||
                (next.kind == Token::Kind::Word && next.text.starts_with("@"))) {
                m_faults.push_back(
                    {std::string(m_file), start.line,
                     "class \"" + std::string(definition.name) +
                         "\" is never closed with \"]\"; its keys up to " +
                         (next.kind == Token::Kind::End ? "the end of the file"
                                                        : "line " + std::to_string(next.line)) +
                         " are read"});
                break;
            }
            m_memberName = {};
            m_inList = false;
            if (auto failure = member(definition)) {
                m_faults.push_back(
                    {std::string(m_file), failure->line,
                     "class \"" + std::string(definition.name) + "\": " + failure->message +
                         (m_memberName.empty()
                              ? std::string("; skipped up to the next key")
                              : "; key \"" + std::string(m_memberName) + "\" is skipped")});
                skipToNextKey();
            }
        }
        m_definitions.add(definition);
        return std::nullopt;
    }

    // After a key that could not be read: on to the next line that begins with a word (a key,
    // an input or an output), or to the "]" that closes the class.
    void skipToNextKey() {
        int depth = m_inList ? 1 : 0;
        for (;;) {
            const Token& token = m_tokens.peek();
            if (token.kind == Token::Kind::End ||
                (token.kind == Token::Kind::Word && token.text.starts_with("@"))) {
                return;
            }
            if (token.kind == Token::Kind::Punct && token.text[0] == ']') {
                if (depth == 0) {
                    return;
                }
                --depth;
            } else if (token.kind == Token::Kind::Punct && token.text[0] == '[') {
                ++depth;
            } else if (depth == 0 && token.kind == Token::Kind::Word && m_tokens.atLineStart()) {
                return;
            }
            m_tokens.take();
        }
    }

    // One key, input or output of a class.
    std::optional<Failure> member(ClassDefinition& definition) {
        if (m_tokens.peek().kind != Token::Kind::Word) {
            return expected("a key name or \"]\"");
        }
        const Token name = m_tokens.take();
        m_memberName = name.text;
        if ((equalsIgnoringAsciiCase(name.text, "input") ||
             equalsIgnoringAsciiCase(name.text, "output")) &&
            m_tokens.peek().kind == Token::Kind::Word) {
            m_tokens.take();  // the input's or output's name; they are not keys
            if (!m_tokens.takePunct('(')) {
                return expected("\"(\" and the type of " + std::string(name.text));
            }
            if (auto failure = skipGroup()) {
                return failure;
            }
            if (m_tokens.takePunct(':')) {
                return description(nullptr, Context::Key);
            }
            return std::nullopt;
        }
        KeyDefinition key;
        key.name = name.text;
        const std::string_view keyName = key.name;
        if (!m_tokens.takePunct('(')) {
            return expected("\"(\" and the type of key \"" + std::string(keyName) + "\"");
        }
        if (m_tokens.peek().kind != Token::Kind::Word) {
            return expected("the type of key \"" + std::string(keyName) + "\"");
        }
        key.type = lower(m_tokens.take().text, m_definitions);
        key.link = linkOfType(key.type);
        if (!m_tokens.takePunct(')')) {
            return expected("\")\" after the type of key \"" + std::string(keyName) + "\"");
        }
        // Flag words after the type: readonly, report, unique.
        while (m_tokens.peek().kind == Token::Kind::Word) {
            const std::string_view flag = m_tokens.peek().text;
            const bool unique = equalsIgnoringAsciiCase(flag, "unique");
            if (!unique && !equalsIgnoringAsciiCase(flag, "readonly") &&
                !equalsIgnoringAsciiCase(flag, "report")) {
                break;
            }
            key.unique = key.unique || unique;
            m_tokens.take();
        }
        // ": label : default : description", each part optional, may be empty.
        for (int part = 0; part < 3 && m_tokens.takePunct(':'); ++part) {
            if (m_tokens.atPunct(':') || m_tokens.atPunct('=') || m_tokens.atPunct(']')) {
                continue;
            }
            if (part == 1) {
                if (m_tokens.peek().kind == Token::Kind::String ||
                    m_tokens.peek().kind == Token::Kind::Word) {
                    key.defaultValue = m_tokens.take().text;
                    continue;
                }
                return expected("the default of key \"" + std::string(keyName) + "\"");
            }
            if (m_tokens.peek().kind == Token::Kind::Word && startsNext(Context::Key)) {
                break;  // the next key: this one ended with an empty part
            }
            // The label stands in for a description the file does not give.
            std::string_view text;
            if (auto failure = description(&text, Context::Key)) {
                return failure;
            }
            if (part == 2 || key.description.empty()) {
                key.description = text;
            }
        }
        if (m_tokens.takePunct('=')) {
            if (!m_tokens.takePunct('[')) {
                return expected("\"[\" before the values of key \"" + std::string(keyName) + "\"");
            }
            m_choices.clear();
            m_inList = true;
            while (!m_tokens.takePunct(']')) {
                if (auto failure = choice(key, keyName)) {
                    return failure;
                }
            }
            m_inList = false;
            key.choices = m_definitions.keep(m_choices);
        }
        definition.keys.push_back(std::move(key));
        return std::nullopt;
    }

    // "value : label" for a choice, "bit : label : default" for a flag.
    std::optional<Failure> choice(const KeyDefinition& key, std::string_view keyName) {
        const Token value = m_tokens.peek();
        if (value.kind != Token::Kind::Word && value.kind != Token::Kind::String) {
            return expected("a value of key \"" + std::string(keyName) + "\" or \"]\"");
        }
        m_tokens.take();
        if (!m_tokens.takePunct(':')) {
            return expected("\":\" after the value \"" + std::string(value.text) + "\"");
        }
        KeyChoice entry{value.text, {}};
        if (auto failure = description(&entry.label, Context::Choice)) {
            return failure;
        }
        if (m_tokens.takePunct(':')) {
            if (m_tokens.peek().kind != Token::Kind::Word &&
                m_tokens.peek().kind != Token::Kind::String) {
                return expected("whether the flag is set by default");
            }
            m_tokens.take();
            // Some files describe a flag in a fourth field.
            if (m_tokens.takePunct(':')) {
                if (auto failure = description(nullptr, Context::Choice)) {
                    return failure;
                }
            }
        }
        if (key.isFlags()) {
            std::uint32_t bit = 0;
            const auto [end, error] =
                std::from_chars(value.text.data(), value.text.data() + value.text.size(), bit);
            if (error != std::errc() || end != value.text.data() + value.text.size()) {
                // Only this flag is lost; the key's other flags stand.
                m_faults.push_back({std::string(m_file), value.line,
                                    "the flag \"" + std::string(value.text) + "\" of key \"" +
                                        std::string(keyName) +
                                        "\" should be a number; it is skipped"});
                return std::nullopt;
            }
        }
        m_choices.push_back(entry);
        return std::nullopt;
    }

    Tokens m_tokens;
    std::string_view m_file;
    std::string_view m_memberName;  // of the key being read
    bool m_inList = false;          // within its list of choices or flags
    ClassDefinition m_definition;
    std::vector<KeyChoice> m_choices;  // of the key being read
    EntityDefinitions& m_definitions;
    std::vector<DefinitionsFault>& m_faults;
    // The references are borrowed from the caller and outlive the parser, which exists only for
    // the length of one run().
    const IncludeLoader& m_load;
    IncludeState& m_includes;
};

}  // namespace

void readFgdFile(std::string_view text, const std::string& file, EntityDefinitions& definitions,
                 std::vector<DefinitionsFault>& faults, const IncludeLoader& load) {
    IncludeState includes;
    // The starting file goes in first, so that an include of it under the same name is refused at
    // any depth. The state is made anew for each call, and so are its limits.
    includes.chain.push_back(file);
    FgdParser(text, file, definitions, faults, load, includes).run();
}

}  // namespace vantor::entities
