#pragma once

#include <string>

#include "nyx_export.h"

namespace rtcbase {

// Base64 of RFC 4648: the standard alphabet and "=" padding.
class NYXBASE_API RtBase64 {
 public:
  static std::string encode(const std::string& data);

  // Decodes a whole, padded Base64 text without white space into |out|.
  // False, with |out| empty, when the text is not such a text: bytes decoded
  // from a broken text would pass for the real data.
  static bool decode(const std::string& text, std::string* out);
  // The same; the empty text for a text that does not decode.
  static std::string decode(const std::string& text);

  // Every character one of the 64 alphabet characters; "=" is not one, so a
  // padded text is not accepted. True for the empty text.
  static bool isBase64(const std::string& text);
};

}  // namespace rtcbase
