#include "batch/entity_input.h"

#include <algorithm>
#include <new>
#include <variant>

#include "archive/entity_text_input.h"
#include "batch/memory_budget.h"
#include "bsp/bsp_variants.h"
#include "bsp/export_failure.h"
#include "bsp/probe.h"
#include "fileio/byte_source.h"

namespace vantor::batch {

namespace {

// A message may span lines, but why is a single sentence, so line breaks become spaces.
std::string oneLine(std::string text) {
    for (char& c : text) {
        if (c == '\n') {
            c = ' ';
        }
    }
    return text;
}

// What breaks the grammar, for a sentence about the file.
std::string reasonOf(const entities::EntityTextError& error) {
    constexpr std::size_t kShown = 60;
    if (error.kind == entities::EntityTextError::Kind::ZeroByte) {
        return "a zero byte in line " + std::to_string(error.line) + ", before its last line";
    }
    // Only the quoted line is shortened: one of 75 bytes shows its first 60 and "...", one of
    // exactly 60 stands whole.
    std::string line = error.lineText.substr(0, kShown);
    if (error.lineText.size() > kShown) {
        line += "...";
    }
    return "line " + std::to_string(error.line) + " (" + line + "): " + oneLine(error.message);
}

std::string describe(const entities::EntityTextError& error, const std::string& path) {
    using Kind = entities::EntityTextError::Kind;
    switch (error.kind) {
        case Kind::Unreadable:
            return "Could not read the file [" + path +
                   "]: " + fileio::systemMessage(error.io.code) + ".";
        case Kind::TooLarge:
            return "The entity text of [" + path + "] is too large.";
        // These two share the closing sentence, where reasonOf tells them apart.
        case Kind::ZeroByte:
        case Kind::Grammar:
            break;
    }
    return "The file [" + path + "] is not entity text: " + reasonOf(error) + ".";
}

}  // namespace

const char* kindName(EntityInput::Kind kind) {
    return kind == EntityInput::Kind::Map ? "map" : "text";
}

namespace {

bool loadInput(const std::string& path, EntityInput& input, std::string& why,
               std::int64_t memoryBudget, entities::EntityReceiver* sink,
               entities::KeptBytes keep) {
    const auto readText = [&](fileio::ByteSource& source, std::size_t sizeHint,
                              entities::EntityTextError& error) {
        return sink ? entities::readEntityText(source, sizeHint, input.text, error, *sink, keep)
                    : entities::readEntityText(source, sizeHint, input.text, error);
    };
    const auto tooLarge = [&](std::int64_t size) {
        if (memoryToRead(size) <= memoryBudget) {
            return false;
        }
        why = "The entity text of [" + path + "] (" + megabytes(size) +
              ") is too large to be read in the memory there is (" + megabytes(memoryBudget) + ").";
        return true;
    };
    const auto outOfMemory = [&] {
        input.text = entities::EntityText();
        why = "There is not enough memory to read the entity text of [" + path + "].";
        return false;
    };
    archive::EntityTextInput opened;
    const auto refused = input.file ? opened.open(path, *input.file) : opened.open(path);
    // The file this load opened stays with the input once it is read, so that a rebuild reads the
    // very file that was read here.
    struct KeepFile {
        EntityInput& input;
        archive::EntityTextInput& opened;
        ~KeepFile() {
            if (!input.file) {
                input.file = opened.takeFile();
            }
        }
    } keepFile{input, opened};
    if (refused || !opened.file()) {
        why = refused ? *refused : opened.unopened().value_or(std::string());
        return false;
    }
    const fileio::InputFile& file = *opened.file();
    input.stamp = fileio::stampOfOpen(file.fd());
    const bsp::ProbeOutcome& probe = opened.probe();
    entities::EntityTextError error;
    if (probe.recognised) {
        input.kind = EntityInput::Kind::Map;
        input.layout = probe.layout;
        const auto length = static_cast<std::size_t>(std::max(opened.lump().length(), 0));
        if (tooLarge(static_cast<std::int64_t>(length))) {
            return false;
        }
        // Room for the text as it reads, made once: a text that outgrew a guess would be moved,
        // for a time twice over in memory.
        const std::int64_t exported = opened.lump().exportedLength();
        const std::size_t hint =
            exported > 0 ? static_cast<std::size_t>(exported) : length + length / 16;
        try {
            if (!readText(*opened.source(), hint, error)) {
                why = describe(error, path);
                return false;
            }
        } catch (const std::bad_alloc&) {
            return outOfMemory();
        }
        return true;
    }
    input.kind = EntityInput::Kind::Text;
    fileio::FileSource source;
    source.open(file);
    const auto size = static_cast<std::size_t>(file.size());
    if (tooLarge(file.size())) {
        return false;
    }
    // CR LF is read as LF and written back as CR LF, so the text is no longer than the file
    // unless its lines end in a bare LF.
    try {
        if (readText(source, size + size / 32, error)) {
            return true;
        }
    } catch (const std::bad_alloc&) {
        return outOfMemory();
    }
    // A text that breaks the grammar at once may be a map of a version nobody knows.
    if ((error.kind == entities::EntityTextError::Kind::Grammar && error.line == 1) ||
        error.kind == entities::EntityTextError::Kind::ZeroByte) {
        why = "The file [" + path + "] is neither a map of a known version (" + probe.message +
              ") nor entity text (" + reasonOf(error) + ").";
        return false;
    }
    why = describe(error, path);
    return false;
}

}  // namespace

bool loadEntityInput(const std::string& path, EntityInput& input, std::string& why,
                     std::int64_t memoryBudget) {
    return loadInput(path, input, why, memoryBudget, nullptr, entities::KeptBytes::All);
}

bool loadEntityInput(const std::string& path, EntityInput& input, std::string& why,
                     std::int64_t memoryBudget, entities::EntityReceiver& sink,
                     entities::KeptBytes keep) {
    return loadInput(path, input, why, memoryBudget, &sink, keep);
}

}  // namespace vantor::batch
