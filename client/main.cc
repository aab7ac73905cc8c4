// The client's entry point. Start-up and the windows arrive with the
// login window; until then the program only sets up its fonts.

#include "shell/font_alias.h"

int main() {
  installFontAlias();
  return 0;
}
