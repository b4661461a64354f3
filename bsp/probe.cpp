/*
 * Tells from the first bytes of a map which variant it is, and words the result for the window. A
 * path is opened and then handled like a file already open: the version selects a variant, and
 * only a known version gets a layout. The probing calls add one step, storing that layout in the
 * process-wide values.
 */
#include "bsp/probe.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <iterator>

#include "bsp/bsp_variants.h"
#include "fileio/binary_file.h"

namespace vantor::bsp {

std::string identText(const BspHeader& header) {
    std::string text;
    for (const unsigned char c : header.ident) {
        if (c == 0) {
            break;
        }
        if (c >= 0x20 && c < 0x7F) {
            text += static_cast<char>(c);
        } else {
            // Backslash, x, two digits and the closing zero make five. The byte is unsigned, so
            // 0xFF gives \xFF, not a longer sign-extended number.
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            text += escaped;
        }
    }
    return text;
}

ProbeOutcome ClassifyBspFile(const fileio::InputFile& file) {
    ProbeOutcome outcome;
    // The header and as much of the directory as any layout has, to tell layouts apart. A short
    // file is no error: what it does not hold reads as zero. A failed read is no header at all.
    unsigned char bytes[512] = {};
    const std::int64_t held = file.readAt(bytes, sizeof bytes, 0);
    if (held < 0) {
        outcome.readError = fileio::IoError{file.path(), errno};
        outcome.message = "Could not read the BSP file [" + file.path() +
                          "]: " + fileio::systemMessage(outcome.readError.code) + ".";
        return outcome;
    }
    // In a file of six bytes the version is made of the last two and two zeros from the buffer.
    std::copy(bytes, bytes + 4, outcome.header.ident.begin());
    outcome.header.version = readInt32(bytes + 4);

    if (const BspVariant* variant = findVariant(outcome.header.version)) {
        // The count of bytes held goes along because zeros in the file and zeros left in the
        // buffer look the same.
        outcome.layout =
            layoutOf(*variant, outcome.header, bytes, static_cast<std::size_t>(held), file.size());
        outcome.message = variant->message;
        outcome.icon = variant->icon;
        outcome.editable = variant->editable;
        outcome.recognised = true;
        return outcome;
    }
    outcome.message = "Unknown BSP File type [" + identText(outcome.header) + "] [" +
                      std::to_string(outcome.header.version) + "].";
    return outcome;
}

ProbeOutcome ClassifyBspFile(const std::string& path) {
    fileio::IoError error;
    const auto file = fileio::InputFile::open(path, &error);
    if (!file) {
        // The sentence the window has always shown, then which file and why.
        ProbeOutcome outcome;
        outcome.message = "This is not a BSP file. [" + error.describe() + "]";
        return outcome;
    }
    return ClassifyBspFile(*file);
}

namespace {
// Depends on recognised, not readable(): a known version with a foreign ident still replaces all
// three values, while an unknown version or a failed read leaves those of the previous map.
ProbeOutcome remembered(ProbeOutcome outcome) {
    if (outcome.recognised) {
        g_bspLayout = outcome.layout;
        g_numLumps = outcome.layout.numLumps;
        g_entityLumpIndex = outcome.layout.entityLumpIndex;
    }
    return outcome;
}
}  // namespace

ProbeOutcome ProbeBspFile(const std::string& path) {
    return remembered(ClassifyBspFile(path));
}

ProbeOutcome ProbeBspFile(const fileio::InputFile& file) {
    return remembered(ClassifyBspFile(file));
}

MessageBoxText probeMessageBox(const ProbeOutcome& outcome) {
    return MessageBoxText{outcome.message, "Verify BSP File", outcome.icon};
}

}  // namespace vantor::bsp
