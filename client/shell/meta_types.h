#pragma once

// Registers the names of the types that travel in queued signals between
// the client's threads (queued connections look a type up by the name in
// the signature). Call before any such signal is emitted.
void registerClientMetaTypes();

// The names registered, in order.
const char* const* clientMetaTypeNames(int* count);
