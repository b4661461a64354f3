/*
 * Builds synthetic entity text of a chosen size for benchmarks. makeEntityText writes one fixed
 * worldspawn and then calls writeEntity for each further entity, which draws a kind and a line
 * count by weight, writes the keys that kind must have and fills the remaining lines with extra
 * keys. All draws come from one generator seeded from the shape, so adding, dropping or moving a
 * draw changes the text that follows it. Everything is appended through one EntityWriter to a
 * single string, and a running submodel number is shared by all brush entities.
 */
#include "bench/entity_text_generator.h"

#include <array>
#include <charconv>

#include "bench/fast_random.h"

namespace vantor::bench {
namespace {

// Point entities stand at an origin, brush entities own a submodel, props name a model file.
enum class Placement { Point, Brush, Prop };

// The weight is a share of kKindWeightTotal, not a percentage.
struct EntityKind {
    std::string_view classname;
    Placement placement;
    int weight;
};

// The weights add up to 1004, so light, with 180, makes up about 18 percent of the entities drawn.
// The order of the rows matters too: pickKind walks them from the top, so moving one changes which
// kind a given draw yields.
constexpr std::array kKinds{
    EntityKind{"light", Placement::Point, 180},
    EntityKind{"light_spot", Placement::Point, 40},
    EntityKind{"light_environment", Placement::Point, 1},
    EntityKind{"info_player_start", Placement::Point, 2},
    EntityKind{"info_player_deathmatch", Placement::Point, 12},
    EntityKind{"info_null", Placement::Point, 20},
    EntityKind{"info_target", Placement::Point, 25},
    EntityKind{"info_node", Placement::Point, 90},
    EntityKind{"info_teleport_destination", Placement::Point, 6},
    EntityKind{"func_door", Placement::Brush, 30},
    EntityKind{"func_door_rotating", Placement::Brush, 10},
    EntityKind{"func_button", Placement::Brush, 15},
    EntityKind{"func_wall", Placement::Brush, 35},
    EntityKind{"func_breakable", Placement::Brush, 20},
    EntityKind{"func_illusionary", Placement::Brush, 15},
    EntityKind{"func_rotating", Placement::Brush, 5},
    EntityKind{"func_train", Placement::Brush, 4},
    EntityKind{"func_plat", Placement::Brush, 6},
    EntityKind{"func_water", Placement::Brush, 8},
    EntityKind{"func_detail", Placement::Brush, 60},
    EntityKind{"trigger_once", Placement::Brush, 15},
    EntityKind{"trigger_multiple", Placement::Brush, 20},
    EntityKind{"trigger_hurt", Placement::Brush, 8},
    EntityKind{"trigger_teleport", Placement::Brush, 6},
    EntityKind{"trigger_push", Placement::Brush, 5},
    EntityKind{"trigger_changelevel", Placement::Brush, 1},
    EntityKind{"weapon_shotgun", Placement::Point, 8},
    EntityKind{"weapon_rocketlauncher", Placement::Point, 5},
    EntityKind{"weapon_railgun", Placement::Point, 4},
    EntityKind{"weapon_grenadelauncher", Placement::Point, 4},
    EntityKind{"item_health", Placement::Point, 25},
    EntityKind{"item_armor", Placement::Point, 12},
    EntityKind{"ammo_shells", Placement::Point, 15},
    EntityKind{"ammo_rockets", Placement::Point, 10},
    EntityKind{"prop_static", Placement::Prop, 150},
    EntityKind{"prop_dynamic", Placement::Prop, 30},
    EntityKind{"env_sprite", Placement::Point, 20},
    EntityKind{"env_sound", Placement::Point, 15},
    EntityKind{"ambient_generic", Placement::Point, 20},
    EntityKind{"path_corner", Placement::Point, 25},
    EntityKind{"target_speaker", Placement::Point, 10},
    EntityKind{"monster_soldier", Placement::Point, 12},
};

// Weights of 3, 4, ... 8 key/value lines: most entities are small, a few carry many keys.
constexpr std::array kLineCountWeights{35, 25, 15, 10, 8, 7};
// A prop needs three lines for its classname, model and origin. With a smaller minimum, props
// could come out longer than the count drawn for them.
constexpr int kFewestLines = 3;

// Summed from the table at compile time, so the range of the draw follows when a row is added or a
// weight changed.
constexpr int kKindWeightTotal = [] {
    int total = 0;
    for (const auto& kind : kKinds) {
        total += kind.weight;
    }
    return total;
}();

constexpr int kLineCountWeightTotal = [] {
    int total = 0;
    for (const int weight : kLineCountWeights) {
        total += weight;
    }
    return total;
}();

// Walks the table, taking each weight off the draw until the rest falls inside a row. A draw of
// 200 is past light (180), leaving 20, which is below 40 and so picks light_spot. A draw below the
// total ends inside the loop; the return after it only covers a larger one.
const EntityKind& pickKind(FastRandom& random) {
    int pick = static_cast<int>(random.below(kKindWeightTotal));
    for (const auto& kind : kKinds) {
        if (pick < kind.weight) {
            return kind;
        }
        pick -= kind.weight;
    }
    return kKinds.front();
}

// The same walk as in pickKind, over line counts. A draw of 70 becomes 35 and then 10, which is
// below the third weight of 15, so the entity gets 5 lines.
int pickLineCount(FastRandom& random) {
    int pick = static_cast<int>(random.below(kLineCountWeightTotal));
    for (std::size_t i = 0; i < kLineCountWeights.size(); ++i) {
        if (pick < kLineCountWeights[i]) {
            return kFewestLines + static_cast<int>(i);
        }
        pick -= kLineCountWeights[i];
    }
    return kFewestLines;
}

// Appends lines to a string it does not own. It keeps a reference to that string and a view of the
// line end, so both must outlive it.
class EntityWriter {
public:
    EntityWriter(std::string& out, std::string_view lineEnd) : m_out(out), m_lineEnd(lineEnd) {}

