// The library of the name the C functions had before the engine exported
// them itself: it holds no code and needs the engine, where the loader
// finds every C name.
