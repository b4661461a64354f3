#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vantor::entities {

// One value of a key that lists its values: the value as an entity writes it and its label.
struct KeyChoice {
    std::string value;
    std::string label;
};

// A key a class knows. For the spawnflags key the choices are the bits: each value is a bit's
// number (1, 2, 4, ...) and each label its name.
struct KeyDefinition {
    std::string name;
    std::string
        type;  // lower-cased, as the file gives it ("integer", "choices", "flags"); may be ""
    std::string defaultValue;
    std::vector<KeyChoice> choices;
    // Two entities may not share the value (the file marks the key "unique").
    bool unique = false;

    bool isFlags() const { return type == "flags"; }
    bool isChoices() const { return type == "choices"; }
};

enum class ClassKind { Base, Point, Solid };

// A class as a definitions file states it, before its bases are taken in.
struct ClassDefinition {
    std::string name;
    ClassKind kind = ClassKind::Point;
    std::vector<std::string> bases;  // in the order given; their keys come before the class's own
    std::vector<KeyDefinition> keys;
    // Spawnflag bits that every class of the file knows without listing them.
    std::uint32_t implicitFlags = 0;
    std::string file;  // the definitions file it stands in, as named to the reader
    int line = 0;      // where the definition begins in that file
};

// A class with what its bases give it, ready for the check.
struct ResolvedClass {
    std::string name;
    ClassKind kind = ClassKind::Point;
    // Bases' keys first; a class's own key replaces a base's. They point into the definitions'
    // classes, which the definitions keep.
    std::vector<const KeyDefinition*> keys;
    std::uint32_t knownFlags = 0;
    bool flagsDefined = false;  // some spawnflags bit is named (or implied) for the class

    // The key's definition, or null.
    const KeyDefinition* key(std::string_view keyName) const;
    // The names of the keys, for suggestions.
    const std::vector<std::string>& keyNames() const { return m_keyNames; }

private:
    friend class EntityDefinitions;
    // Open addressing: each slot holds a key's index + 1, or 0; the size is a power of two.
    std::vector<std::uint32_t> m_slots;
    std::vector<std::string> m_keyNames;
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

// The entity definitions of a game: classes by name, read from one or more files.
class EntityDefinitions {
public:
    EntityDefinitions();
    ~EntityDefinitions();
    EntityDefinitions(EntityDefinitions&&) noexcept;
    EntityDefinitions& operator=(EntityDefinitions&&) noexcept;

    // A later definition of the same name replaces the earlier one, as in the editors that read
    // these files.
    void add(ClassDefinition definition);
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

    std::size_t classCount() const { return m_defined.size(); }
    std::size_t entityClassCount() const;

private:
    std::vector<ClassDefinition> m_defined;
    std::unordered_map<std::string, std::size_t> m_byName;
    std::vector<std::unique_ptr<ResolvedClass>> m_resolved;  // one per defined class, in order
    std::unordered_map<std::string_view, const ResolvedClass*> m_entityClasses;
    std::vector<std::string> m_entityNames;  // for suggestions
    MapLimits m_limits;
};

// The candidate nearest to name, ignoring case, when it differs by at most a third of the name's
// length (one edit at least): a slip such as "targetnmae" for "targetname". Swapping two
// neighbours counts as one edit. Among equally near candidates the first wins.
std::optional<std::string> nearestName(std::string_view name,
                                       const std::vector<std::string>& candidates);

}  // namespace vantor::entities
