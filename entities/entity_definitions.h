#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vantor::entities {

// Every name and value below is a view into text the definitions keep (the files read, and the
// few strings a reader has to make), valid as long as the definitions live.

// One value of a key that lists its values: the value as an entity writes it and its label.
struct KeyChoice {
    std::string_view value;
    std::string_view label;
};

// What a key's value says of other entities: a name they may point to, or a pointer to one.
enum class KeyLink : std::uint8_t {
    None,
    Name,         // others point to the entity by this value (targetname)
    Target,       // the value is another entity's name (target, killtarget)
    NameOrClass,  // another entity's name or a classname: it points, but need name no entity
};

// A key a class knows. For the spawnflags key the choices are the bits: each value is a bit's
// number (1, 2, 4, ...) and each label its name.
struct KeyDefinition {
    std::string_view name;
    std::string_view
        type;  // lower-cased, as the file gives it ("integer", "choices", "flags"); may be ""
    std::string_view defaultValue;
    std::span<const KeyChoice> choices;  // kept by the definitions (EntityDefinitions::keep)
    // Two entities may not share the value (the file marks the key "unique").
    bool unique = false;
    KeyLink link = KeyLink::None;
    // What the file says the key is for (its label where it gives no more), for the editor.
    std::string_view description;

    bool isFlags() const { return type == "flags"; }
    bool isChoices() const { return type == "choices"; }
};

enum class ClassKind { Base, Point, Solid };

// A class as a definitions file states it, before its bases are taken in. A reader fills one
// and hands it to EntityDefinitions::add, which copies it into its own arrays, so that the same
// one can be filled again for the next class.
struct ClassDefinition {
    std::string_view name;
    ClassKind kind = ClassKind::Point;
    std::vector<std::string_view> bases;  // in the order given; their keys come before its own
    std::vector<KeyDefinition> keys;
    // Spawnflag bits that every class of the file knows without listing them.
    std::uint32_t implicitFlags = 0;
    std::string_view file;  // the definitions file it stands in, as named to the reader
    int line = 0;           // where the definition begins in that file
};

// A class with what its bases give it, ready for the check.
struct ResolvedClass {
    std::string_view name;
    ClassKind kind = ClassKind::Point;
    // Bases' keys first; a key a class gives again adds to its base's: their flags and choices
    // add up, and what the class states (type, default, link) wins. They point into the
    // definitions, which keep them.
    std::span<const KeyDefinition* const> keys;
    std::uint32_t knownFlags = 0;
    bool flagsDefined = false;  // some spawnflags bit is named (or implied) for the class

    // The key's definition, found ignoring ASCII case as engines do, or null.
    const KeyDefinition* key(std::string_view keyName) const;
    // The names of the keys, for suggestions.
    std::span<const std::string_view> keyNames() const { return m_keyNames; }

private:
    friend class EntityDefinitions;
    // Open addressing: each slot holds a key's index + 1, or 0; the size is a power of two.
    std::span<const std::uint32_t> m_slots;
    std::span<const std::string_view> m_keyNames;
};

// A name's letters counted, ignoring case, in a few buckets: how far apart two names must at
// least be, found without comparing them letter by letter.
struct NameShape {
    std::array<std::uint8_t, 48> counts{};
    std::size_t length = 0;
};
NameShape shapeOf(std::string_view name);

// Finds the name nearest to another among many, as nearestName does, without comparing it with
// each: names are kept in blocks of alike ones, and a block whose shapes are all too far is
// passed over whole.
class NameIndex {
public:
    // names must stay where they are while the index is used.
    void build(std::span<const std::string_view> names);
    std::optional<std::string> nearest(std::string_view name) const;

private:
    struct Block {
        NameShape low;   // the least of each count in the block
        NameShape high;  // the most
        std::size_t first = 0;
        std::size_t count = 0;
    };
    std::span<const std::string_view> m_names;
    std::vector<std::size_t> m_order;  // the names' indexes, alike ones together
    std::vector<NameShape> m_shapes;   // in that order
    std::vector<Block> m_blocks;
    std::vector<Block> m_groups;  // of blocks: first and count are blocks'
};

// What a definitions file states of a map as a whole.
struct MapLimits {
    std::optional<double> minCoordinate;  // every origin coordinate must lie within these
    std::optional<double> maxCoordinate;
};

// A problem found while a definitions file was read. Reading goes on after it where it can.
struct DefinitionsFault {
    std::string file;
    int line = 0;
    std::string message;
};

