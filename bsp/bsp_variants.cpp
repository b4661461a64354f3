/*
 * Keeps one row per recognised version and finds a row by its version number. The globals start at
 * zero, which stands for a directory without entries, so an export that runs before they are set
 * finds no entities.
 */
#include "bsp/bsp_variants.h"

#include <array>

std::int32_t g_numLumps = 0;
std::int32_t g_entityLumpIndex = 0;

namespace vantor::bsp {

namespace {
constexpr auto E = MessageIcon::Exclamation;
constexpr auto I = MessageIcon::Information;

constexpr std::array<BspVariant, 9> kVariants{{
    {1, "This is a Sarrow BSP file.", 18, 0, E, false},
    {12, "This is a Pellion BSP file.", 20, 14, E, false},
    {19, "This is a Drummel BSP file.", 27, 14, E, false},
    {21, "This is a Corvane BSP file.", 27, 14, E, false},
    {41, "This is a Tessel BSP file.", 17, 0, E, false},
    {46, "This is a Moraine BSP file.", 17, 0, E, false},
    {47, "This is a Kestrel BSP file.", 17, 0, E, false},
    {58, "This is a Vantor DEMO BSP file.", 33, 29, I, true},
    {59, "This is a Vantor Retail 1.1 BSP file.", 33, 29, I, true},
}};
}  // namespace

// The result points into the static table: it stays valid for the whole run and is not the
// caller's to free.
const BspVariant* findVariant(std::int32_t version) {
    for (const auto& variant : kVariants) {
        if (variant.version == version) {
            return &variant;
        }
    }
    return nullptr;
}

}  // namespace vantor::bsp
