#include "bsp/new_entity_text.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "bsp/text_blocks.h"

namespace vantor::bsp {

namespace {

// What a block becomes: its text, or, to measure the text, only its lengths.
enum class Keep { Text, Lengths };

// The length of the block's text and where its final line feeds begin, from its raw bytes: every
// CR that a LF follows is dropped. next is the byte after the block, or -1.
void measureBlock(const char* raw, std::size_t size, int next, TextBlock& block) {
    std::size_t pairs = 0;
    for (std::size_t i = 0; i + 1 < size; ++i) {
        pairs +=
            static_cast<std::size_t>(raw[i] == '\r') & static_cast<std::size_t>(raw[i + 1] == '\n');
    }
    std::size_t end = size;
    if (end > 0 && raw[end - 1] == '\r' && next == '\n') {
        ++pairs;
        --end;
    }
    std::size_t lineFeeds = 0;
    while (end > 0 && raw[end - 1] == '\n') {
        ++lineFeeds;
        --end;
        if (end > 0 && raw[end - 1] == '\r') {
            --end;
        }
    }
    block.size = size - pairs;
    block.kept = block.size - lineFeeds;
}

void convertText(const char* raw, std::size_t size, int next, TextBlock& block) {
    std::string& text = block.bytes;
    text.clear();
    const char* p = raw;
    const char* const end = p + size;
    while (p < end) {
        const void* cr = std::memchr(p, '\r', static_cast<std::size_t>(end - p));
        const char* const at = cr ? static_cast<const char*>(cr) : end;
        text.append(p, static_cast<std::size_t>(at - p));
        if (at == end) {
            break;
        }
        const int after = at + 1 < end ? static_cast<unsigned char>(at[1]) : next;
        if (after != '\n') {
            text += '\r';
        }
        p = at + 1;
    }
    block.size = text.size();
    block.kept = text.find_last_not_of('\n') + 1;  // npos + 1 is 0: all line feeds
}

// Turns the raw bytes of one block into the text's bytes, or their lengths: cut at a zero byte,
// every CR that a LF follows dropped. Returns false when the block holds the text's end.
bool convertBlock(const char* raw, std::size_t size, int next, Keep keep, TextBlock& block) {
    bool endsHere = false;
    if (const void* nul = std::memchr(raw, '\0', size)) {
        size = static_cast<std::size_t>(static_cast<const char*>(nul) - raw);
        endsHere = true;
        next = -1;
    }
    if (keep == Keep::Text) {
        convertText(raw, size, next, block);
    } else {
        measureBlock(raw, size, next, block);
    }
    return !endsHere;
}

// Passes the text on without its line feeds at the end: line feeds are held until a byte other
// than a line feed follows them. handed counts what was passed on.
class WithoutFinalLineFeeds {
public:
    explicit WithoutFinalLineFeeds(const TextPieceWriter& write) : m_write(write) {}

    bool take(const TextBlock& block) {
        if (block.kept == 0) {
            m_held += static_cast<std::int64_t>(block.size);
            return true;
        }
        if (!writeHeld() || !m_write(block.bytes.data(), block.kept)) {
            return false;
        }
        m_handed += static_cast<std::int64_t>(block.kept);
        m_held = static_cast<std::int64_t>(block.size - block.kept);
        return true;
    }

    std::int64_t handed() const { return m_handed; }

private:
    bool writeHeld() {
        static const std::string lineFeeds(4096, '\n');
        while (m_held > 0) {
            const auto size = static_cast<std::size_t>(
                std::min<std::int64_t>(m_held, static_cast<std::int64_t>(lineFeeds.size())));
            if (!m_write(lineFeeds.data(), size)) {
                return false;
            }
            m_held -= static_cast<std::int64_t>(size);
            m_handed += static_cast<std::int64_t>(size);
        }
        return true;
    }

