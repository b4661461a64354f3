#include "batch/entity_text.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "batch/ascii.h"
#include "entities/entity_lines.h"
#include "fileio/text_reader.h"

namespace vantor::batch {

KeyValue EntityText::pair(std::uint32_t index) const {
    const PairSpan& span = m_pairs[index];
    const std::string_view text(m_text);
    return {text.substr(span.keyPos, span.keyLength), text.substr(span.valuePos, span.valueLength)};
}

std::vector<KeyValue> EntityText::pairsOf(const Entity& entity) const {
    std::vector<KeyValue> pairs;
    pairs.reserve(entity.pairCount);
    for (std::uint32_t i = 0; i < entity.pairCount; ++i) {
        pairs.push_back(pair(entity.firstPair + i));
    }
    return pairs;
}

std::string_view EntityText::valueOf(const Entity& entity, std::string_view key) const {
    for (std::uint32_t i = 0; i < entity.pairCount; ++i) {
        const KeyValue kv = pair(entity.firstPair + i);
        if (equalsIgnoringAsciiCase(kv.key, key)) {
            return kv.value;
        }
    }
    return {};
}

namespace {

// A fast hash of bytes, eight at a time; it need not be strong, for equal hashes are compared.
std::uint64_t hashBytes(std::string_view bytes, std::uint64_t h) {
    constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;
    std::size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes.data() + i, 8);
        h = (h ^ word) * kMultiplier;
        h ^= h >> 29;
    }
    std::uint64_t rest = bytes.size();
    for (; i < bytes.size(); ++i) {
        rest = (rest << 8) | static_cast<unsigned char>(bytes[i]);
    }
    h = (h ^ rest) * kMultiplier;
    return h ^ (h >> 32);
}

}  // namespace

// Follows the check's state machine over the pieces as they are appended to the text.
class EntityTextBuilder {
public:
    EntityTextBuilder(EntityText& text, EntityTextError& error) : m_out(text), m_error(error) {}

    bool read(fileio::TextLineReader& reader, std::size_t sizeHint) {
        m_out = EntityText();
        // Room that is never touched costs no memory, so the guesses may be generous; the usual
        // line holds some 20 bytes, the usual entity some 100.
        m_out.m_text.reserve(std::min<std::size_t>(sizeHint, kMaxText));
        m_out.m_pairs.reserve(sizeHint / 16);
        m_out.m_entities.reserve(sizeHint / 64);
        std::string_view piece;
        std::int64_t line = 0;
        bool endsWithZero = false;
        while (reader.next(piece)) {
            ++line;
            if (reader.pieceHadZero()) {
                // Entity text holds no zero byte but in its last line, where an export ends.
                if (!reader.atEnd()) {
                    setError(EntityTextError::Kind::ZeroByte, line);
                    return false;
                }
                endsWithZero = true;
                if (piece.empty()) {
                    break;
                }
            }
            const std::size_t start = m_out.m_text.size();
            // The bytes as they stand, so that an entity no rule touches is written unchanged.
            reader.appendRawPiece(m_out.m_text);
            if (m_out.m_text.size() > kMaxText) {
                setError(EntityTextError::Kind::TooLarge, line);
                return false;
            }
            if (!takeLine(line, start, fileio::trimTrailingWhitespace(piece), reader.marks())) {
                return false;
            }
        }
        if (reader.failed()) {
            setError(EntityTextError::Kind::Unreadable, line);
            m_error.io = reader.error();
            return false;
        }
        if (endsWithZero) {
            m_out.m_text.push_back('\0');
        }
        m_out.m_tailBegin = m_out.m_entities.empty() ? 0 : m_out.m_entities.back().end;
        if (m_inside) {
            // The entity the text ends inside is no entity; its pairs go with it.
            m_out.m_pairs.resize(m_current.firstPair);
        }
        return true;
    }

private:
    static constexpr std::size_t kMaxText = std::numeric_limits<std::uint32_t>::max();

