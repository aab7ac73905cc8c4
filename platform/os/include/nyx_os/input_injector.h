#pragma once

// Synthetic pointer and keyboard input into the desktop, as a remote
// controller drives it: the pointer moves to a position given over the
// whole desktop, buttons go down and up where the pointer is, keys go down
// and up by their virtual-key codes (nyx_os/window_messages.h).
//
//   nyx_os::InputInjector* input = nyx_os::CurrentInputInjector();
//   input->MoveTo(32767, 32767);  // the middle of the desktop
//   input->Button(nyx_os::MouseButton::kLeft, true);
//   input->Button(nyx_os::MouseButton::kLeft, false);
//
// The process uses one injector at a time: XTest on $DISPLAY unless a test
// has installed another, e.g. a RecordingInputInjector.

#include <stdint.h>

#include <memory>

#include "nyx_os_export.h"

namespace nyx_os {

enum class MouseButton { kLeft, kRight };

// The span of the normalised coordinates of MoveTo.
constexpr int kInputCoordinateSpan = 65535;

class NYX_OS_API InputInjector {
 public:
  virtual ~InputInjector();

  // (x, y) normalised over the whole desktop (all monitors): 0 is its left
  // or top edge, kInputCoordinateSpan its right or bottom one. False when
  // the input could not be delivered.
  virtual bool MoveTo(int x, int y) = 0;
  // At the pointer's current position.
  virtual bool Button(MouseButton button, bool down) = 0;
  virtual bool Key(int virtual_key, bool down) = 0;
};

// The injector in use; never null.
NYX_OS_API InputInjector* CurrentInputInjector();
// Makes |injector| the one in use (null restores the real one) and returns
// the previous one. The caller keeps ownership and must restore before
// deleting it; meant for tests.
NYX_OS_API InputInjector* SetInputInjector(InputInjector* injector);

// An injector through the XTest extension of the X display |display_name|
// (null: $DISPLAY). It connects on first use and again after the
// connection was lost; calls fail while no display with XTest is reached.
NYX_OS_API std::unique_ptr<InputInjector> CreateXTestInputInjector(
    const char* display_name);

// Shift states of VirtualKeyOfCharacter, in bits 8 to 10.
enum : int { kKeyScanShift = 0x100, kKeyScanControl = 0x200, kKeyScanAlt = 0x400 };

// The key that types the 8-bit character |c| on a US keyboard: its
// virtual-key code in the low byte and the modifiers it needs
// (kKeyScanShift ...) above; -1 when no key types it.
NYX_OS_API int VirtualKeyOfCharacter(char c);

}  // namespace nyx_os
