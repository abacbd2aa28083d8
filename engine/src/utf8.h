#pragma once
// UTF-8 text handled by characters, not bytes. Invalid bytes count as one character each, so
// no input can make these functions fail or loop.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace korva::engine::utf8 {

// Byte length of the character starting at text[pos] (1 for an invalid or truncated sequence).
std::size_t charLength(std::string_view text, std::size_t pos);
// Number of characters.
std::size_t length(std::string_view text);
// Byte offsets of every character start, plus text.size() at the end.
std::vector<std::size_t> charOffsets(std::string_view text);
// Splits into characters (each a byte string of 1 to 4 bytes).
std::vector<std::string_view> chars(std::string_view text);

// Upper/lower case of ASCII and of the Latin letters with accents (Latin-1 and Latin
// Extended-A); other characters are copied unchanged.
std::string toUpper(std::string_view text);
std::string toLower(std::string_view text);

// Upper case of the letters a to z only.
std::string toUpperAscii(std::string_view text);

}  // namespace korva::engine::utf8
