#include "bsp/new_entity_text.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "bsp/text_blocks.h"

namespace vantor::bsp {

namespace {

// Turns the raw bytes of one block into the text's bytes: cut at a zero byte, every CR that a LF
// follows dropped. next is the byte after the block, or -1 when the text ends with the block.
// Returns false when the block holds the text's end (its zero byte).
bool convertBlock(const char* raw, std::size_t size, int next, std::string& text) {
    text.clear();
    bool endsHere = false;
    if (const void* nul = std::memchr(raw, '\0', size)) {
        size = static_cast<std::size_t>(static_cast<const char*>(nul) - raw);
        endsHere = true;
        next = -1;
    }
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
    return !endsHere;
}

// Passes the text on without its line feeds at the end: line feeds are held until a byte other
// than a line feed follows them. handed counts what was passed on.
class WithoutFinalLineFeeds {
public:
    explicit WithoutFinalLineFeeds(const TextPieceWriter& write) : m_write(write) {}

    bool take(const char* bytes, std::size_t size) {
        std::size_t kept = size;
        while (kept > 0 && bytes[kept - 1] == '\n') {
            --kept;
        }
        if (kept == 0) {
            m_held += static_cast<std::int64_t>(size);
            return true;
        }
        if (!writeHeld() || !m_write(bytes, kept)) {
            return false;
        }
        m_handed += static_cast<std::int64_t>(kept);
        m_held = static_cast<std::int64_t>(size - kept);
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
// final line feeds are not handed on.
Streamed streamText(const EntityTextBytes& bytes, const TextPieceWriter& write,
                    std::int64_t& handed, fileio::IoError& error) {
    WithoutFinalLineFeeds text(write);
    const BlockConversion convert = [&bytes](std::int64_t offset, std::size_t size,
                                             std::vector<char>& raw, std::string& block,
                                             int& errorCode) {
        // One byte more tells whether a CR at the block's end begins a CR LF pair.
        const bool last = offset + static_cast<std::int64_t>(size) >= bytes.size();
        const std::size_t want = size + (last ? 0 : 1);
        if (raw.size() < want) {
            raw.resize(want);
        }
        std::int64_t got = static_cast<std::int64_t>(want);
        if (bytes.file) {
            got = bytes.file->readAt(raw.data(), want, offset);
            if (got < 0) {
                errorCode = errno;
                return false;
            }
        } else {
            std::memcpy(raw.data(), bytes.memory.data() + offset, want);
        }
        // A file that turned out shorter ends where it ended.
        const bool cut = got < static_cast<std::int64_t>(want);
        auto used = static_cast<std::size_t>(got);
        int next = -1;
        if (!last && !cut) {
            --used;
            next = static_cast<unsigned char>(raw[used]);
        }
        return convertBlock(raw.data(), used, next, block) && !cut;
    };
    const BlockOutcome outcome = convertBlocks(
        bytes.size(), convert,
        [&text](const std::string& block) { return text.take(block.data(), block.size()); });
    handed = text.handed();
    if (outcome.errorCode != 0) {
        error = fileio::IoError{bytes.file ? bytes.file->path() : std::string(), outcome.errorCode};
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
    switch (streamText(bytes, count, handed, error)) {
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
    const Streamed streamed = streamText(bytes, within, handed, error);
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