    void setError(EntityTextError::Kind kind, std::int64_t line) {
        m_error = EntityTextError();
        m_error.kind = kind;
        m_error.line = line;
    }

    bool fail(std::int64_t line, std::string_view text, std::string message) {
        setError(EntityTextError::Kind::Grammar, line);
        m_error.lineText = text;
        m_error.message = std::move(message);
        return false;
    }

    // line is the piece's text with trailing white space removed; it starts at start in text.
    bool takeLine(std::int64_t number, std::size_t start, std::string_view line,
                  const fileio::PieceMarks& marks) {
        if (!m_inside) {
            if (line != "{") {
                return fail(number, line, std::string(entities::kNotASingleOpeningBrace));
            }
            m_inside = true;
            m_current = {start, 0, static_cast<std::uint32_t>(m_out.m_pairs.size()), 0, 0};
            return true;
        }
        if (line == "}") {
            m_inside = false;
            m_current.end = m_out.m_text.size();
            m_current.pairCount =
                static_cast<std::uint32_t>(m_out.m_pairs.size()) - m_current.firstPair;
            // Hashed now, while its bytes are still in the cache.
            std::uint64_t hash = m_current.pairCount;
            for (std::uint32_t i = 0; i < m_current.pairCount; ++i) {
                const KeyValue pair = m_out.pair(m_current.firstPair + i);
                hash = hashBytes(pair.value, hashBytes(pair.key, hash));
            }
            m_current.pairsHash = hash;
            m_out.m_entities.push_back(m_current);
            return true;
        }
        // The validator's checks on the reader's marks of the line.
        const entities::LineScan scan = entities::scanLine(line, marks);
        if (const auto fault = entities::keyValueFault(line, scan);
            fault != entities::KeyValueFault::None) {
            return fail(number, line, entities::keyValueMessage(fault, scan));
        }
        // Four quotes, the first at the front and the last at the end: key and value lie between
        // the first two and the last two, whatever stands between them.
        std::size_t quotes[4] = {};
        int found = 0;
        marks.forEachQuote(line.size(), [&](std::size_t at) { quotes[found++] = at; });
        return addPair(start, 1, quotes[1], quotes[2] + 1, line.size() - 1);
    }

    // Positions within the line that starts at start in the text.
    bool addPair(std::size_t start, std::size_t keyStart, std::size_t keyEnd,
                 std::size_t valueStart, std::size_t valueEnd) {
        m_out.m_pairs.push_back({static_cast<std::uint32_t>(start + keyStart),
                                 static_cast<std::uint32_t>(start + valueStart),
                                 static_cast<std::uint16_t>(keyEnd - keyStart),
                                 static_cast<std::uint16_t>(valueEnd - valueStart)});
        return true;
    }

    EntityText& m_out;
    EntityTextError& m_error;
    bool m_inside = false;
    EntityText::Entity m_current;
};

bool readEntityText(fileio::ByteSource& source, std::size_t sizeHint, EntityText& text,
                    EntityTextError& error) {
    fileio::TextLineReader reader;
    reader.open(source);
    return EntityTextBuilder(text, error).read(reader, sizeHint);
}

bool readEntityTextFile(const std::string& path, EntityText& text, EntityTextError& error) {
    fileio::FileSource source;
    if (!source.open(path)) {
        error = EntityTextError();
        error.io = source.error();
        if (error.io.path.empty()) {
            error.io.path = path;
        }
        return false;
    }
    const auto size = static_cast<std::size_t>(source.size());
    // CR LF is read as LF and written back as CR LF, so the text is no longer than the file
    // unless its lines end in a bare LF.
    const bool ok = readEntityText(source, size + size / 32, text, error);
    if (!ok && error.kind == EntityTextError::Kind::Unreadable && error.io.path.empty()) {
        error.io.path = path;
    }
    return ok;
}

}  // namespace vantor::batch
