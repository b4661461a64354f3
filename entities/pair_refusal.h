#pragma once

#include <string>
#include <string_view>

namespace vantor::entities {

// Why a key or value cannot stand in a "key" "value" line.
enum class PairRefusal {
    None,
    EmptyKey,
    DoubleQuote,
    LineFeed,
    CarriageReturn,
    ZeroByte,
    TooLong,  // the line would be longer than a reader takes in one piece
};

// Whether the pair can be written as a line that reads back as exactly this pair. The final word
// is the grammar's own reading of the line, so that the editor refuses what the check would.
PairRefusal refusalOfPair(std::string_view key, std::string_view value);

// The reason as a sentence for the status line.
std::string refusalText(PairRefusal refusal);

}  // namespace vantor::entities
