// apply over any entity text read from memory: the first byte picks one of a few rule files. A
// text the reader takes must come out as entity text again, with the counts the report gives,
// and rules that change nothing in it must give that result back unchanged.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "batch/apply_rules.h"
#include "batch/rule_file.h"
#include "entities/entity_model.h"

namespace {

const char* const kRuleFiles[] = {
    // Touches nothing but an entity of that name: what comes out is what went in.
    "filter:\n{ \"classname\" \"no such classname\" }\n",
    "filter:\n{ \"classname\" \"light\" }\n{ \"origin\" \"/^0 /\" }\n",
    "modify:\n{\n  match: { \"classname\" \"/./\" }\n  replace: { \"speed\" \"200\" }\n"
    "  delete: { \"wait\" \"/./\" }\n  insert: { \"spawnflags\" \"1\" }\n}\n",
    "add:\n{\n\"classname\" \"info_player_start\"\n\"origin\" \"0 0 64\"\n}\n"
    "filter:\n{ \"classname\" \"/^weapon_/\" }\n",
};

const vantor::batch::RuleSet& ruleSet(std::size_t index) {
    static const auto sets = [] {
        std::vector<vantor::batch::RuleSet> parsed;
        for (const char* text : kRuleFiles) {
            std::vector<vantor::batch::RuleWarning> warnings;
            parsed.push_back(vantor::batch::parseRules(text, &warnings));
            if (!warnings.empty()) {
                std::abort();
            }
        }
        return parsed;
    }();
    return sets[index % sets.size()];
}

bool readText(std::string_view bytes, vantor::entities::EntityText& text) {
    vantor::fileio::MemorySource source(bytes);
    vantor::entities::EntityTextError error;
    return vantor::entities::readEntityText(source, bytes.size(), text, error);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vantor;
    if (size == 0) {
        return 0;
    }
    const std::string_view raw(reinterpret_cast<const char*>(data) + 1, size - 1);
    entities::EntityText input;
    if (!readText(raw, input)) {
        return 0;
    }
    std::string output;
    const batch::ApplyReport report = batch::applyRules(ruleSet(data[0]), input, &output);
    entities::EntityText result;
    if (!readText(output, result) ||
        static_cast<std::int64_t>(result.entities().size()) != report.entitiesAfter ||
        report.entitiesAfter != report.entitiesBefore - report.removed + report.added) {
        std::abort();
    }
    std::string again;
    if (!batch::applyRules(ruleSet(0), result, &again).changesAnything() && again != output) {
        std::abort();
    }
    return 0;
}
