#pragma once

// The client's one reading of JSON text that comes from outside (service
// replies, files in the data root): comments allowed and dropped, nesting
// bounded. The JSON library throws on text nested past its limit; here
// that is text that does not parse, never an exception out of a slot or
// a file reader. It is the SDK's reader with the client's own depth limit.

#include <string>

class QByteArray;

namespace Json {
class Value;
}

// Deeper than any text the client reads, shallow enough that the reader's
// recursion stays far from the thread's stack.
constexpr int kJsonDepthLimit = 100;

// Parses [begin, end) into |root|. False for text that is no JSON or nests
// deeper than kJsonDepthLimit; |errors|, when given, says why.
bool readJson(const char* begin,
              const char* end,
              Json::Value* root,
              std::string* errors = nullptr);
bool readJson(const QByteArray& bytes, Json::Value* root, std::string* errors = nullptr);
