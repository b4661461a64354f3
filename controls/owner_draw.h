#pragma once

#include "platform/device_context.h"
#include "platform/geometry.h"

namespace vantor::controls {

// The platform's request to paint one list item.
struct DRAWITEMSTRUCT {
    int itemID = -1;               // -1 asks to paint an empty list
    unsigned itemAction = 0;       // ODA_*
    unsigned itemState = 0;        // ODS_*
    platform::CDC* hDC = nullptr;  // not owned; lives for the one request
    platform::CRect rcItem;
};

// The platform's question how tall the list items are; itemHeight comes filled in.
struct MEASUREITEMSTRUCT {
    int itemID = -1;
    int itemWidth = 0;
    int itemHeight = 0;
};

}  // namespace vantor::controls