// A class of this name, in any form of definitions file, is no class of entities: its keys (and
// flags) are those every entity may carry, taken in by every class before its own bases. Its
// definitions in several files add up.
inline constexpr std::string_view kEveryEntityClass = "every_entity";

// The entity definitions of a game: classes by name, read from one or more files.
class EntityDefinitions {
public:
    EntityDefinitions();
    ~EntityDefinitions();
    EntityDefinitions(EntityDefinitions&&) noexcept;
    EntityDefinitions& operator=(EntityDefinitions&&) noexcept;

    // Keeps a text for the definitions' lifetime and returns the kept copy; a text that lies in
    // one kept already is not copied again.
    std::string_view keep(std::string_view text);
    std::string_view keep(std::string&& text);
    // Keeps a key's choices together, for KeyDefinition::choices.
    std::span<const KeyChoice> keep(std::span<const KeyChoice> choices);

    // A later definition of the same name replaces the earlier one, as in the editors that read
    // these files. Its names must be kept by the definitions (or live as long).
    void add(const ClassDefinition& definition);
    void setLimits(const MapLimits& limits) { m_limits = limits; }
    const MapLimits& limits() const { return m_limits; }

    // Takes every class's bases in. A base that is missing, or that leads back to the class, is
    // reported and skipped. Base classes are kept for lookup by name only. Classes are found only
    // after it, and until the next add().
    std::vector<DefinitionsFault> resolve();

    // A point or solid class by its exact name; null when there is none (or it is a base).
    const ResolvedClass* find(std::string_view classname) const;
    // The nearest class name when one is close enough to be a likely typing slip.
    std::optional<std::string> nearestClass(std::string_view classname) const;

    std::size_t classCount() const { return m_classes.size(); }
    std::size_t entityClassCount() const;

private:
    // A class as added: its bases and keys are runs of the flat arrays below.
    struct StoredClass {
        std::string_view name;
        ClassKind kind = ClassKind::Point;
        std::uint32_t implicitFlags = 0;
        std::string_view file;
        int line = 0;
        std::size_t firstBase = 0;
        std::size_t baseCount = 0;
        std::size_t firstKey = 0;
        std::size_t keyCount = 0;
    };
    KeyDefinition joinKeys(const KeyDefinition& base, const KeyDefinition& own);
    void gatherBases(std::size_t top, std::size_t index, int depth,
                     std::vector<DefinitionsFault>& faults);
    void forget();

    std::deque<std::string> m_texts;  // a deque: adding never moves what the views point into
    std::vector<std::unique_ptr<KeyChoice[]>> m_choiceBlocks;
    std::size_t m_choiceBlockUsed = 0;
    std::size_t m_choiceBlockSize = 0;

    std::vector<StoredClass> m_classes;
    std::vector<std::string_view> m_bases;
    std::vector<KeyDefinition> m_keys;
    std::deque<KeyDefinition> m_mergedKeys;  // a key given by a class and its base, joined
    std::unordered_map<std::string_view, std::size_t> m_byName;
    std::vector<std::size_t> m_everyEntity;  // the kEveryEntityClass classes, in the order added
    MapLimits m_limits;

    // Made by resolve().
    std::vector<ResolvedClass> m_resolved;  // one per class, in order
    std::vector<const KeyDefinition*> m_resolvedKeys;
    std::vector<std::string_view> m_resolvedNames;
    std::vector<std::uint32_t> m_slots;
    std::unordered_map<std::string_view, const ResolvedClass*> m_entityClasses;
    std::vector<std::string_view> m_entityNames;  // for suggestions
    NameIndex m_nameIndex;                        // of m_entityNames
    // The gathering of one class's bases: marks by round, and the classes in their order.
    std::vector<char> m_onPath;
    std::vector<std::size_t> m_taken;
    std::size_t m_round = 0;
    std::vector<std::size_t> m_order;
};

// A spawnflags bit's value as a flag choice gives it: "1", "2", "4", ... for bits 0 to 31.
std::string_view flagBitValue(std::uint32_t bit);

// The candidate nearest to name, ignoring case, when it differs by at most a third of the name's
// length (one edit at least): a slip such as "targetnmae" for "targetname". Swapping two
// neighbours counts as one edit. Among equally near candidates the first wins.
std::optional<std::string> nearestName(std::string_view name,
                                       std::span<const std::string_view> candidates);

}  // namespace vantor::entities
