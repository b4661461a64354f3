/*
 * Reads the first eight bytes of a map, looks its version up in the variant table and turns the
 * row, or its absence, into a ProbeOutcome. Both ClassifyBspFile forms leave process-wide state
 * alone. The ProbeBspFile forms pass their result through remembered, which stores the lump count
 * and entity lump index globally.
 */
#include "bsp/probe.h"

#include <cstdio>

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
            // An escape such as \x1F takes four characters, and its terminating zero fills the
            // fifth.
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            text += escaped;
        }
    }
    return text;
}

ProbeOutcome ClassifyBspFile(const fileio::InputFile& file) {
    ProbeOutcome outcome;
    unsigned char bytes[8] = {};
    // bytes starts as zeros, so a file of under eight bytes still gives a defined header.
    if (file.readAt(bytes, sizeof bytes, 0) < 0) {
        // A read error reads as a short file: what was not read stays zero.
        for (auto& b : bytes) {
            b = 0;
        }
    }
    outcome.header = headerFromBytes(bytes);

    if (const BspVariant* variant = findVariant(outcome.header.version)) {
        outcome.numLumps = variant->numLumps;
        outcome.entityLumpIndex = variant->entityLumpIndex;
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
    const auto file = fileio::InputFile::open(path);
    if (!file) {
        ProbeOutcome outcome;
        outcome.message = "This is not a BSP file.";
        return outcome;
    }
    return ClassifyBspFile(*file);
}

namespace {
// After a failed probe the globals still describe an earlier map, so callers must look at
// recognised before they rely on them.
ProbeOutcome remembered(ProbeOutcome outcome) {
    if (outcome.recognised) {
        g_numLumps = outcome.numLumps;
        g_entityLumpIndex = outcome.entityLumpIndex;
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
