// diff --rules on two entity texts read from memory, split at the first 0xFF byte: in each form,
// rules with no block left out pass their own check, and applied to the first text as apply
// reads them give the second, entity for entity and pair for pair.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "batch/apply_rules.h"
#include "batch/diff_rules.h"
#include "batch/entity_diff.h"
#include "entities/entity_model.h"
#include "fuzz/two_texts.h"

namespace {

std::vector<std::vector<vantor::entities::KeyValue>> entitiesOf(
    const vantor::entities::EntityText& text) {
    std::vector<std::vector<vantor::entities::KeyValue>> out;
    for (const auto& entity : text.entities()) {
        out.push_back(text.pairsOf(entity));
    }
    return out;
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
    const batch::DiffSide sideA = batch::diffSideOf(a);
    batch::DiffSide sideB = batch::diffSideOf(b);
    const batch::EntityDiff diff = batch::diffEntities(sideA, sideB);
    for (const batch::RuleDialect dialect :
         {batch::RuleDialect::Modify, batch::RuleDialect::Replace}) {
        const batch::DiffRules rules = batch::planDiffRules(sideA, sideB, diff, dialect);
        const std::string text = batch::ruleFileText(rules, sideA, sideB, "a", "b");
        const std::string fault = batch::checkDiffRules(text, dialect, sideA, sideB);
        if (rules.problems > 0) {
            continue;
        }
        if (!fault.empty()) {
            std::abort();
        }
        // As apply reads the file, by its own form; a text cut inside an entity keeps it last.
        const batch::RuleSet read = batch::parseRules(text);
        std::string output;
        batch::applyRules(read, a, &output);
        entities::EntityText result;
        if (a.tail().empty() &&
            (!fuzz::readText(output, result) || entitiesOf(result) != entitiesOf(b))) {
            std::abort();
        }
    }
    return 0;
}
