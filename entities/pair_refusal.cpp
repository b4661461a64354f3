/*
 * Decides whether a key and value survive being written as one quoted line, and words the reason
 * when they do not. Cheap checks for an empty key and forbidden characters come first, so that
 * each gets its own reason. The pair is then put into a tiny entity and read back with the real
 * reader, and anything but the identical pair is refused.
 */
#include "entities/pair_refusal.h"

#include "entities/entity_model.h"
#include "fileio/byte_source.h"

namespace vantor::entities {

namespace {

PairRefusal refusalOfCharacters(std::string_view text) {
    for (const char c : text) {
        switch (c) {
            case '"':
                return PairRefusal::DoubleQuote;
            case '\n':
                return PairRefusal::LineFeed;
            case '\r':
                return PairRefusal::CarriageReturn;
            case '\0':
                return PairRefusal::ZeroByte;
            default:
                break;
        }
    }
    return PairRefusal::None;
}

}  // namespace

PairRefusal refusalOfPair(std::string_view key, std::string_view value) {
    // Only the key must not be empty; an empty value goes on to the other checks.
    if (key.empty()) {
        return PairRefusal::EmptyKey;
    }
    // The key is searched before the value, and the first forbidden character found decides the
    // reason.
    for (const std::string_view text : {key, value}) {
        if (const PairRefusal refusal = refusalOfCharacters(text); refusal != PairRefusal::None) {
            return refusal;
        }
    }
    // For the key "angle" and the value "90" the middle line becomes "angle" "90", between a line
    // for each brace.
    std::string entity = "{\n\"";
    entity.append(key).append("\" \"").append(value).append("\"\n}\n");
    fileio::MemorySource source(entity);
    EntityText text;
    EntityTextError error;
    // The order matters: the counts are tested before the first entity and pair are looked at, so
    // a failed or empty reading never indexes into nothing.
    if (!readEntityText(source, entity.size(), text, error) || text.entities().size() != 1 ||
        text.entities()[0].pairCount != 1 || !(text.pair(0) == KeyValue{key, value})) {
        // With the characters above ruled out, only a line too long to read in one piece fails.
        return PairRefusal::TooLong;
    }
    return PairRefusal::None;
}

std::string refusalText(PairRefusal refusal) {
    switch (refusal) {
        case PairRefusal::None:
            return {};
        case PairRefusal::EmptyKey:
            return "A key cannot be empty.";
        case PairRefusal::DoubleQuote:
            return "A key or value cannot hold a double quote (\"): it would end the text early.";
        case PairRefusal::LineFeed:
            return "A key or value cannot hold a line feed: a pair stands on one line.";
        case PairRefusal::CarriageReturn:
            return "A key or value cannot hold a carriage return: a pair stands on one line.";
        case PairRefusal::ZeroByte:
            return "A key or value cannot hold a zero byte: a map's entities would end there.";
        case PairRefusal::TooLong:
            return "The pair is too long: a line holds at most 2047 characters.";
    }
    // Reached only by a value outside the enumerators, as each case returns.
    return {};
}

}  // namespace vantor::entities
