#include "nyx_os/input_injector.h"

#include <atomic>

namespace nyx_os {

namespace {

std::atomic<InputInjector*> g_installed{nullptr};

InputInjector* RealInputInjector() {
  // Never destroyed: other libraries may still inject during process exit.
  static InputInjector* real = CreateXTestInputInjector(nullptr).release();
  return real;
}

// The keys of the US layout's punctuation, unshifted and shifted.
struct PunctuationKey {
  char plain;
  char shifted;
  int vk;
};

const PunctuationKey kPunctuation[] = {
    {';', ':', 0xBA}, {'=', '+', 0xBB}, {',', '<', 0xBC}, {'-', '_', 0xBD},
    {'.', '>', 0xBE}, {'/', '?', 0xBF}, {'`', '~', 0xC0}, {'[', '{', 0xDB},
    {'\\', '|', 0xDC}, {']', '}', 0xDD}, {'\'', '"', 0xDE},
};

// The characters of Shift with the digit keys 0 to 9.
const char kShiftedDigits[] = ")!@#$%^&*(";

}  // namespace

InputInjector::~InputInjector() = default;

InputInjector* CurrentInputInjector() {
  InputInjector* installed = g_installed.load();
  return installed ? installed : RealInputInjector();
}

InputInjector* SetInputInjector(InputInjector* injector) {
  InputInjector* previous = g_installed.exchange(injector);
  return previous ? previous : RealInputInjector();
}

int VirtualKeyOfCharacter(char c) {
  if (c >= 'a' && c <= 'z')
    return c - 'a' + 'A';
  if (c >= 'A' && c <= 'Z')
    return c | kKeyScanShift;
  if (c >= '0' && c <= '9')
    return c;
  for (int digit = 0; digit < 10; ++digit) {
    if (kShiftedDigits[digit] == c)
      return ('0' + digit) | kKeyScanShift;
  }
  for (const PunctuationKey& key : kPunctuation) {
    if (key.plain == c)
      return key.vk;
    if (key.shifted == c)
      return key.vk | kKeyScanShift;
  }
  switch (c) {
    case ' ':
      return 32;
    case '\b':
      return 8;
    case '\t':
      return 9;
    case '\r':
      return 13;
    case '\n':
      return 13 | kKeyScanControl;
    case 0x1B:
      return 27;
    default:
      return -1;
  }
}

}  // namespace nyx_os
