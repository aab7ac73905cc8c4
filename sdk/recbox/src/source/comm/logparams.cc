/*
 * Parses the option text word by word: the stream extraction splits on whitespace and each token
 * is compared whole and case-sensitively. RemoveServerWord works on the raw text instead and
 * matches "server" wherever it first occurs.
 */
#include "comm/logparams.h"

#include <sstream>

namespace vexo {

bool HasWord(const std::string& params, const std::string& word) {
  std::istringstream in(params);
  std::string token;
  while (in >> token) {
    if (token == word)
      return true;
  }
  return false;
}

int parseLogSeverity(const std::string& params) {
  static const char* const kWords[] = {"sensitive", "verbose", "info",
                                       "warning", "error"};
  std::istringstream in(params);
  std::string token;
  // Words are the outer loop, so position in the text decides: "verbose info" gives 1.
  while (in >> token) {
    for (int i = 0; i < 5; ++i) {
      if (token == kWords[i])
        return i;
    }
  }
  return 4;
}

uint32_t parseTraceFilter(const std::string& params, bool* trace) {
  // Error and critical always pass.
  uint32_t filter = 0x000C;
  bool has_trace = false;
  std::istringstream in(params);
  std::string token;
  // Masks accumulate over all words, so their order does not matter.
  while (in >> token) {
    if (token == "sensitive")
      filter |= 0xFFFF;
    else if (token == "verbose")
      filter |= 0x1033;
    else if (token == "info")
      filter |= 0x1032;
    else if (token == "warning")
      filter |= 0x0002;
    else if (token == "trace")
      has_trace = true;
  }
  if (trace)
    *trace = has_trace;
  return filter;
}

std::string RemoveServerWord(const std::string& params) {
  size_t pos = params.find("server");
  if (pos == std::string::npos)
    return params;
  size_t end = params.find(' ', pos);
  std::string out = params.substr(0, pos);
  // |end| is the blank itself, so it stays in the result.
  if (end != std::string::npos)
    out += params.substr(end);
  return out;
}

}  // namespace vexo
