#pragma once

// Points fontconfig at the program folder's configuration, which maps
// "Microsoft Yahei" to Noto Sans CJK SC over the system's own settings.
// Call before the first widget (fontconfig reads it once).
void installFontAlias();
