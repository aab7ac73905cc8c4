// The C library holds the wrappers of the static library nyxcapi (linked
// whole) over the engine; this file only gives the target a source.
