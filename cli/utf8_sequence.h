#pragma once

#include <string_view>

namespace vantor::cli {

// What utf8SequenceAt gives for bytes that end inside what may still become a sequence.
inline constexpr int kUtf8CutShort = -1;

// The length of the valid UTF-8 sequence at the front of bytes (1 for ASCII); 0 when there is
// none: overlong forms, surrogates and code points past U+10FFFF are not UTF-8.
int utf8SequenceAt(std::string_view bytes);

}  // namespace vantor::cli
