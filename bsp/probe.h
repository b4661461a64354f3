#pragma once

#include <cstdint>
#include <string>

#include "bsp/bsp_layout.h"
#include "fileio/binary_file.h"
#include "report/message_box_text.h"

namespace vantor::bsp {

struct ProbeOutcome {
    std::string message;  // for the status line and the box
    MessageIcon icon = MessageIcon::Exclamation;
    bool editable = false;    // one of the two Vantor versions
    bool recognised = false;  // the version is a row of the variant table
    BspHeader header;
    // The file's layout, when the version is known; LayoutUse::Unknown when its ident is none
    // of that version's.
    BspLayout layout;

    // The header or the directory could not be read: the message names the file and the reason.
    fileio::IoError readError;

    bool readable() const { return recognised && layout.readable(); }
};

// Reads the header of the map at path and classifies its version, touching no process-wide
// value, so that several maps can be looked at at once.
ProbeOutcome ClassifyBspFile(const std::string& path);
// The same for a map the caller has opened, so that one descriptor serves the probe and the read.
ProbeOutcome ClassifyBspFile(const fileio::InputFile& file);

// The probe: ClassifyBspFile, then, when the version is known, g_bspLayout takes the file's
// layout and g_numLumps and g_entityLumpIndex its values; otherwise they keep theirs.
ProbeOutcome ProbeBspFile(const std::string& path);
ProbeOutcome ProbeBspFile(const fileio::InputFile& file);

// The probe's message box: its message, caption "Verify BSP File", its icon.
MessageBoxText probeMessageBox(const ProbeOutcome& outcome);

// The ident as the unknown-version message shows it: up to its first zero byte, printable ASCII
// as it is and every other byte as \xHH.
std::string identText(const BspHeader& header);

}  // namespace vantor::bsp
