/*
 * Builds the text of a new entity lump from a byte source, step by step. Each step is cut at a
 * zero byte, converted with a flag that carries a split CR LF over to the next step, and measured
 * against the limit. The text is usable only after Loaded: a failed read leaves in it whatever
 * came before.
 */
#include "bsp/new_entity_text.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace vantor::bsp {

namespace {

constexpr std::size_t kStep = 1 << 20;

// Appends bytes with every CR LF pair turned into LF. A CR at the end of the bytes may begin a
// pair that the next step completes, so it is held back in crHeld.
void appendWithoutCrLf(std::string& text, const char* bytes, std::size_t size, bool& crHeld) {
    const char* p = bytes;
    const char* const end = bytes + size;
    // Settles the CR held from the step before: "a" CR followed by LF "b" drops the CR, and the
    // loop below copies the LF. Without bytes to look at, the flag stays set.
    if (crHeld && p < end) {
        if (*p != '\n') {
            text += '\r';
        }
        crHeld = false;
    }
    while (p < end) {
        const void* cr = std::memchr(p, '\r', static_cast<std::size_t>(end - p));
        if (!cr) {
            text.append(p, static_cast<std::size_t>(end - p));
            return;
        }
        const char* at = static_cast<const char*>(cr);
        text.append(p, static_cast<std::size_t>(at - p));
        if (at + 1 == end) {
            crHeld = true;
            return;
        }
        if (at[1] != '\n') {
            text += '\r';
        }
        // Skips the CR alone, so the LF goes out with the next run. CR CR LF thus becomes CR LF,
        // and that new pair is not converted again.
        p = at + 1;
    }
}

// Measures without trimming, because line feeds at the end so far may be followed by more text in
// the next step. "a" LF LF counts 2; an empty text counts 1.
std::size_t lengthWithOneLineFeed(const std::string& text) {
    const auto last = text.find_last_not_of('\n');
    return (last == std::string::npos ? 0 : last + 1) + 1;
}

void endWithOneLineFeed(std::string& text) {
    const auto last = text.find_last_not_of('\n');
    text.resize(last == std::string::npos ? 0 : last + 1);
    text += '\n';
}

}  // namespace

EntityTextLoad loadNewEntityText(fileio::ByteSource& source, std::int64_t maxLength,
                                 std::string& text, fileio::IoError& error) {
    text.clear();
    std::vector<char> step(kStep);
    bool crHeld = false;
    for (;;) {
        const std::int64_t got = source.read(step.data(), step.size());
        if (got < 0) {
            error = source.error();
            return EntityTextLoad::ReadFailed;
        }
        if (got == 0) {
            break;
        }
        const auto size = static_cast<std::size_t>(got);
        const void* nul = std::memchr(step.data(), '\0', size);
        const std::size_t used =
            nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - step.data()) : size;
        appendWithoutCrLf(text, step.data(), used, crHeld);
        // Line feeds at the end will be dropped; only what stays before them counts.
        if (static_cast<std::int64_t>(text.size()) > maxLength &&
            static_cast<std::int64_t>(lengthWithOneLineFeed(text)) > maxLength) {
            // Later steps only append, so a text over the limit here cannot come back under it.
            text.clear();
            return EntityTextLoad::TooLarge;
        }
        if (nul) {
            break;
        }
    }
    // No byte follows, so the held CR is an ordinary character and stays.
    if (crHeld) {
        text += '\r';
    }
    endWithOneLineFeed(text);
    // Checked again because the held CR and the final line feed came after the last check; even an
    // empty text needs one byte.
    if (static_cast<std::int64_t>(text.size()) > maxLength) {
        text.clear();
        return EntityTextLoad::TooLarge;
    }
    return EntityTextLoad::Loaded;
}

}  // namespace vantor::bsp
