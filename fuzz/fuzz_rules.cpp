// The rule-file reader on any text: every line it cannot read gets a warning that names a line of
// the text; the rules it reads are applied to a small entity text, whose result must read back
// as entity text with the counts the report gives.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "batch/apply_rules.h"
#include "batch/rule_file.h"
#include "entities/entity_model.h"

namespace {

const char kEntities[] =
    "{\r\n\"classname\" \"worldspawn\"\r\n\"message\" \"a map\"\r\n}\r\n"
    "{\r\n\"classname\" \"light\"\r\n\"origin\" \"64 128 0\"\r\n\"_light\" \"255\"\r\n}\r\n"
    "{\r\n\"classname\" \"func_door\"\r\n\"speed\" \"100\"\r\n\"wait\" \"4\"\r\n}\r\n"
    "{\r\n\"Classname\" \"Weapon_Sniper\"\r\n}\r\n";

vantor::entities::EntityText readText(const std::string& bytes) {
    vantor::fileio::MemorySource source(bytes);
    vantor::entities::EntityText text;
    vantor::entities::EntityTextError error;
    if (!vantor::entities::readEntityText(source, bytes.size(), text, error)) {
        std::abort();
    }
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vantor;
    static const entities::EntityText input = readText(kEntities);
    const std::string_view raw(reinterpret_cast<const char*>(data), size);
    std::vector<batch::RuleWarning> warnings;
    const batch::RuleSet rules = batch::parseRules(raw, &warnings);
    const auto lines = static_cast<int>(std::count(raw.begin(), raw.end(), '\n')) + 1;
    for (const batch::RuleWarning& warning : warnings) {
        if (warning.place.line < 1 || warning.place.line > lines || warning.message.empty()) {
            std::abort();
        }
    }
    std::string output;
    const batch::ApplyReport report = batch::applyRules(rules, input, &output);
    const entities::EntityText result = readText(output);
    if (report.entitiesBefore != static_cast<std::int64_t>(input.entities().size()) ||
        report.entitiesAfter != report.entitiesBefore - report.removed + report.added ||
        static_cast<std::int64_t>(result.entities().size()) != report.entitiesAfter) {
        std::abort();
    }
    return 0;
}
