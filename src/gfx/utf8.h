// Strict UTF-8 decoding and the matching encoder, shared by text rendering, keyboard input and the
// text entry. Code points are signed: a byte that cannot be decoded travels as a negative mark.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vestrik {

// The mark of an undecodable byte b is kUndecodableByte | b; negative, so it never equals a code point.
constexpr std::int32_t kUndecodableByte = INT32_MIN;

constexpr std::int32_t undecodable_mark(unsigned char byte) { return kUndecodableByte | byte; }

// Decodes all bytes into out (replacing its contents), one entry per code point or undecodable byte.
// Returns true when at least one byte was undecodable. out never needs more than bytes.size() entries.
bool utf8_to_codepoints(std::string_view bytes, std::vector<std::int32_t>& out);

// Decodes text up to its first NUL and drops the marks of undecodable bytes.
std::vector<std::int32_t> text_to_codepoints(std::string_view text);

// Encodes every entry (up to 6 bytes each); a mark becomes again the byte it stands for.
std::string codepoints_to_utf8(std::span<const std::int32_t> codepoints);

}  // namespace vestrik
