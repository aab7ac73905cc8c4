#pragma once

// Reading the words of recbox's log option text.

#include <stdint.h>

#include <string>

namespace vexo {

// Whether |word| stands in |params| as a whole, blank-separated word.
bool HasWord(const std::string& params, const std::string& word);
// The first whole severity word: sensitive 0 ... error 4; 4 when none.
int parseLogSeverity(const std::string& params);
// The media engine's trace levels the words ask for; |trace| tells whether
// the word "trace" is present.
uint32_t parseTraceFilter(const std::string& params, bool* trace);
// |params| without the text from "server" up to the next blank.
std::string RemoveServerWord(const std::string& params);

}  // namespace vexo
