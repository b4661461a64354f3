#include "entities/entity_model.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include <sys/resource.h>
#include <unistd.h>

#include "entities/ascii_case.h"
#include "entities/entity_events.h"

namespace vantor::entities {

namespace {

// A pair's line holds exactly four quotes: its key runs from key to the next quote, and its value
// lies between the two after it.
KeyValue pairAt(const char* key, const char* end) {
    const auto quoteAfter = [end](const char* from) {
        return static_cast<const char*>(
            std::memchr(from, '"', static_cast<std::size_t>(end - from)));
    };
    const char* const keyEnd = quoteAfter(key);
    const char* const value = quoteAfter(keyEnd + 1) + 1;
    const char* const valueEnd = quoteAfter(value);
    return {std::string_view(key, static_cast<std::size_t>(keyEnd - key)),
            std::string_view(value, static_cast<std::size_t>(valueEnd - value))};
}

}  // namespace

KeyValue EntityText::pair(std::uint32_t index) const {
    return pairAt(m_text.data() + m_pairs[index], m_text.data() + m_text.size());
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

// Builds the model from the grammar's events: each line's bytes are appended as they stand, and
// entities and pairs are noted as offsets into them.
class EntityTextBuilder final : public EntityEvents {
public:
    EntityTextBuilder(EntityText& text, EntityTextError& error) : m_out(text), m_error(error) {}
    EntityTextBuilder(EntityText& text, EntityTextError& error, EntityReceiver& sink,
                      KeptBytes keep)
        : m_out(text), m_error(error), m_sink(&sink), m_keep(keep == KeptBytes::All) {}

    bool read(fileio::TextLineReader& reader, std::size_t sizeHint) {
        m_out = EntityText();
        // Room that is never touched costs no memory, so the guesses may be generous; the usual
        // line holds some 20 bytes, the usual entity some 100.
        if (m_keep) {
            m_out.m_text.reserve(std::min<std::size_t>(sizeHint, kMaxText));
        }
        if (!m_sink) {
            m_out.m_pairs.reserve(sizeHint / 24);
            m_out.m_entities.reserve(sizeHint / 64);
        }
        const TextEnd end = readEntityEvents(reader, *this);
        if (end.readError.isSet()) {
            setError(EntityTextError::Kind::Unreadable, end.lines);
            m_error.io = end.readError;
            return false;
        }
        if (m_failed) {
            return false;
        }
        if (end.atZero || m_endsAtZero) {
            m_out.m_text.push_back('\0');
        }
        m_out.m_tailBegin = m_sink                     ? std::min(m_lastEnd, m_out.m_text.size())
                            : m_out.m_entities.empty() ? 0
                                                       : m_out.m_entities.back().end;
        if (!m_keep) {
            m_out.m_text.clear();
            m_out.m_tailBegin = 0;
        }
        if (m_inside) {
            // The entity the text ends inside is no entity; its pairs go with it.
            m_out.m_pairs.resize(m_current.firstPair);
        }
        return true;
    }

    bool entityOpened(const EntityLine& line) {
        if (m_sink) {
            // The sink is given the pairs of one entity at a time.
            m_out.m_pairs.clear();
            if (!m_keep) {
                m_out.m_text.clear();
            }
        }
        const std::size_t start = m_out.m_text.size();
        if (!take(line)) {
            return false;
        }
        m_inside = true;
        m_current = {start, 0, static_cast<std::uint32_t>(m_out.m_pairs.size()), 0};
        return true;
    }

    bool pair(const EntityLine& line) {
        const std::size_t start = m_out.m_text.size();
        if (!take(line)) {
            return false;
        }
        m_out.m_pairs.push_back(static_cast<std::uint32_t>(start + line.keyOffset()));
        return true;
    }

    bool entityClosed(const EntityLine& line) {
        if (!take(line)) {
            return false;
        }
        m_inside = false;
        m_current.end = m_out.m_text.size();
        m_current.pairCount =
            static_cast<std::uint32_t>(m_out.m_pairs.size()) - m_current.firstPair;
        if (!m_sink) {
            m_out.m_entities.push_back(m_current);
            return true;
        }
        const char* const base = m_out.m_text.data();
        const char* const end = base + m_out.m_text.size();
        m_viewed.clear();
        for (const PairSpan at : m_out.m_pairs) {
            m_viewed.push_back(pairAt(base + at, end));
        }
        m_sink->entity(m_current.begin,
                       std::string_view(base + m_current.begin, m_current.end - m_current.begin),
                       m_viewed);
        m_out.m_pairs.clear();
        m_lastEnd = m_current.end;
        return true;
    }

    bool fault(const EntityLine& line, EntityFault fault) {
        m_failed = true;
        if (fault == EntityFault::ZeroByte) {
            setError(EntityTextError::Kind::ZeroByte, line.number);
            return false;
        }
        setError(EntityTextError::Kind::Grammar, line.number);
        m_error.lineText = line.text;
        m_error.message = faultMessage(fault, line.scan);
        return false;
    }

private:
    using PairSpan = EntityText::PairSpan;
    static constexpr std::size_t kMaxText = std::numeric_limits<std::uint32_t>::max();

    // Appends the line's bytes as they stand, so that an entity no rule touches is written
    // unchanged. A last line with a zero byte ends there: its bytes after it are no text, and the
    // zero byte goes after the last entity, where added entities go before it.
    bool take(const EntityLine& line) {
        if (!line.hadZero) {
            line.appendRaw(m_out.m_text);
        } else {
            m_out.m_text.append(line.piece);
            m_endsAtZero = true;
        }
        if (m_out.m_text.size() > kMaxText) {
            m_failed = true;
            setError(EntityTextError::Kind::TooLarge, line.number);
            return false;
        }
        return true;
    }

    void setError(EntityTextError::Kind kind, std::int64_t line) {
        m_error = EntityTextError();
        m_error.kind = kind;
        m_error.line = line;
    }

    EntityText& m_out;
    EntityTextError& m_error;
    bool m_inside = false;
    bool m_failed = false;
    bool m_endsAtZero = false;
    EntityText::Entity m_current;
    EntityReceiver* m_sink = nullptr;
    bool m_keep = true;
    std::size_t m_lastEnd = 0;
    std::vector<KeyValue> m_viewed;
};

namespace {

// Whether a text of size bytes and its model can be held: the model's offsets are 32-bit, and
// the text with its entities and pairs takes about twice its size, which must fit within the
// address space the process may take and the machine's memory.
bool mayHold(std::size_t size, std::uint64_t timesSize = 2) {
    if (size > std::numeric_limits<std::uint32_t>::max()) {
        return false;
    }
    const std::uint64_t needed = std::uint64_t{size} * timesSize;
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        needed > limit.rlim_cur) {
        return false;
    }
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGE_SIZE);
    return pages <= 0 || pageSize <= 0 ||
           needed <= static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
}

}  // namespace

bool readEntityText(fileio::ByteSource& source, std::size_t sizeHint, EntityText& text,
                    EntityTextError& error) {
    if (!mayHold(sizeHint)) {
        error = EntityTextError();
        error.kind = EntityTextError::Kind::TooLarge;
        return false;
    }
    fileio::TextLineReader reader;
    reader.open(source);
    return EntityTextBuilder(text, error).read(reader, sizeHint);
}

bool readEntityText(fileio::ByteSource& source, std::size_t sizeHint, EntityText& text,
                    EntityTextError& error, EntityReceiver& sink, KeptBytes keep) {
    // Without the records, the text is all that is held, or not even that.
    if (keep == KeptBytes::All && !mayHold(sizeHint, 1)) {
        error = EntityTextError();
        error.kind = EntityTextError::Kind::TooLarge;
        return false;
    }
    fileio::TextLineReader reader;
    reader.open(source);
    return EntityTextBuilder(text, error, sink, keep).read(reader, sizeHint);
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
    // The bytes are kept as they stand, so the text is as long as the file.
    const bool ok = readEntityText(source, size, text, error);
    if (!ok && error.io.path.empty()) {
        error.io.path = path;
    }
    return ok;
}

}  // namespace vantor::entities
