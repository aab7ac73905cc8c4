#pragma once

// Lines and attribute values of SDP text as the reader walks them.

#include <stddef.h>
#include <string.h>

#include <string>
#include <string_view>
#include <vector>

#include "talk/app/webrtc/jsep.h"

namespace webrtc {

// The line at |*pos| without its line end, when it is a valid line: at
// least three characters, a lower-case letter, "=", and no blank after it.
// The line must end with a line feed. On success |*pos| moves past it.
bool GetLine(std::string_view message, size_t* pos, std::string_view* line);
// The same line as a text of its own.
bool GetLine(std::string_view message, size_t* pos, std::string* line);

// Whether the text at |pos| begins with |type| and "=".
inline bool IsLineType(std::string_view message, char type, size_t pos) {
  return pos + 1 < message.size() && message[pos] == type &&
         message[pos + 1] == '=';
}
// A valid line of |type| at |*pos|.
bool GetLineWithType(std::string_view message,
                     size_t* pos,
                     std::string_view* line,
                     char type);

// The fields of |source| from |begin| on between |delimiter|s, empty ones
// included, as rtc::split gives them; the vector is sized once and no
// copy of the rest of the text is made.
void SplitFields(const std::string& source,
                 size_t begin,
                 char delimiter,
                 std::vector<std::string>* fields);

// The fields of |source| between |delimiter|s, empty ones included, as
// SplitFields gives them, but as views into |source|: reading a line makes
// no copy of its fields, and a line of up to kInline fields no allocation.
// |source| must outlive the fields.
class LineFields {
 public:
  LineFields(std::string_view source, char delimiter);
  LineFields(const LineFields&) = delete;
  LineFields& operator=(const LineFields&) = delete;

  size_t size() const { return size_; }
  std::string_view operator[](size_t i) const {
    const Span& span = i < kInline ? inline_[i] : overflow_[i - kInline];
    return std::string_view(span.data, span.size);
  }

 private:
  // Plain pairs: the in-place array is filled, never cleared first.
  struct Span {
    const char* data;
    size_t size;
  };
  void Add(const char* data, size_t size) {
    if (size_ < kInline)
      inline_[size_] = Span{data, size};
    else
      overflow_.push_back(Span{data, size});
    ++size_;
  }

  static constexpr size_t kInline = 24;
  Span inline_[kInline];
  std::vector<Span> overflow_;
  size_t size_ = 0;
};

// rtc::tokenize_first on views: the text before the first |delimiter| and
// the text after the run of delimiters that begins there; false without
// one.
bool TokenizeFirst(std::string_view source,
                   char delimiter,
                   std::string_view* token,
                   std::string_view* rest);

// Whether |a| and |b| are one text but for the case of ASCII letters:
// SDP's tokens are ASCII, and no locale (nor a text made of either) takes
// part in comparing them.
inline bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size())
    return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i];
    char y = b[i];
    if (x >= 'A' && x <= 'Z')
      x = static_cast<char>(x + ('a' - 'A'));
    if (y >= 'A' && y <= 'Z')
      y = static_cast<char>(y + ('a' - 'A'));
    if (x != y)
      return false;
  }
  return true;
}
// Lower-cases the ASCII letters of |text| in place.
inline void LowerAscii(std::string* text) {
  for (char& c : *text) {
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c + ('a' - 'A'));
  }
}

// Whether the attribute of |line| ("a=name...") begins with |attribute|.
bool HasAttribute(std::string_view line, std::string_view attribute);
// The same for a literal name, without making a text of it; inline so
// that the name's length is known where the reader tries names in turn.
__attribute__((always_inline)) inline bool HasAttribute(
    std::string_view line,
    const char* attribute) {
  const size_t length = strlen(attribute);
  // The first letter settles most tries without a call.
  return line.size() >= 2 + length &&
         (length == 0 || (line[2] == attribute[0] &&
                          memcmp(line.data() + 3, attribute + 1,
                                 length - 1) == 0));
}

// The value after the first run of colons of |message|, whose part before
// must end with |attribute|; otherwise the attribute-value failure, which
// names |message|.
bool GetValue(std::string_view message,
              const std::string& attribute,
              std::string* value,
              SdpErrorInfo* error);
// The same as a view into |message|.
bool GetValue(std::string_view message,
              std::string_view attribute,
              std::string_view* value,
              SdpErrorInfo* error);

// A payload id: a number within 0..127.
bool GetPayloadTypeFromString(std::string_view line,
                              std::string_view s,
                              int* payload_type,
                              SdpErrorInfo* error);

}  // namespace webrtc
