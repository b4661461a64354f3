// diff --rules on two entity texts read from memory, split at the first 0xFF byte: in each form
// and each order, rules with no block left out pass their own check, and applied to the first
// text as apply reads them give the second in the order they promise, entity for entity and
// pair for pair; in the exact order, the second's own.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "batch/apply_rules.h"
#include "batch/diff_rules.h"
#include "batch/entity_diff.h"
#include "entities/ascii_case.h"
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
    const auto wanted = entitiesOf(b);
    for (const batch::RuleDialect dialect :
         {batch::RuleDialect::Modify, batch::RuleDialect::Replace}) {
        for (const batch::RuleOrder order :
             {batch::RuleOrder::KeepInPlace, batch::RuleOrder::Exact}) {
            const batch::DiffRules rules = batch::planDiffRules(sideA, sideB, diff, dialect, order);
            if (rules.order.size() != sideB.size() ||
                (order == batch::RuleOrder::Exact && !rules.givesBOrder())) {
                std::abort();
            }
            const std::string text = batch::ruleFileText(rules, sideA, sideB, "a", "b");
            const std::string fault = batch::checkDiffRules(text, rules, sideA, sideB);
            if (rules.problems > 0) {
                continue;
            }
            if (!fault.empty()) {
                std::abort();
            }
            // As apply reads the file, by its own form; a text cut inside an entity keeps it
            // last.
            const batch::RuleSet read = batch::parseRules(text);
            std::string output;
            batch::applyRules(read, a, &output);
            entities::EntityText result;
            if (!a.tail().empty()) {
                continue;
            }
            if (!fuzz::readText(output, result)) {
                std::abort();
            }
            std::vector<std::vector<entities::KeyValue>> promised;
            for (const std::size_t j : rules.order) {
                promised.push_back(wanted[j]);
            }
            // A worldspawn stays first in either order.
            const bool first =
                sideB.size() == 0 || rules.order[0] == 0 ||
                !entities::equalsIgnoringAsciiCase(sideB.valueOf(0, "classname"), "worldspawn");
            if (entitiesOf(result) != promised || !first) {
                std::abort();
            }
        }
    }
    return 0;
}
