#pragma once

// The result codes of the engine and of the service, with their texts.

#include <stddef.h>

namespace rtcimp {

// One row of the error table. A second-language text exists in the
// original table but is never returned, so the row does not carry one.
struct ErrorRecord {
  int code;
  const char* message;
};

// The table in its fixed order. Constant data: readable from any thread and
// from static initialisers of other files, which may run before this
// file's.
const ErrorRecord* errorTable(size_t* rows);

// The row's text for |code|, null when the code has none.
const char* findErrorMessage(int code);

}  // namespace rtcimp
