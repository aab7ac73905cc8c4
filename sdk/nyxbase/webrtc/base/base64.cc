/*
 * Converts bytes to padded Base64 text and back, with the decoder's tolerance set by flags.
 * Decoding runs in two layers: one helper collects up to four 6-bit symbols and settles white
 * space, foreign characters and "=", and a template turns each such quantum into bytes and applies
 * the padding and termination rules. The public decoding overloads all end in that template, so
 * they differ only in input form and output container. A lookup table built at compile time
 * classifies characters for the decoder and for the alphabet queries. Nothing here keeps mutable
 * state between calls.
 */
#include "webrtc/base/base64.h"

#include <array>

namespace rtc {

namespace {

constexpr char kAlphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kPad = '=';

// Classes of input characters; alphabet characters map to their value 0-63.
constexpr uint8_t kPadClass = 0xFD;
constexpr uint8_t kSpaceClass = 0xFE;
// The three classes lie above 63, so a single "< 64" test tells a symbol from everything else.
constexpr uint8_t kInvalidClass = 0xFF;

constexpr std::array<uint8_t, 256> MakeDecodeTable() {
  std::array<uint8_t, 256> table{};
  // Must come before the other loops: a zeroed entry would read as the symbol "A".
  for (auto& entry : table)
    entry = kInvalidClass;
  for (uint8_t i = 0; i < 64; ++i)
    table[static_cast<unsigned char>(kAlphabet[i])] = i;
  table[static_cast<unsigned char>(kPad)] = kPadClass;
  for (char c : {'\t', '\n', '\v', '\f', '\r', ' '})
    table[static_cast<unsigned char>(c)] = kSpaceClass;
  return table;
}

constexpr std::array<uint8_t, 256> kDecodeTable = MakeDecodeTable();

// The cast keeps bytes from 0x80 up from becoming negative indexes where char is signed.
uint8_t Classify(char c) {
  return kDecodeTable[static_cast<unsigned char>(c)];
}

// Reads up to four symbols from |data| at |*dpos| into |qbuf| (missing ones
// are 0) and advances |*dpos| past what the quantum consumed. Returns the
// symbol count; |*padded| tells whether symbols and "=" made up four.
size_t GetNextQuantum(int parse_flags,
                      bool illegal_pads,
                      const char* data,
                      size_t len,
                      size_t* dpos,
                      uint8_t qbuf[4],
                      bool* padded) {
  size_t byte_len = 0;
  size_t pad_len = 0;
  size_t pad_start = 0;
  // A break skips the increment, so |*dpos| stays on the refused character. The loop stops right
  // after a fourth symbol but runs on after padding, so skippable characters behind "QQ==" are
  // consumed here, while those behind "QUJD" fall to the next, empty quantum.
  for (; byte_len < 4 && *dpos < len; ++*dpos) {
    uint8_t cls = Classify(data[*dpos]);
    if (cls == kPadClass && !illegal_pads &&
        (byte_len < 2 || byte_len + pad_len >= 4)) {
      // Padding can only follow two or three symbols and fill up to four.
      cls = kInvalidClass;
    }
    // With padding forbidden, "=" is treated like any foreign character: it ends the quantum, or
    // is skipped under DO_PARSE_ANY.
    if (cls == kInvalidClass || (cls == kPadClass && illegal_pads)) {
      if (parse_flags != Base64::DO_PARSE_ANY)
        break;
    } else if (cls == kSpaceClass) {
      if (parse_flags == Base64::DO_PARSE_STRICT)
        break;
    } else if (cls == kPadClass) {
      if (++pad_len == 1)
        pad_start = *dpos;
    } else {
      // A symbol after "=" ends the quantum, except under DO_PARSE_ANY, where the "=" seen so far
      // is forgotten and the quantum keeps filling: "QQ==QU" yields the four symbols Q, Q, Q, U.
      if (pad_len > 0) {
        if (parse_flags != Base64::DO_PARSE_ANY)
          break;
        pad_len = 0;
      }
      qbuf[byte_len++] = cls;
    }
  }
  // Zeros let the caller compute leftover bits without reading stale symbols.
  for (size_t i = byte_len; i < 4; ++i)
    qbuf[i] = 0;
  *padded = (byte_len + pad_len == 4);
  // For "QQ=" the position goes back from 3 to 2, so DO_TERM_BUFFER sees unconsumed input.
  if (!*padded && pad_len > 0) {
    // The "=" did not complete the quantum: leave it unconsumed.
    *dpos = pad_start;
  }
  return byte_len;
}

// T needs clear, reserve, push_back and a byte-sized value_type. Every pass either consumes four
// symbols or leaves the loop, so decoding ends for any input.
template <typename T>
bool DecodeTemplate(const char* data,
                    size_t len,
                    Base64DecodeFlags flags,
                    T* result,
                    size_t* data_used) {
  // A field left at zero matches none of the values tested below and acts like DO_PARSE_WHITE,
  // DO_PAD_ANY or DO_TERM_CHAR respectively.
  const int parse_flags = flags & Base64::DO_PARSE_MASK;
  const int pad_flags = flags & Base64::DO_PAD_MASK;
  const int term_flags = flags & Base64::DO_TERM_MASK;

  // |data| must not point into |result|, since this clears it before any character is read.
  result->clear();
  // Upper bound on the output, so push_back never reallocates: 7 characters give at most 5 bytes,
  // and 6 are reserved.
  result->reserve(len / 4 * 3 + 3);
  size_t dpos = 0;
  bool success = true;
  while (dpos < len) {
    uint8_t q[4];
    bool padded;
    const size_t qlen =
        GetNextQuantum(parse_flags, pad_flags == Base64::DO_PAD_NO, data, len,
                       &dpos, q, &padded);
    // |leftover| ends up holding the bits of a partial final byte.
    uint8_t leftover = static_cast<uint8_t>((q[0] << 2) | (q[1] >> 4));
    // "QUI=" has symbols 16, 20, 8: the first byte is 64 | 1 = 65 "A", the second 0x40 | 2 = 0x42
    // "B", and the leftover is 0.
    if (qlen >= 2) {
      result->push_back(static_cast<typename T::value_type>(leftover));
      leftover =
          static_cast<uint8_t>(((q[1] << 4) & 0xF0) | ((q[2] >> 2) & 0x0F));
      if (qlen >= 3) {
        result->push_back(static_cast<typename T::value_type>(leftover));
        leftover = static_cast<uint8_t>(((q[2] << 6) & 0xC0) | q[3]);
        if (qlen >= 4) {
          result->push_back(static_cast<typename T::value_type>(leftover));
          leftover = 0;
        }
      }
    }
    if (qlen < 4) {
      // "QR==" fails here: R is 17, whose low four bits leave 0x10 after the byte "A".
      if (term_flags != Base64::DO_TERM_ANY && leftover != 0)
        success = false;
      // A quantum without symbols (white space or skipped characters after
      // the last full quantum) has nothing to pad.
      if (pad_flags == Base64::DO_PAD_YES && qlen > 0 && !padded)
        success = false;
      // A short quantum is the last one even when input remains; the check below decides whether
      // that is an error.
      break;
    }
  }
  if (term_flags == Base64::DO_TERM_BUFFER && dpos != len)
    success = false;
  // Set on failure too, so a caller can find where decoding stopped.
  if (data_used)
    *data_used = dpos;
  return success;
}

}  // namespace

bool Base64::IsBase64Encoded(const std::string& str) {
  for (char c : str) {
    // Rejects "=", white space and foreign bytes alike, as their classes are all 64 or more.
    if (Classify(c) >= 64)
      return false;
  }
  return true;
}

bool Base64::GetNextBase64Char(char ch, char* next_ch) {
  const uint8_t value = Classify(ch);
  // On failure |*next_ch| is left untouched.
  if (value >= 64)
    return false;
  *next_ch = kAlphabet[(value + 1) % 64];
  return true;
}

void Base64::Encode(const void* data, size_t len, std::string* result) {
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  // |data| must not point into |result|, which is overwritten before the bytes are read.
  result->clear();
  result->resize((len + 2) / 3 * 4);
  size_t out = 0;
  size_t i = 0;
  // Written as a sum because len - 3 would wrap around for inputs shorter than three bytes.
  for (; i + 3 <= len; i += 3) {
    const uint32_t group =
        (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
    (*result)[out++] = kAlphabet[(group >> 18) & 0x3F];
    (*result)[out++] = kAlphabet[(group >> 12) & 0x3F];
    (*result)[out++] = kAlphabet[(group >> 6) & 0x3F];
    (*result)[out++] = kAlphabet[group & 0x3F];
  }
  // One or two bytes remain. The missing ones count as zero, which gives the zero leftover bits
  // strict decoding demands: "f" is 0x66, its group 0x660000 splits into 25 and 32, giving "Zg==".
  if (i < len) {
    const bool two = (i + 1 < len);
    const uint32_t group = (bytes[i] << 16) | (two ? bytes[i + 1] << 8 : 0);
    (*result)[out++] = kAlphabet[(group >> 18) & 0x3F];
    (*result)[out++] = kAlphabet[(group >> 12) & 0x3F];
    (*result)[out++] = two ? kAlphabet[(group >> 6) & 0x3F] : kPad;
    (*result)[out++] = kPad;
  }
}

std::string Base64::Encode(const std::string& data) {
  std::string result;
  Encode(data.data(), data.size(), &result);
  return result;
}

bool Base64::Decode(const char* data,
                    size_t len,
                    Base64DecodeFlags flags,
                    std::string* result,
                    size_t* data_used) {
  return DecodeTemplate(data, len, flags, result, data_used);
}

bool Base64::Decode(const char* data,
                    size_t len,
                    Base64DecodeFlags flags,
                    std::vector<char>* result,
                    size_t* data_used) {
  return DecodeTemplate(data, len, flags, result, data_used);
}

bool Base64::Decode(const char* data,
                    size_t len,
                    Base64DecodeFlags flags,
                    std::vector<uint8_t>* result,
                    size_t* data_used) {
  return DecodeTemplate(data, len, flags, result, data_used);
}

// The length comes from size(), so an embedded NUL is classified like any other byte instead of
// ending the text.
bool Base64::Decode(const std::string& data,
                    Base64DecodeFlags flags,
                    std::string* result,
                    size_t* data_used) {
  return DecodeTemplate(data.data(), data.size(), flags, result, data_used);
}

bool Base64::Decode(const std::string& data,
                    Base64DecodeFlags flags,
                    std::vector<char>* result,
                    size_t* data_used) {
  return DecodeTemplate(data.data(), data.size(), flags, result, data_used);
}

bool Base64::Decode(const std::string& data,
                    Base64DecodeFlags flags,
                    std::vector<uint8_t>* result,
                    size_t* data_used) {
  return DecodeTemplate(data.data(), data.size(), flags, result, data_used);
}

bool Base64::DecodeFromArray(const char* data,
                             size_t len,
                             Base64DecodeFlags flags,
                             std::string* result,
                             size_t* data_used) {
  return DecodeTemplate(data, len, flags, result, data_used);
}

bool Base64::DecodeFromArray(const char* data,
                             size_t len,
                             Base64DecodeFlags flags,
                             std::vector<char>* result,
                             size_t* data_used) {
  return DecodeTemplate(data, len, flags, result, data_used);
}

bool Base64::DecodeFromArray(const char* data,
                             size_t len,
                             Base64DecodeFlags flags,
                             std::vector<uint8_t>* result,
                             size_t* data_used) {
  return DecodeTemplate(data, len, flags, result, data_used);
}

std::string Base64::Decode(const std::string& data, Base64DecodeFlags flags) {
  std::string result;
  // No consumed count is passed on, so with DO_TERM_CHAR or DO_TERM_ANY ignored trailing input
  // goes unnoticed: "QUJD!xyz" can return "ABC".
  if (!DecodeTemplate(data.data(), data.size(), flags, &result, nullptr))
    result.clear();
  return result;
}

}  // namespace rtc
