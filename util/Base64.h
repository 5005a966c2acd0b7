#pragma once
// Standard Base64 (RFC 4648 alphabet "A-Z a-z 0-9 + /", "=" padding), used for
// certificates, digests, passwords kept in INI files and binary parts of the
// fiscal web services.

#include <string>
#include <string_view>

#include "ZURoText.h"

// The Base64 text of the bytes, padded with "=", without line breaks.
std::string EncodeBase64Bytes(std::string_view bytes);
// The bytes that the Base64 text encodes. Blanks and line breaks are skipped;
// the padding may be omitted. Raises EConvertError for any other character
// outside the alphabet, for data after the padding and for a dangling
// single character.
Bytes DecodeBase64Bytes(std::string_view text);
