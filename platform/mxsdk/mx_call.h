#pragma once

// One call of the library as its backends see it: the function's name, the
// caller's match key (if the function takes one) and the arguments deep-
// copied (texts as their bytes, records as byte images), so that a backend
// may keep or send them after the call returned.

#include <cstdint>
#include <string>
#include <vector>

#include "mxsdk/mxsdk.h"

namespace mxsdk {

struct Arg {
  enum Kind { kInt, kInt64, kDouble, kText, kNullText, kBytes, kPointer };
  Kind kind = kInt;
  int64_t i = 0;       // kInt, kInt64, kPointer (the address as a number)
  double d = 0;        // kDouble
  std::string bytes;   // kText (without terminator), kBytes
};

struct Call {
  std::string function;
  bool keyed = false;       // the function takes a match key first
  MXMatchKey* key = nullptr;  // the caller's key (may be null)
  std::vector<Arg> args;
  char* msgIdOut = nullptr;  // the send calls' message-id buffer
};

// Builds a Call with one line per argument.
class CallBuilder {
 public:
  CallBuilder(const char* function, MXMatchKey* key, bool keyed);
  CallBuilder& Int(int64_t v);
  CallBuilder& Int64(int64_t v);
  CallBuilder& Double(double v);
  CallBuilder& Text(const char* text);
  // A record or array: |size| bytes from |data| (nothing for null data).
  CallBuilder& Bytes(const void* data, size_t size);
  CallBuilder& Texts(const char* const* texts, int count);
  CallBuilder& Pointer(const void* p);
  CallBuilder& MsgIdOut(char* buffer);
  // Hands the call to the library's current state and backend.
  int Done();

 private:
  Call call_;
};

// Length of a text that ends inside its field of |size| bytes.
inline size_t FieldLength(const char* field, size_t size) {
  size_t n = 0;
  while (n < size && field[n] != '\0')
    ++n;
  return n;
}

// The text of a fixed field, read no further than the field.
template <size_t N>
std::string ReadField(const char (&field)[N]) {
  return std::string(field, FieldLength(field, N));
}

// Writes |text| into a field of |size| bytes, cut at a UTF-8 character
// boundary so that it ends inside the field; the rest of the field is
// zero. Returns false when the text had to be cut.
MXSDK_API bool WriteField(char* field, size_t size, const std::string& text);

template <size_t N>
bool WriteField(char (&field)[N], const std::string& text) {
  return WriteField(field, N, text);
}

}  // namespace mxsdk
