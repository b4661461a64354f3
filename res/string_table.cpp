/*
 * Maps string ids to fixed texts; an unknown id gives an empty string.
 */
#include "res/string_table.h"

#include "res/resource.h"

namespace vantor::res {

std::string LoadString(int id) {
    switch (id) {
        case IDS_ABOUTBOX:
            // The ampersand marks the next letter, A, as the menu entry's access key.
            return "&About VantorBSPEditor...";
        default:
            return {};
    }
}

}  // namespace vantor::res
