#include "bsp/probe.h"

#include <algorithm>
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
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            text += escaped;
        }
    }
    return text;
}

ProbeOutcome ClassifyBspFile(const fileio::InputFile& file) {
    ProbeOutcome outcome;
    // The header and as much of the directory as any layout has, to tell layouts apart.
    unsigned char bytes[512] = {};
    std::int64_t held = file.readAt(bytes, sizeof bytes, 0);
    if (held < 0) {
        // A read error reads as a short file: what was not read stays zero.
        std::fill(std::begin(bytes), std::end(bytes), 0);
        held = 0;
    }
    std::copy(bytes, bytes + 4, outcome.header.ident.begin());
    outcome.header.version = readInt32(bytes + 4);

    if (const BspVariant* variant = findVariant(outcome.header.version)) {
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
    const auto file = fileio::InputFile::open(path);
    if (!file) {
        ProbeOutcome outcome;
        outcome.message = "This is not a BSP file.";
        return outcome;
    }
    return ClassifyBspFile(*file);
}

namespace {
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