    void line(std::string_view text) {
        m_out += text;
        m_out += m_lineEnd;
    }

    // The value is given as pieces so that numbers need no temporary strings.
    template <typename... Pieces>
    void pair(std::string_view key, const Pieces&... value) {
        // Key and value go in without escaping, so neither may contain a double quote.
        m_out += '"';
        m_out += key;
        m_out += "\" \"";
        (append(value), ...);
        m_out += '"';
        m_out += m_lineEnd;
    }

private:
    void append(std::string_view text) { m_out += text; }
    void append(const char* text) { m_out += text; }
    void append(int number) {
        // The longest 32-bit int, -2147483648, takes 11 characters, so the buffer holds any value.
        // to_chars adds no terminator, which is why the append stops at the returned pointer.
        std::array<char, 16> digits{};
        const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), number).ptr;
        m_out.append(digits.data(), end);
    }

    std::string& m_out;
    std::string_view m_lineEnd;
};

// Must equal the number of cases in writeExtraKey, with default counted as number 13. A larger
// count would send several numbers to default and could repeat delay within one entity.
constexpr int kExtraKeyCount = 14;

void writeExtraKey(EntityWriter& entity, int which, FastRandom& random) {
    switch (which) {
        case 0:
            entity.pair("angles", "0 ", random.between(0, 359), " 0");
            break;
        case 1:
            entity.pair("targetname", "t", random.between(1, 3000));
            break;
        case 2:
            entity.pair("target", "t", random.between(1, 3000));
            break;
        case 3:
            entity.pair("spawnflags", random.between(0, 15));
            break;
        case 4:
            entity.pair("_light", random.between(128, 255), " ", random.between(128, 255), " ",
                        random.between(128, 255), " ", random.between(50, 400));
            break;
        case 5:
            entity.pair("style", random.between(0, 11));
            break;
        case 6:
            entity.pair("speed", random.between(50, 400));
            break;
        case 7:
            entity.pair("wait", random.between(1, 5));
            break;
        case 8:
            entity.pair("angle", random.between(0, 359));
            break;
        case 9:
            entity.pair("health", random.between(10, 100));
            break;
        case 10:
            // The digit follows a literal "0.", giving 0.1 to 0.9 without formatting a
            // floating-point number.
            entity.pair("_minlight", "0.", random.between(1, 9));
            break;
        case 11:
            entity.pair("message", "You need key ", random.between(1, 3), " to open this door");
            break;
        case 12:
            entity.pair("sounds", random.between(1, 5));
            break;
        default:
            entity.pair("delay", random.between(0, 3));
            break;
    }
}

// Makes no random draws, so the seed affects only the entities after it.
void writeWorldspawn(EntityWriter& entity) {
    entity.line("{");
    entity.pair("classname", "worldspawn");
    entity.pair("message", "Benchmark map of one hundred thousand entities");
    entity.pair("sky", "sky_dusk01");
    entity.pair("mapversion", 220);
    entity.pair("_ambient", "16 16 24");
    entity.line("}");
}

// The submodel counter belongs to the caller and runs on across entities, so no two brush entities
// share a model.
void writeEntity(EntityWriter& entity, FastRandom& random, int& submodel) {
    const EntityKind& kind = pickKind(random);
    // Counts the lines still to write, with classname and the placement's own keys included. A
    // prop that draws 3 has none left for extra keys, while a brush entity that draws 8 has 6.
    int lines = pickLineCount(random);
    entity.line("{");
    entity.pair("classname", kind.classname);
    --lines;
    if (kind.placement == Placement::Brush) {
        // Incremented before use, so the first brush entity gets *1.
        entity.pair("model", "*", ++submodel);
        --lines;
    } else {
        // Props take this branch as well because they need an origin besides their model; brush
        // entities get none.
        if (kind.placement == Placement::Prop) {
            entity.pair("model", "models/props/crate", random.between(1, 40), ".mdl");
            --lines;
        }
        entity.pair("origin", random.between(-4096, 4096), " ", random.between(-4096, 4096), " ",
                    random.between(-512, 1024));
        --lines;
    }
    // Consecutive keys from a random start are distinct, as keys within one entity are.
    const int first = random.between(0, kExtraKeyCount - 1);
    // At most 6 extra lines remain, fewer than the 14 keys, so wrapping around cannot reach the
    // first key again. Starting at 12 with 4 lines gives keys 12, 13, 0 and 1.
    for (int i = 0; i < lines; ++i) {
        writeExtraKey(entity, (first + i) % kExtraKeyCount, random);
    }
    entity.line("}");
}

}  // namespace

std::string makeEntityText(const EntityTextShape& shape) {
    std::string text;
    // About 120 bytes per entity are set aside to spare regrowth; longer text still fits, as the
    // string grows. The cast comes before the multiplication so that large counts do not overflow
    // int. The count must not be negative, since the cast would turn it into a huge size.
    text.reserve(static_cast<std::size_t>(shape.entityCount) * 120);
    EntityWriter entity(text, shape.lineEnd);
    FastRandom random(shape.seed);
    if (shape.entityCount > 0) {
        writeWorldspawn(entity);
    }
    int submodel = 0;
    // Starts at 1 because worldspawn counts as an entity: a count of 1 gives worldspawn alone, and
    // 0 gives empty text.
    for (int i = 1; i < shape.entityCount; ++i) {
        writeEntity(entity, random, submodel);
    }
    return text;
}

}  // namespace vantor::bench