    const TextPieceWriter& m_write;
    std::int64_t m_held = 0;
    std::int64_t m_handed = 0;
};

enum class Streamed { Ended, Stopped, ReadFailed };

// Reads the text's blocks at once and hands each, as text and in order, to write; the text's
// final line feeds are not handed on. To measure, only lengths are handed on: the pieces' bytes
// are then not to be read.
Streamed streamText(const EntityTextBytes& bytes, Keep keep, const TextPieceWriter& write,
                    std::int64_t& handed, fileio::IoError& error) {
    WithoutFinalLineFeeds text(write);
    const BlockConversion convert = [&bytes, keep](std::int64_t offset, std::size_t size,
                                                   std::vector<char>& raw, TextBlock& block,
                                                   int& errorCode) {
        // One byte more tells whether a CR at the block's end begins a CR LF pair.
        const bool last = offset + static_cast<std::int64_t>(size) >= bytes.size();
        const std::size_t want = size + (last ? 0 : 1);
        if (raw.size() < want) {
            raw.resize(want);
        }
        const std::int64_t got = bytes.readAt(raw.data(), want, offset);
        if (got < 0) {
            errorCode = errno;
            return false;
        }
        // A file that turned out shorter ends where it ended.
        const bool cut = got < static_cast<std::int64_t>(want);
        auto used = static_cast<std::size_t>(got);
        int next = -1;
        if (!last && !cut) {
            --used;
            next = static_cast<unsigned char>(raw[used]);
        }
        return convertBlock(raw.data(), used, next, keep, block) && !cut;
    };
    const BlockOutcome outcome = convertBlocks(
        bytes.size(), convert, [&text](const TextBlock& block) { return text.take(block); });
    handed = text.handed();
    if (outcome.errorCode != 0) {
        error =
            fileio::IoError{bytes.file() ? bytes.file()->path() : std::string(), outcome.errorCode};
        return Streamed::ReadFailed;
    }
    return outcome.stopped ? Streamed::Stopped : Streamed::Ended;
}

}  // namespace

EntityTextLoad measureNewEntityText(const EntityTextBytes& bytes, std::int64_t maxLength,
                                    std::int64_t& length, fileio::IoError& error) {
    std::int64_t counted = 0;
    // With its one line feed the text is one byte longer than what is handed on.
    const TextPieceWriter count = [&](const char*, std::size_t size) {
        counted += static_cast<std::int64_t>(size);
        return counted + 1 <= maxLength;
    };
    std::int64_t handed = 0;
    switch (streamText(bytes, Keep::Lengths, count, handed, error)) {
        case Streamed::ReadFailed:
            return EntityTextLoad::ReadFailed;
        case Streamed::Stopped:
            return EntityTextLoad::TooLarge;
        case Streamed::Ended:
            break;
    }
    length = handed + 1;
    return length > maxLength ? EntityTextLoad::TooLarge : EntityTextLoad::Loaded;
}

EntityTextLoad writeNewEntityText(const EntityTextBytes& bytes, std::int64_t length,
                                  const TextPieceWriter& write, fileio::IoError& error) {
    bool refused = false;
    bool tooLong = false;
    std::int64_t written = 0;
    // Nothing past the measured length reaches the writer, whatever the file holds now.
    const TextPieceWriter within = [&](const char* piece, std::size_t size) {
        if (written + static_cast<std::int64_t>(size) > length - 1) {
            tooLong = true;
            return false;
        }
        written += static_cast<std::int64_t>(size);
        refused = !write(piece, size);
        return !refused;
    };
    std::int64_t handed = 0;
    const Streamed streamed = streamText(bytes, Keep::Text, within, handed, error);
    if (streamed == Streamed::ReadFailed) {
        return EntityTextLoad::ReadFailed;
    }
    if (refused) {
        return EntityTextLoad::WriteStopped;
    }
    if (tooLong || handed != length - 1) {
        return EntityTextLoad::Changed;
    }
    return write("\n", 1) ? EntityTextLoad::Loaded : EntityTextLoad::WriteStopped;
}

}  // namespace vantor::bsp
