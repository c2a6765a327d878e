// SPDX-License-Identifier: GPL-3.0-or-later
// Text from outside (file names, a map's name) made safe to stand in a JSON string or in SVG: a
// file name is any bytes but 0 and '/', and neither format takes any bytes.
#pragma once

#include <string>
#include <string_view>

namespace cli {

// The bytes as valid UTF-8: each byte that does not belong to a well-formed character (a stray
// continuation byte, a sequence cut short, an overlong form, a surrogate, a code point past
// U+10FFFF) becomes U+FFFD, the replacement character.
std::string valid_utf8(std::string_view bytes);

// The text for XML character data or an attribute value: valid UTF-8 as above, the characters
// XML does not allow (control characters other than tab, line feed and carriage return; U+FFFE
// and U+FFFF) replaced by U+FFFD, and & < > " ' written as references.
std::string xml_escaped(std::string_view text);

}  // namespace cli
