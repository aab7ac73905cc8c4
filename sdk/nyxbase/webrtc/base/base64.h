#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

namespace rtc {

// How Base64 text is decoded: one value from each of three fields, OR-ed.
typedef int Base64DecodeFlags;

// Base64 with the standard alphabet (RFC 4648) and "=" padding.
class Base64 {
 public:
  enum DecodeOption {
    // Parse mode: which characters besides the alphabet and "=" are taken.
    DO_PARSE_STRICT = 1,  // None: any other character ends decoding.
    DO_PARSE_WHITE = 2,   // White space is skipped.
    DO_PARSE_ANY = 3,     // Every other character is skipped.
    DO_PARSE_MASK = 3,
    // Padding of the last quantum.
    DO_PAD_YES = 4,  // Required.
    DO_PAD_ANY = 8,  // Optional.
    DO_PAD_NO = 12,  // Forbidden: "=" counts as a foreign character.
    DO_PAD_MASK = 12,
    // Where decoding may end.
    DO_TERM_BUFFER = 16,  // Exactly at the end of the input.
    DO_TERM_CHAR = 32,    // At any character.
    DO_TERM_ANY = 48,     // At any bit, leftover bits need not be zero.
    DO_TERM_MASK = 48,
    // What this system decodes with everywhere.
    DO_STRICT = DO_PARSE_STRICT | DO_PAD_YES | DO_TERM_BUFFER,
  };

  // Every character one of the 64 alphabet characters ("=" is not one);
  // true for the empty text.
  static bool IsBase64Encoded(const std::string& str);

  // The character after |ch| in the alphabet, "/" wrapping to "A"; false
  // when |ch| is not an alphabet character.
  static bool GetNextBase64Char(char ch, char* next_ch);

  // (len + 2) / 3 * 4 characters, padded, no line breaks.
  static void Encode(const void* data, size_t len, std::string* result);
  static std::string Encode(const std::string& data);

  // Decode |len| characters of |data|. |result| is cleared first; on failure
  // it keeps the bytes decoded before the fault. |data_used| (may be null)
  // gets the count of characters consumed.
  static bool Decode(const char* data,
                     size_t len,
                     Base64DecodeFlags flags,
                     std::string* result,
                     size_t* data_used);
  static bool Decode(const char* data,
                     size_t len,
                     Base64DecodeFlags flags,
                     std::vector<char>* result,
                     size_t* data_used);
  static bool Decode(const char* data,
                     size_t len,
                     Base64DecodeFlags flags,
                     std::vector<uint8_t>* result,
                     size_t* data_used);
  static bool Decode(const std::string& data,
                     Base64DecodeFlags flags,
                     std::string* result,
                     size_t* data_used);
  static bool Decode(const std::string& data,
                     Base64DecodeFlags flags,
                     std::vector<char>* result,
                     size_t* data_used);
  static bool Decode(const std::string& data,
                     Base64DecodeFlags flags,
                     std::vector<uint8_t>* result,
                     size_t* data_used);
  // The same as the pointer forms of Decode.
  static bool DecodeFromArray(const char* data,
                              size_t len,
                              Base64DecodeFlags flags,
                              std::string* result,
                              size_t* data_used);
  static bool DecodeFromArray(const char* data,
                              size_t len,
                              Base64DecodeFlags flags,
                              std::vector<char>* result,
                              size_t* data_used);
  static bool DecodeFromArray(const char* data,
                              size_t len,
                              Base64DecodeFlags flags,
                              std::vector<uint8_t>* result,
                              size_t* data_used);

  // The decoded bytes, or the empty text when |data| does not decode under
  // |flags|: a text form cannot report failure, and a prefix of the bytes
  // would pass for the whole. Callers that must tell "" from bad input use
  // the forms above.
  static std::string Decode(const std::string& data, Base64DecodeFlags flags);
};

}  // namespace rtc
