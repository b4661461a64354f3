#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "entities/entity_lines.h"
#include "fileio/text_reader.h"

namespace vantor::entities {

// Why a line breaks the grammar. ZeroByte is a zero byte in a line that is not the last: a map
// built from the text would end its entities there, so a text that writes a map may not hold one.
enum class EntityFault {
    NotASingleOpeningBrace,
    NoOpeningQuote,
    NoClosingQuote,
    NoSeparator,
    QuoteCount,
    ZeroByte,
};

// One line of entity text, a piece of the reader, as every tool sees it.
class EntityLine {
public:
    // What the line is by itself, whatever stands around it.
    enum class Kind {
        OpenBrace,   // exactly "{"
        CloseBrace,  // exactly "}"
        Pair,        // passes the four key/value checks
        Malformed,   // anything else: keyValueFault() says which check fails first
    };

    std::int64_t number = 0;  // the first line is 1
    std::string_view piece;   // the reader's piece: up to its zero byte, its LF kept
    std::string_view text;    // the piece without trailing white space
    Kind kind = Kind::Malformed;
    // For Pair and Malformed lines: the quotes and the first separator.
    LineScan scan;
    KeyValueFault keyValueFault = KeyValueFault::None;
    // The piece held a zero byte (its text ends there); zeroByte when another line follows it.
    bool hadZero = false;
    bool zeroByte = false;

    const fileio::PieceMarks& marks() const { return m_marks; }
    // Appends the line's bytes as they stand in the input, line end and zero byte included.
    void appendRaw(std::string& out) const { m_reader->appendRawPiece(out); }

    // Of a Pair line: the key between the first two quotes, the value between the last two.
    std::string_view key() const;
    std::string_view value() const;
    // Where key and value start within text.
    std::size_t keyOffset() const { return 1; }
    std::size_t valueOffset() const { return text.size() - 1 - value().size(); }

    // The fault a line of this kind has inside an entity (none for a close brace or a pair).
    EntityFault insideFault() const {
        return kind == Kind::OpenBrace ? EntityFault::NoOpeningQuote
                                       : static_cast<EntityFault>(keyValueFault);
    }

private:
    template <typename Lines>
    friend struct LinePass;
    fileio::PieceMarks m_marks;
    const fileio::TextLineReader* m_reader = nullptr;
};

static_assert(static_cast<int>(KeyValueFault::NoOpeningQuote) ==
                      static_cast<int>(EntityFault::NoOpeningQuote) &&
                  static_cast<int>(KeyValueFault::QuoteCount) ==
                      static_cast<int>(EntityFault::QuoteCount),
              "key/value faults are entity faults of the same number");

// How the reading ended.
struct TextEnd {
    std::int64_t lines = 0;     // lines read, a last line that begins with a zero byte included
    bool atZero = false;        // the text ended at a last line that begins with a zero byte
    bool stopped = false;       // a consumer stopped the reading
    fileio::IoError readError;  // a read failed part way: what was read says nothing
};

// The message the validator shows for a fault.
std::string faultMessage(EntityFault fault, const LineScan& scan);

// Every line of a text, in order, to lines.line(const EntityLine&), which returns false to stop.
// A last line that begins with a zero byte ends the text: it is counted, not handed out. This is
// the one place that decides what a line is; the tools that keep no grammar state (the census,
// the purge) read the text this way.
template <typename Lines>
TextEnd readEntityLines(fileio::TextLineReader& reader, Lines& lines);

// The same with a function of the line for lines.line.
template <typename F>
TextEnd forEachEntityLine(fileio::TextLineReader& reader, F&& take);

// The grammar's events, for consumers that follow the grammar. Each returns false to stop the
// reading; a consumer takes only the events it needs from this base.
struct EntityEvents {
    bool entityOpened(const EntityLine&) { return true; }
    bool pair(const EntityLine&) { return true; }
    bool entityClosed(const EntityLine&) { return true; }
    // The reading stops at a fault unless it is ZeroByte and the consumer returns true: then the
    // line goes on as its text up to the zero byte, as the tools that only read take it.
    bool fault(const EntityLine&, EntityFault) { return false; }
};

// One pass of the grammar over the text: "{" opens an entity, pairs follow, "}" closes it; before
// the first entity and between entities no other line may stand. A text that ends inside an
// entity is no fault. events is a type with the operations of EntityEvents.
//
// A consumer that wants every fault rather than the first (the whole-map check) declares
// `static constexpr bool kResumeAfterFault = true;`: when its fault() returns true for a fault
// of the grammar, the reading goes on at the next line that is exactly "{", which opens an
// entity; a "{" that is itself the fault (inside an entity) opens the next one at once. Zero
// bytes are still reported on the lines passed.
template <typename Events>
TextEnd readEntityEvents(fileio::TextLineReader& reader, Events& events);

// ---- implementation ----

template <typename Lines>
struct LinePass {
    static TextEnd run(fileio::TextLineReader& reader, Lines& lines) {
        TextEnd end;
        EntityLine line;
        line.m_reader = &reader;
        std::string_view piece;
        while (reader.next(piece)) {
            ++end.lines;
            line.hadZero = reader.pieceHadZero();
            line.zeroByte = line.hadZero && !reader.atEnd();
            if (line.hadZero && !line.zeroByte && piece.empty()) {
                end.atZero = true;
                break;
            }
            line.number = end.lines;
            line.piece = piece;
            const std::string_view text = fileio::trimTrailingWhitespace(piece);
            line.text = text;
            line.m_marks = reader.marks();
            // Lone braces, the commonest lines after pairs, hold no quote to scan.
            if (text.size() == 1 && (text[0] == '{' || text[0] == '}')) {
                line.kind =
                    text[0] == '{' ? EntityLine::Kind::OpenBrace : EntityLine::Kind::CloseBrace;
                line.scan = LineScan{};
                line.keyValueFault = KeyValueFault::NoOpeningQuote;
            } else {
                line.scan = scanLine(text, line.m_marks);
                line.keyValueFault = entities::keyValueFault(text, line.scan);
                line.kind = line.keyValueFault == KeyValueFault::None ? EntityLine::Kind::Pair
                                                                      : EntityLine::Kind::Malformed;
            }
            if (!lines.line(line)) {
                end.stopped = true;
                return end;
            }
        }
        if (reader.failed()) {
            end.readError = reader.error();
        }
        return end;
    }
};

template <typename Lines>
TextEnd readEntityLines(fileio::TextLineReader& reader, Lines& lines) {
    return LinePass<Lines>::run(reader, lines);
}

namespace detail {

template <typename F>
struct LineFunction {
    F& take;
    bool line(const EntityLine& line) { return take(line); }
};

template <typename Events>
constexpr bool resumesAfterFault() {
    if constexpr (requires { Events::kResumeAfterFault; }) {
        return Events::kResumeAfterFault;
    }
    return false;
}

template <typename Events>
class GrammarPass {
public:
    explicit GrammarPass(Events& events) : m_events(events) {}

