/*
 * Walks UTF-8 text one character at a time through decode, which reads a lead byte and its
 * continuation bytes into a code point. charLength, length, charOffsets and chars step by the
 * length decode reports, or by one byte when decode refuses the sequence, so every loop advances
 * on any input. Case mapping decodes each character, maps its code point with upperOf or lowerOf,
 * and encodes it again. Undecodable bytes are copied unchanged. toUpperAscii changes bytes in
 * place without decoding.
 */
#include "utf8.h"

#include <cstdint>

namespace korva::engine::utf8 {
namespace {

// A continuation byte has the bit pattern 10xxxxxx.
bool isContinuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// Decodes the character at pos; returns false for an invalid sequence.
bool decode(std::string_view text, std::size_t pos, char32_t& cp, std::size_t& len) {
    // pos must be below text.size(); every caller's loop checks this before calling.
    const auto lead = static_cast<unsigned char>(text[pos]);
    if (lead < 0x80) {
        cp = lead;
        len = 1;
        return true;
    }
    // need counts the lead byte too: 110xxxxx starts 2 bytes, 1110xxxx 3 and 11110xxx 4. The
    // lead's payload bits seed cp.
    std::size_t need = 0;
    if ((lead & 0xE0) == 0xC0) {
        need = 2;
        cp = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        need = 3;
        cp = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        need = 4;
        cp = lead & 0x07;
    } else {
        // A stray continuation byte (0x80..0xBF) or a lead from 0xF8 to 0xFF is refused here.
        return false;
    }
    // A sequence cut off by the end of the text is refused rather than read past the end.
    if (pos + need > text.size()) {
        return false;
    }
    for (std::size_t i = 1; i < need; ++i) {
        const auto c = static_cast<unsigned char>(text[pos + i]);
        if (!isContinuation(c)) {
            return false;
        }
        // Each continuation byte adds six bits. For C3 A9, 0x03 << 6 | 0x29 gives 0xE9.
        cp = (cp << 6) | (c & 0x3F);
    }
    len = need;
    return true;
}

// Picks the byte count from the size of cp; any value at or above 0x10000 takes four bytes.
void encode(char32_t cp, std::string& out) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Covers ASCII, Latin-1 and the paired ranges of Latin Extended-A; any other code point comes back
// unchanged.
char32_t upperOf(char32_t c) {
    if (c >= 'a' && c <= 'z') {
        return c - 0x20;
    }
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) {  // à..þ except ÷
        return c - 0x20;
    }
    if (c == 0xFF) {
        return 0x178;  // ÿ -> Ÿ
    }
    // In these ranges the upper case is the even member of each pair. 0x101 becomes 0x100 by
    // clearing the low bit, and an even value stays as it is.
    if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) {
        return c & ~char32_t{1};  // pairs: even upper, odd lower
    }
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) {
        // Here the pairing is reversed. 0x13A becomes 0x139, and odd values stay.
        return (c % 2 == 0) ? c - 1 : c;  // pairs: odd upper, even lower
    }
    return c;
}

char32_t lowerOf(char32_t c) {
    if (c >= 'A' && c <= 'Z') {
        return c + 0x20;
    }
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) {  // À..Þ except ×
        return c + 0x20;
    }
    if (c == 0x178) {
        return 0xFF;
    }
    if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) {
        // Setting the low bit gives the odd lower-case partner, so 0x100 becomes 0x101.
        return c | 1;
    }
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) {
        return (c % 2 == 1) ? c + 1 : c;
    }
    return c;
}

// map takes and returns a char32_t; upperOf and lowerOf are the two used.
template <typename Map>
std::string mapChars(std::string_view text, Map map) {
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        char32_t cp = 0;
        std::size_t len = 0;
        if (decode(text, pos, cp, len)) {
            encode(map(cp), out);
        } else {
            // An undecodable byte is copied as is and the scan moves on one byte, so the loop
            // always advances.
            len = 1;
            out += text[pos];
        }
        pos += len;
    }
    return out;
}

}  // namespace

std::size_t charLength(std::string_view text, std::size_t pos) {
    char32_t cp = 0;
    std::size_t len = 0;
    // An invalid or truncated sequence counts as one byte, so callers stepping by this value
    // always move forward.
    return decode(text, pos, cp, len) ? len : 1;
}

std::size_t length(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t pos = 0; pos < text.size(); pos += charLength(text, pos)) {
        ++count;
    }
    return count;
}

std::vector<std::size_t> charOffsets(std::string_view text) {
    std::vector<std::size_t> offsets;
    // There is at most one start per byte, plus the closing entry.
    offsets.reserve(text.size() + 1);
    for (std::size_t pos = 0; pos < text.size(); pos += charLength(text, pos)) {
        offsets.push_back(pos);
    }
    // The closing text.size() lets offsets[i+1] - offsets[i] give each character's byte length,
    // the last one included.
    offsets.push_back(text.size());
    return offsets;
}

std::vector<std::string_view> chars(std::string_view text) {
    std::vector<std::string_view> out;
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t len = charLength(text, pos);
        // Each piece is a view into text and is valid only while text's storage lives.
        out.push_back(text.substr(pos, len));
        pos += len;
    }
    return out;
}

std::string toUpper(std::string_view text) {
    return mapChars(text, upperOf);
}
std::string toLower(std::string_view text) {
    return mapChars(text, lowerOf);
}

std::string toUpperAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        // Bytes of multi-byte characters never fall in 'a'..'z', so only ASCII letters change.
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 0x20);
        }
    }
    return out;
}

}  // namespace korva::engine::utf8
