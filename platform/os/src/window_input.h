#pragma once

// Raw pointer and keyboard events in X terms (button numbers, KeySyms,
// event state masks) turned into the window messages and values that
// remote-control peers exchange. Both presenters feed their input through
// here, so the virtual one exercises the same translation as X11.

#include <stdint.h>

#include "nyx_os/window_messages.h"

namespace nyx_os {
namespace internal {

// The virtual-key code of an X KeySym (taken without Shift: the key, not
// the character); 0 for keys that have none.
int VirtualKeyFromKeysym(uint32_t keysym);
// The X KeySym of the key a virtual-key code names (the unshifted one:
// XK_a for 'A'); 0 for codes that name no key here.
uint32_t KeysymFromVirtualKey(int virtual_key);
// kModShift / kModControl / kModAlt of an X event state mask.
uint32_t ModifiersFromState(uint32_t x_state);
// The UTF-16 unit that the key types under |x_state| (Shift for letters,
// Ctrl turning letters into control codes), or -1; for the presenters
// without a keyboard mapping of their own.
int32_t CharacterFromKeysym(uint32_t keysym, uint32_t x_state);

// A key went down or up. |x_state| is the mask before the event, as X
// reports it; |character| is what the key typed (-1 for nothing).
void DeliverKey(WindowId window,
                uint32_t keysym,
                bool press,
                uint32_t x_state,
                uint32_t keycode,
                int32_t character);
// Button 1 left, 2 middle, 3 right, 4 and 5 the wheel; (x, y) in client
// coordinates; |time_ms| the event's time, for double clicks.
void DeliverButton(WindowId window,
                   int button,
                   bool press,
                   int x,
                   int y,
                   uint32_t x_state,
                   uint32_t time_ms);
void DeliverMotion(WindowId window,
                   int x,
                   int y,
                   uint32_t x_state,
                   int64_t now_ms);
void DeliverLeave(WindowId window);
void DeliverFocus(WindowId window, bool in);

}  // namespace internal
}  // namespace nyx_os