    bool line(const EntityLine& line) {
        if (line.zeroByte && !m_events.fault(line, EntityFault::ZeroByte)) {
            return false;
        }
        if (m_skipping) {
            if (line.kind != EntityLine::Kind::OpenBrace) {
                return true;
            }
            m_skipping = false;
            m_inside = true;
            return m_events.entityOpened(line);
        }
        if (!m_inside) {
            if (line.kind == EntityLine::Kind::OpenBrace) {
                m_inside = true;
                return m_events.entityOpened(line);
            }
            return afterFault(m_events.fault(line, EntityFault::NotASingleOpeningBrace), line);
        }
        switch (line.kind) {
            case EntityLine::Kind::Pair:
                return m_events.pair(line);
            case EntityLine::Kind::CloseBrace:
                m_inside = false;
                return m_events.entityClosed(line);
            case EntityLine::Kind::OpenBrace:
            case EntityLine::Kind::Malformed:
                break;
        }
        return afterFault(m_events.fault(line, line.insideFault()), line);
    }

private:
    bool afterFault(bool goOn, const EntityLine& line) {
        if constexpr (resumesAfterFault<Events>()) {
            if (goOn) {
                // A "{" inside an entity most often means its "}" was forgotten: it opens the
                // next entity.
                m_inside = line.kind == EntityLine::Kind::OpenBrace;
                m_skipping = !m_inside;
                return m_inside ? m_events.entityOpened(line) : true;
            }
        }
        return false;
    }

    Events& m_events;
    bool m_inside = false;
    bool m_skipping = false;  // after a fault, up to the next line that opens an entity
};

}  // namespace detail

template <typename Events>
TextEnd readEntityEvents(fileio::TextLineReader& reader, Events& events) {
    detail::GrammarPass<Events> pass(events);
    return readEntityLines(reader, pass);
}

template <typename F>
TextEnd forEachEntityLine(fileio::TextLineReader& reader, F&& take) {
    detail::LineFunction<std::remove_reference_t<F>> lines{take};
    return readEntityLines(reader, lines);
}

inline std::string_view EntityLine::key() const {
    const std::size_t second = text.find('"', 1);
    return text.substr(1, second - 1);
}

inline std::string_view EntityLine::value() const {
    const std::size_t third = text.rfind('"', text.size() - 2);
    return text.substr(third + 1, text.size() - 2 - third);
}

}  // namespace vantor::entities
