#pragma once

#include <cstdint>

#include "report/message_box_text.h"

// The lump count and entity lump index of the variant that the last probe recognised. Only the
// probe sets them; the export and the rebuild read them each time they run.
extern std::int32_t g_numLumps;
extern std::int32_t g_entityLumpIndex;

namespace vantor::bsp {

struct BspVariant {
    std::int32_t version;
    const char* message;
    std::int32_t numLumps;
    std::int32_t entityLumpIndex;
    MessageIcon icon;
    bool editable;  // the window lets the user extract and verify its entities
};

// The row for a version, or null when the version is not one of the family's.
const BspVariant* findVariant(std::int32_t version);

}  // namespace vantor::bsp
