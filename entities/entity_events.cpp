/*
 * Words the two faults outside the key/value checks from constants and leaves the rest to
 * keyValueMessage.
 */
#include "entities/entity_events.h"

namespace vantor::entities {

std::string faultMessage(EntityFault fault, const LineScan& scan) {
    switch (fault) {
        case EntityFault::NotASingleOpeningBrace:
            return std::string(kNotASingleOpeningBrace);
        case EntityFault::ZeroByte:
            return std::string(kZeroByteInLine);
        case EntityFault::NoOpeningQuote:
        case EntityFault::NoClosingQuote:
        case EntityFault::NoSeparator:
        case EntityFault::QuoteCount:
            break;
    }
    // The cast holds only for values 1 to 4, numbered alike in both enums; 0 would become None and
    // give an empty message.
    return keyValueMessage(static_cast<KeyValueFault>(fault), scan);
}

}  // namespace vantor::entities
