/*
 * Words the problems of a map check as English sentences. Each method hands report a problem kind,
 * a line, an entity index or -1, and a callback that writes the sentence into a TextBuilder.
 * Findings come with positions relative to their own stretch of the text, and finding shifts them
 * to whole-map numbers before it picks a sentence by kind. The methods after it word problems of
 * links and of the whole map, and pass on the numbers they are given unshifted. Class suggestions
 * are remembered between calls, so the object carries state from one finding to the next.
 */
#include "entities/check_text.h"

#include <algorithm>

#include "entities/entity_lines.h"
#include "entities/value_syntax.h"

namespace vantor::entities {

const std::optional<std::string>& CheckText::classSuggestion(std::string_view classname) {
    // A map's unknown classes are mostly few names many times: each is searched for once.
    const std::size_t number = m_suggestedFor.intern(classname);
    // A new name's number is the current size of m_suggestions, so the two tables must grow
    // together, one entry a name. A search that finds nothing near is stored as well, which spares
    // repeating it.
    if (number == m_suggestions.size()) {
        m_suggestions.push_back(m_definitions->nearestClass(classname));
    }
    return m_suggestions[number];
}

void CheckText::finding(const MapCheck::State& state, std::int64_t lineOffset,
                        std::int64_t entityOffset, const Finding& finding,
                        const ResolvedFinding* resolved) {
    const std::int64_t line = finding.line + lineOffset;
    const std::int64_t entity = finding.entity >= 0 ? finding.entity + entityOffset : -1;
    // The finding's texts are looked up in state, so state has to be the one the finding was
    // recorded with.
    const std::string_view classname = state.keptText(finding.classname);
    const std::string_view key = state.keptText(finding.key);
    const std::string_view value = state.keptText(finding.value);
    // Opens the sentence for problems with a value: entity, key and quoted value. It returns the
    // builder so that each case can add its own ending.
    const auto subject = [&](TextBuilder& out) -> TextBuilder& {
        out.who(entity, classname) << ": " << key << " ";
        return out.quoted(value);
    };
    // These problems depend on another entity. The kind comes from resolved, not from the finding,
    // and every branch returns, so the switch further down runs only without resolved. firstEntity
    // and firstLine get no offset here: they must already count from the start of the map.
    if (resolved != nullptr) {
        switch (resolved->kind) {
            case ProblemKind::DuplicateWorldspawn:
                report(resolved->kind, line, entity, [&](TextBuilder& out) {
                    out.who(entity, classname)
                        << " is a second worldspawn; the first is entity "
                        << resolved->firstEntity + 1 << " (line " << resolved->firstLine << ")";
                });
                return;
            case ProblemKind::WorldspawnNotFirst:
                report(resolved->kind, line, entity, [&](TextBuilder& out) {
                    out.who(entity, classname) << " should be the first entity";
                });
                return;
            // Every other resolved kind reads as a value shared with an earlier entity; only a
            // duplicate targetname adds the demand for uniqueness.
            default:
                report(resolved->kind, line, entity, [&](TextBuilder& out) {
                    out.who(entity, classname) << ": " << key << " ";
                    out.quoted(value) << " is also given to ";
                    out.who(resolved->firstEntity, resolved->firstClassname)
                        << " (line " << resolved->firstLine << ")";
                    if (resolved->kind == ProblemKind::DuplicateTargetname) {
                        out << ", and must be unique";
                    }
                });
                return;
        }
    }
    switch (finding.kind) {
        case ProblemKind::Syntax:
            // The value of a syntax finding is the message itself. This kind and the next two name
            // a line but no entity, hence the -1.
            report(finding.kind, line, -1, [&](TextBuilder& out) {
                // One problem a line: the message's own line break becomes a space.
                std::string text(value);
                std::replace(text.begin(), text.end(), '\n', ' ');
                out << text;
            });
            return;
        case ProblemKind::ZeroByte:
            report(finding.kind, line, -1, [&](TextBuilder& out) { out << kZeroByteInLine; });
            return;
        case ProblemKind::TextAfterEnd:
            report(finding.kind, line, -1,
                   [&](TextBuilder& out) { out << "text after the last entity"; });
            return;
        case ProblemKind::UnclosedEntity:
            report(finding.kind, line, entity,
                   [&](TextBuilder& out) { out.who(entity, {}) << " is never closed"; });
            return;
        case ProblemKind::MissingClassname:
            report(finding.kind, line, entity,
                   [&](TextBuilder& out) { out.who(entity, {}) << " has no classname"; });
            return;
        case ProblemKind::UnknownClass:
            report(finding.kind, line, entity, [&](TextBuilder& out) {
                out.who(entity, {}) << ": the definitions know no class ";
                out.quoted(classname).didYouMean(classSuggestion(classname));
            });
            return;
        case ProblemKind::DuplicateKey:
            report(finding.kind, line, entity, [&](TextBuilder& out) {
                out.who(entity, classname) << " gives key ";
                // Unlike resolved->firstLine, this first line is relative like finding.line and
                // needs the same offset.
                out.quoted(key) << " a second time (first on line "
                                << finding.firstLine + lineOffset << ")";
            });
            return;
        case ProblemKind::UnknownKey:
            report(finding.kind, line, entity, [&](TextBuilder& out) {
                out.who(entity, classname) << ": class ";
                out.quoted(classname) << " has no key ";
                // The suggestion comes from the keys of this one class and is searched for anew
                // each time. The finding must carry its klass.
                out.quoted(key).didYouMean(nearestName(key, finding.klass->keyNames()));
            });
            return;
        case ProblemKind::BadVector:
            report(finding.kind, line, entity,
                   [&](TextBuilder& out) { subject(out) << " should be three numbers"; });
            return;
        case ProblemKind::OutsideMap:
            report(finding.kind, line, entity, [&](TextBuilder& out) {
                // Both coordinates are dereferenced, so a finding of this kind requires
                // definitions that set the two of them.
                const MapLimits& limits = m_definitions->limits();
                subject(out) << " lies outside the map, whose coordinates run from "
                             << numberText(*limits.minCoordinate) << " to "
                             << numberText(*limits.maxCoordinate);
            });
            return;
        case ProblemKind::BadNumber:
            report(finding.kind, line, entity, [&](TextBuilder& out) {
                subject(out) << " should be "
                             << (finding.wholeNumber ? "a whole number" : "a number");
            });
            return;
        case ProblemKind::UnknownSpawnflag:
            report(finding.kind, line, entity, [&](TextBuilder& out) {
                const std::uint32_t unknown = finding.unknownBits;
                // Clearing the lowest set bit leaves zero when there was just one: 8 & 7 is 0 and
                // gives "bit 8", while 12 & 11 is 8 and gives "bits 4, 8".
                subject(out) << " sets " << ((unknown & (unknown - 1)) == 0 ? "bit " : "bits ");
                bool first = true;
                // The shift out of bit 31 makes the unsigned value 0, which ends the loop. Bits
                // are printed as their values, widened so that the highest reads 2147483648.
                for (std::uint32_t bit = 1; bit != 0; bit <<= 1) {
                    if ((unknown & bit) != 0) {
                        out << (first ? "" : ", ") << static_cast<std::int64_t>(bit);
                        first = false;
                    }
                }
                out << ", which class ";
                out.quoted(finding.klass->name) << " does not define";
            });
            return;
        case ProblemKind::BadChoice:
            report(finding.kind, line, entity, [&](TextBuilder& out) {
                subject(out) << " is not one of its values (";
                bool first = true;
                for (const KeyChoice& choice : finding.definition->choices) {
                    out << (first ? "" : ", ") << choice.value;
                    first = false;
                }
                out << ")";
            });
            return;
        case ProblemKind::TooManyPairs:
            report(finding.kind, line, entity, [&](TextBuilder& out) {
                out.who(entity, classname) << " has " << finding.count << " pairs; the "
                                           << m_limits.name << " limits allow " << m_limits.pairs;
            });
            return;
        case ProblemKind::LongKey:
        case ProblemKind::LongValue:
            report(finding.kind, line, entity, [&](TextBuilder& out) {
                const bool isKey = finding.kind == ProblemKind::LongKey;
                // For a long value the sentence names its key and leaves the value out.
                out.who(entity, classname) << ": the " << (isKey ? "key " : "value of key ");
                // A long key is shown by its start.
                const bool cut = isKey && key.size() > 32;
                // A key of 40 bytes shows its first 32 and "...", one of exactly 32 is shown
                // whole; finding.count supplies the length either way.
                out.quoted(cut ? std::string(key.substr(0, 32)) + "..." : std::string(key))
                    << " is " << finding.count << " bytes long; the " << m_limits.name
                    << " limits allow " << (isKey ? m_limits.keyLength : m_limits.valueLength);
            });
            return;
        // A kind without a case above is dropped silently, as is a DuplicateTargetname that
        // arrives without resolved. A new kind needs its own case to be seen.
        default:
            return;
    }
}

void CheckText::unknownTarget(std::int64_t line, std::int64_t entity, std::string_view classname,
                              std::string_view key, std::string_view name) {
    report(ProblemKind::UnknownTarget, line, entity, [&](TextBuilder& out) {
        out.who(entity, classname) << ": " << key << " ";
        out.quoted(name) << " names no entity's targetname";
    });
}

void CheckText::untargetedName(std::int64_t line, std::int64_t entity, std::string_view classname,
                               std::string_view key, std::string_view name) {
    report(ProblemKind::UntargetedName, line, entity, [&](TextBuilder& out) {
        out.who(entity, classname) << ": no link key names " << key << " ";
        out.quoted(name);
    });
}

void CheckText::missingWorldspawn() {
    report(ProblemKind::MissingWorldspawn, 1, -1,
           [&](TextBuilder& out) { out << "the map has no worldspawn entity"; });
}

void CheckText::tooManyEntities(std::int64_t line, std::int64_t count) {
    report(ProblemKind::TooManyEntities, line, -1, [&](TextBuilder& out) {
        out << "the map has " << count << " entities; ";
        // The default profile is recognised by its name and worded as advice, "should keep below
        // 1000"; any other states what it allows, as in "the moraine limits allow 1022".
        if (m_limits.name == limitProfiles().front().name) {
            out << "a multiplayer map should keep below " << m_limits.entities;
        } else {
            out << "the " << m_limits.name << " limits allow " << m_limits.entities;
        }
    });
}

void CheckText::textTooLarge(std::int64_t bytes) {
    report(ProblemKind::TextTooLarge, 1, -1, [&](TextBuilder& out) {
        out << "the entity text takes " << bytes << " bytes; the " << m_limits.name
            << " limits allow " << m_limits.textBytes;
    });
}

}  // namespace vantor::entities
