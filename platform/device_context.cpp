/*
 * Keeps the union of the rectangles drawn while accumulation is enabled, and reports it in DCB
 * flags.
 */
#include "platform/device_context.h"

#include "platform/draw_constants.h"

namespace vantor::platform {

void BoundsAccumulator::add(const CRect& rect) {
    if (m_enabled) {
        m_bounds.UnionRect(m_bounds, rect);
    }
}

unsigned BoundsAccumulator::get(CRect& bounds, unsigned flags) {
    bounds = m_bounds;
    const unsigned result = m_bounds.IsRectEmpty() ? DCB_RESET : DCB_SET;
    if ((flags & DCB_RESET) != 0) {
        m_bounds.SetRectEmpty();
    }
    return result;
}

unsigned BoundsAccumulator::set(const CRect* bounds, unsigned flags) {
    const unsigned before = state();
    if ((flags & DCB_RESET) != 0) {
        m_bounds.SetRectEmpty();
    }
    if ((flags & DCB_ENABLE) != 0) {
        m_enabled = true;
    } else if ((flags & DCB_DISABLE) != 0) {
        m_enabled = false;
    }
    // Added after the reset, so that a reset with a rectangle replaces the bounds; this works
    // while accumulation is disabled too.
    if (bounds != nullptr) {
        m_bounds.UnionRect(m_bounds, *bounds);
    }
    return before;
}

unsigned BoundsAccumulator::state() const {
    // Bounds present and enabled give 3 | 4 = 7; empty and disabled give 1 | 8 = 9.
    return (m_bounds.IsRectEmpty() ? DCB_RESET : DCB_SET) | (m_enabled ? DCB_ENABLE : DCB_DISABLE);
}

}  // namespace vantor::platform
