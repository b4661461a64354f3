#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fileio/byte_source.h"
#include "fileio/io_error.h"
#include "fileio/text_reader.h"

namespace vantor::entities {

struct KeyValue {
    std::string_view key;
    std::string_view value;

    bool operator==(const KeyValue&) const = default;
};

// The entity model: an entity text split into its whole entities and their pairs, as the grammar's
// events give them. The text is kept once, as its bytes stand in the input (line ends as they
// were, CR LF or LF), and entities and pairs are offsets into it, so that an entity no rule
// touches goes out exactly as it came in.
class EntityText {
public:
    struct Entity {
        std::size_t begin = 0;  // in text(): from its "{" line to the end of its "}" line
        std::size_t end = 0;
        std::uint32_t firstPair = 0;
        std::uint32_t pairCount = 0;
    };

    // The bytes read, up to the zero byte that ends the text; that zero byte, when there is one,
    // is the last byte.
    const std::string& text() const { return m_text; }
    const std::vector<Entity>& entities() const { return m_entities; }

    std::string_view bytesOf(const Entity& entity) const {
        return std::string_view(m_text).substr(entity.begin, entity.end - entity.begin);
    }
    // Pairs are views into text(), valid as long as this object.
    KeyValue pair(std::uint32_t index) const;
    std::vector<KeyValue> pairsOf(const Entity& entity) const;
    // The value of the entity's first key that equals key ignoring ASCII case; empty when none.
    std::string_view valueOf(const Entity& entity, std::string_view key) const;

    // What follows the last whole entity: an entity the text ends inside, and the zero byte an
    // export ends with. Entities that are added go before it.
    std::string_view tail() const { return std::string_view(m_text).substr(m_tailBegin); }

private:
    friend class EntityTextBuilder;
    // Where a pair's key starts in the text. A pair's line holds exactly four quotes, so its key
    // runs to the next quote and its value lies between the two after it: four bytes a pair.
    using PairSpan = std::uint32_t;

    std::string m_text;
    std::vector<Entity> m_entities;
    std::vector<PairSpan> m_pairs;
    std::size_t m_tailBegin = 0;
};

// Takes each whole entity as the reading closes it, in place of the model's records of it: a
// command that looks at one entity at a time then holds no more than the text.
class EntityReceiver {
public:
    virtual ~EntityReceiver() = default;
    // begin is where the entity starts in text() (when its bytes are kept); bytes and pairs are
    // views into the text read so far, valid only during the call.
    virtual void entity(std::size_t begin, std::string_view bytes,
                        const std::vector<KeyValue>& pairs) = 0;
};

// What a reading into a sink keeps of the text: all its bytes (text() and tail() as ever), or
// only the entity being read.
enum class KeptBytes { All, None };

// Why a text could not be taken as entity text.
struct EntityTextError {
    enum class Kind {
        Unreadable,  // io says which file and why
        ZeroByte,    // a zero byte before the last line
        Grammar,     // line, lineText and message as the check reports them
        TooLarge,
    };
    Kind kind = Kind::Unreadable;
    fileio::IoError io;
    std::int64_t line = 0;
    std::string lineText;
    std::string message;
};

// Reads source to its end into text. The text must pass the check of the entity grammar (a text
// that ends inside an entity passes, as it does there), and may hold a zero byte only in its last
// line, where the text ends. sizeHint is the number of bytes expected, for one allocation; a
// text whose model could not be held (more than 4 GB, or twice its size beyond the memory the
// process may take) is refused as TooLarge before anything is read. Running out of memory while
// reading is left to the caller, which knows what else it holds.
bool readEntityText(fileio::ByteSource& source, std::size_t sizeHint, EntityText& text,
                    EntityTextError& error);

// The same, giving each entity to sink as it closes instead of noting it in the model: text
// gets no entities, and keeps the bytes keep says. An entity the sink was given may still be
// followed by a fault that fails the reading.
bool readEntityText(fileio::ByteSource& source, std::size_t sizeHint, EntityText& text,
                    EntityTextError& error, EntityReceiver& sink, KeptBytes keep);

// The same for the entity text file at path.
bool readEntityTextFile(const std::string& path, EntityText& text, EntityTextError& error);

}  // namespace vantor::entities
