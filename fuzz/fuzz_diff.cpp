// diff of two entity texts read from memory, split at the first 0xFF byte. Every entity of each
// side is kept, or removed or added, or one half of a changed pair, each once and in order; a
// text against itself is the same; texts differ exactly when their pairs do.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "batch/entity_diff.h"
#include "entities/entity_model.h"
#include "fuzz/two_texts.h"

namespace {

bool samePairs(const vantor::entities::EntityText& a, const vantor::entities::EntityText& b) {
    if (a.entities().size() != b.entities().size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.entities().size(); ++i) {
        if (a.pairsOf(a.entities()[i]) != b.pairsOf(b.entities()[i])) {
            return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vantor;
    const std::string_view raw(reinterpret_cast<const char*>(data), size);
    entities::EntityText a;
    entities::EntityText b;
    if (!fuzz::readTwoTexts(raw, a, b)) {
        return 0;
    }
    if (!batch::diffEntities(a, a).same()) {
        std::abort();
    }
    const batch::EntityDiff diff = batch::diffEntities(a, b);
    // Each entity of a is in no difference (kept) or in one, in increasing order; so for b.
    std::vector<char> inA(a.entities().size(), 0);
    std::vector<char> inB(b.entities().size(), 0);
    std::size_t lastA = 0;
    std::size_t lastB = 0;
    std::size_t removed = 0;
    std::size_t added = 0;
    std::size_t changed = 0;
    for (const batch::EntityDifference& d : diff.differences) {
        const bool hasA = d.kind != batch::EntityDifference::Kind::Added;
        const bool hasB = d.kind != batch::EntityDifference::Kind::Removed;
        if ((hasA && (d.a >= inA.size() || inA[d.a]++ != 0 || d.a + 1 < lastA)) ||
            (hasB && (d.b >= inB.size() || inB[d.b]++ != 0 || d.b + 1 < lastB))) {
            std::abort();
        }
        lastA = hasA ? d.a + 1 : lastA;
        lastB = hasB ? d.b + 1 : lastB;
        removed += d.kind == batch::EntityDifference::Kind::Removed;
        added += d.kind == batch::EntityDifference::Kind::Added;
        changed += d.kind == batch::EntityDifference::Kind::Changed;
    }
    if (removed != diff.removed || added != diff.added || changed != diff.changed ||
        a.entities().size() - removed - changed != b.entities().size() - added - changed ||
        diff.same() != samePairs(a, b)) {
        std::abort();
    }
    // The kept entities face each other in order, and hold the same pairs.
    std::size_t j = 0;
    for (std::size_t i = 0; i < inA.size(); ++i) {
        if (inA[i] != 0) {
            continue;
        }
        while (j < inB.size() && inB[j] != 0) {
            ++j;
        }
        if (j == inB.size() || a.pairsOf(a.entities()[i]) != b.pairsOf(b.entities()[j])) {
            std::abort();
        }
        ++j;
    }
    return 0;
}
