// A participant's user data comes from any other client of the room, as
// bytes of any length. Whatever they are, reading the hand neither crashes
// nor raises a hand that the text does not name, and a text that is not
// JSON leaves the hand as it was.

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <string>

#include "room/window/c_users_page.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  bool up = true;
  const bool read = CUsersPage::readHandText(text, up);
  if (!read && up)
    abort();  // an unread text must not report a hand
  if (up && text.find("handup") == std::string::npos &&
      text.find("\\u") == std::string::npos)
    abort();  // a hand needs its member's name (possibly escaped)
  // The same bytes wrapped as the one member of an object: read, and a
  // hand only for the member "handup" (short texts: the wrap adds a level).
  if (read && size < 64 && text.find('\0') == std::string::npos) {
    bool wrapped = false;
    if (!CUsersPage::readHandText("{\"handup\":" + text + "}", wrapped) ||
        !wrapped)
      abort();
    if (!CUsersPage::readHandText("{\"other\":" + text + "}", wrapped) ||
        wrapped)
      abort();
  }
  return 0;
}
