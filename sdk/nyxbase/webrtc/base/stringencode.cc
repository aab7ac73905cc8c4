#include "webrtc/base/stringencode.h"

#include <string.h>

#include <algorithm>

namespace rtc {

const char kIllegalFilenameChars[] = "\\/:*?\"<>|";

namespace {

const char kHex[] = "0123456789abcdef";

// Appends |cp| to |out| as UTF-8.
void AppendUtf8(char32_t cp, std::string* out) {
  if (cp < 0x80) {
    out->push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

bool IsHighSurrogate(char16_t c) {
  return c >= 0xD800 && c <= 0xDBFF;
}

bool IsLowSurrogate(char16_t c) {
  return c >= 0xDC00 && c <= 0xDFFF;
}

}  // namespace

char hex_encode(unsigned char val) {
  return kHex[val & 0x0F];
}

bool hex_decode(char ch, unsigned char* val) {
  if (ch >= '0' && ch <= '9') {
    *val = static_cast<unsigned char>(ch - '0');
  } else if (ch >= 'A' && ch <= 'F') {
    *val = static_cast<unsigned char>(ch - 'A' + 10);
  } else if (ch >= 'a' && ch <= 'f') {
    *val = static_cast<unsigned char>(ch - 'a' + 10);
  } else {
    return false;
  }
  return true;
}

size_t escape(char* buffer,
              size_t buflen,
              const char* source,
              size_t srclen,
              const char* illegal,
              char escape) {
  if (buflen == 0)
    return 0;
  const size_t illegal_len = strlen(illegal);
  size_t srcpos = 0;
  size_t bufpos = 0;
  while (srcpos < srclen && bufpos + 1 < buflen) {
    const unsigned char ch = static_cast<unsigned char>(source[srcpos]);
    if (ch == static_cast<unsigned char>(escape) ||
        memchr(illegal, ch, illegal_len)) {
      if (bufpos + 3 >= buflen)
        break;
      buffer[bufpos] = escape;
      buffer[bufpos + 1] = hex_encode(static_cast<unsigned char>(ch >> 4));
      buffer[bufpos + 2] = hex_encode(ch);
      bufpos += 3;
    } else {
      buffer[bufpos++] = static_cast<char>(ch);
    }
    ++srcpos;
  }
  buffer[bufpos] = '\0';
  return bufpos;
}

size_t url_decode(char* buffer,
                  size_t buflen,
                  const char* source,
                  size_t srclen) {
  if (!buffer)
    return srclen + 1;
  if (buflen == 0)
    return 0;
  size_t srcpos = 0;
  size_t bufpos = 0;
  while (srcpos < srclen && bufpos + 1 < buflen) {
    const char ch = source[srcpos++];
    unsigned char h1, h2;
    if (ch == '+') {
      buffer[bufpos++] = ' ';
    } else if (ch == '%' && srcpos + 1 < srclen &&
               hex_decode(source[srcpos], &h1) &&
               hex_decode(source[srcpos + 1], &h2)) {
      buffer[bufpos++] = static_cast<char>((h1 << 4) | h2);
      srcpos += 2;
    } else {
      buffer[bufpos++] = ch;
    }
  }
  buffer[bufpos] = '\0';
  return bufpos;
}

std::string url_decode(const std::string& source) {
  return s_transform(source, url_decode);
}

size_t hex_encode_with_delimiter(char* buffer,
                                 size_t buflen,
                                 const char* source,
                                 size_t srclen,
                                 char delimiter) {
  if (buflen == 0)
    return 0;
  // Two digits per byte, a delimiter between bytes, the terminating zero.
  const size_t needed = delimiter ? srclen * 3 : srclen * 2 + 1;
  if (buflen < needed)
    return 0;
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(source);
  size_t bufpos = 0;
  for (size_t srcpos = 0; srcpos < srclen; ++srcpos) {
    buffer[bufpos++] =
        hex_encode(static_cast<unsigned char>(bytes[srcpos] >> 4));
    buffer[bufpos++] = hex_encode(bytes[srcpos]);
    if (delimiter && srcpos + 1 < srclen)
      buffer[bufpos++] = delimiter;
  }
  buffer[bufpos] = '\0';
  return bufpos;
}

std::string hex_encode_with_delimiter(const char* source,
                                      size_t srclen,
                                      char delimiter) {
  // Sized by the input, so on the heap.
  std::string buffer(srclen * 3 + 1, '\0');
  const size_t len = hex_encode_with_delimiter(&buffer[0], buffer.size(),
                                               source, srclen, delimiter);
  buffer.resize(len);
  return buffer;
}

std::string hex_encode(const char* source, size_t srclen) {
  return hex_encode_with_delimiter(source, srclen, 0);
}

std::string hex_encode(const std::string& str) {
  return hex_encode(str.data(), str.size());
}

size_t hex_decode_with_delimiter(char* buffer,
                                 size_t buflen,
                                 const char* source,
                                 size_t srclen,
                                 char delimiter) {
  if (buflen == 0)
    return 0;
  const size_t needed = delimiter ? (srclen + 1) / 3 : srclen / 2;
  if (buflen < needed)
    return 0;
  size_t srcpos = 0;
  size_t bufpos = 0;
  while (srcpos < srclen) {
    if (srclen - srcpos < 2)
      return 0;  // an odd digit count
    unsigned char h1, h2;
    if (!hex_decode(source[srcpos], &h1) ||
        !hex_decode(source[srcpos + 1], &h2))
      return 0;
    buffer[bufpos++] = static_cast<char>((h1 << 4) | h2);
    srcpos += 2;
    if (delimiter && srclen - srcpos > 1) {
      if (source[srcpos] != delimiter)
        return 0;
      ++srcpos;
    }
  }
  return bufpos;
}

size_t hex_decode(char* buffer,
                  size_t buflen,
                  const char* source,
                  size_t srclen) {
  return hex_decode_with_delimiter(buffer, buflen, source, srclen, 0);
}

size_t hex_decode(char* buffer, size_t buflen, const std::string& source) {
  return hex_decode(buffer, buflen, source.data(), source.size());
}

size_t hex_decode_with_delimiter(char* buffer,
                                 size_t buflen,
                                 const std::string& source,
                                 char delimiter) {
  return hex_decode_with_delimiter(buffer, buflen, source.data(), source.size(),
                                   delimiter);
}

std::string s_transform(const std::string& source, Transform t) {
  // The needed size comes from the input, so the buffer is on the heap.
  const size_t maxlen = t(nullptr, 0, source.data(), source.size());
  std::vector<char> buffer(maxlen);
  const size_t len =
      t(buffer.data(), buffer.size(), source.data(), source.size());
  return std::string(buffer.data(), std::min(len, buffer.size()));
}

size_t split(const std::string& source,
             char delimiter,
             std::vector<std::string>* fields) {
  RTC_DCHECK(fields);
  fields->clear();
  size_t last = 0;
  for (size_t i = 0; i < source.size(); ++i) {
    if (source[i] == delimiter) {
      fields->push_back(source.substr(last, i - last));
      last = i + 1;
    }
  }
  fields->push_back(source.substr(last));
  return fields->size();
}

size_t tokenize(const std::string& source,
                char delimiter,
                std::vector<std::string>* fields) {
  RTC_DCHECK(fields);
  fields->clear();
  size_t last = 0;
  for (size_t i = 0; i < source.size(); ++i) {
    if (source[i] == delimiter) {
      if (i != last)
        fields->push_back(source.substr(last, i - last));
      last = i + 1;
    }
  }
  if (last != source.size())
    fields->push_back(source.substr(last));
  return fields->size();
}

size_t tokenize_append(const std::string& source,
                       char delimiter,
                       std::vector<std::string>* fields) {
  RTC_DCHECK(fields);
  std::vector<std::string> pieces;
  tokenize(source, delimiter, &pieces);
  fields->insert(fields->end(), pieces.begin(), pieces.end());
  return fields->size();
}

size_t tokenize(const std::string& source,
                char delimiter,
                char start_mark,
                char end_mark,
                std::vector<std::string>* fields) {
  if (!fields)
    return 0;
  fields->clear();
  std::string remain = source;
  while (!remain.empty()) {
    const size_t start = remain.find(start_mark);
    if (start == std::string::npos)
      break;
    const size_t end = remain.find(end_mark, start + 1);
    if (end == std::string::npos)
      break;
    if (start > 0)
      tokenize_append(remain.substr(0, start - 1), delimiter, fields);
    fields->push_back(remain.substr(start + 1, end - start - 1));
    remain = remain.substr(end + 1);
  }
  return tokenize_append(remain, delimiter, fields);
}

bool tokenize_first(const std::string& source,
                    char delimiter,
                    std::string* token,
                    std::string* rest) {
  const size_t left = source.find(delimiter);
  if (left == std::string::npos)
    return false;
  size_t right = left + 1;
  while (right < source.size() && source[right] == delimiter)
    ++right;
  *token = source.substr(0, left);
  *rest = source.substr(right);
  return true;
}

std::string ToUtf8(const char16_t* str, size_t len) {
  std::string out;
  if (!str)
    return out;
  out.reserve(len);
  for (size_t i = 0; i < len; ++i) {
    const char16_t c = str[i];
    if (IsHighSurrogate(c) && i + 1 < len && IsLowSurrogate(str[i + 1])) {
      const char32_t cp = 0x10000 +
                          ((static_cast<char32_t>(c) - 0xD800) << 10) +
                          (static_cast<char32_t>(str[i + 1]) - 0xDC00);
      AppendUtf8(cp, &out);
      ++i;
    } else if (IsHighSurrogate(c) || IsLowSurrogate(c)) {
      AppendUtf8(0xFFFD, &out);
    } else {
      AppendUtf8(c, &out);
    }
  }
  return out;
}

std::string ToUtf8(const char16_t* str) {
  if (!str)
    return std::string();
  return ToUtf8(str, std::char_traits<char16_t>::length(str));
}

std::string ToUtf8(const std::u16string& str) {
  return ToUtf8(str.data(), str.size());
}

}  // namespace rtc
