#include "window_input.h"

#include <X11/X.h>
#include <X11/keysym.h>

#include <mutex>

#include "window_registry.h"

namespace nyx_os {
namespace internal {

namespace {

struct KeyPair {
  uint32_t keysym;
  int vk;
};

const KeyPair kKeys[] = {
    {XK_BackSpace, 8},     {XK_Tab, 9},          {XK_ISO_Left_Tab, 9},
    {XK_Clear, 12},        {XK_Return, 13},      {XK_KP_Enter, 13},
    {XK_Shift_L, 16},      {XK_Shift_R, 16},     {XK_Control_L, 17},
    {XK_Control_R, 17},    {XK_Alt_L, 18},       {XK_Alt_R, 18},
    {XK_Meta_L, 18},       {XK_Meta_R, 18},      {XK_Pause, 19},
    {XK_Caps_Lock, 20},    {XK_Escape, 27},      {XK_space, 32},
    {XK_Prior, 33},        {XK_Next, 34},        {XK_End, 35},
    {XK_Home, 36},         {XK_Left, 37},        {XK_Up, 38},
    {XK_Right, 39},        {XK_Down, 40},        {XK_Select, 41},
    {XK_Print, 44},        {XK_Insert, 45},      {XK_Delete, 46},
    {XK_Help, 47},         {XK_Super_L, 91},     {XK_Super_R, 92},
    {XK_Menu, 93},         {XK_KP_Multiply, 106}, {XK_KP_Add, 107},
    {XK_KP_Separator, 108}, {XK_KP_Subtract, 109}, {XK_KP_Decimal, 110},
    {XK_KP_Divide, 111},   {XK_Num_Lock, 144},   {XK_Scroll_Lock, 145},
    {XK_KP_Home, 36},      {XK_KP_Left, 37},     {XK_KP_Up, 38},
    {XK_KP_Right, 39},     {XK_KP_Down, 40},     {XK_KP_Prior, 33},
    {XK_KP_Next, 34},      {XK_KP_End, 35},      {XK_KP_Insert, 45},
    {XK_KP_Delete, 46},    {XK_semicolon, 0xBA}, {XK_equal, 0xBB},
    {XK_comma, 0xBC},      {XK_minus, 0xBD},     {XK_period, 0xBE},
    {XK_slash, 0xBF},      {XK_grave, 0xC0},     {XK_bracketleft, 0xDB},
    {XK_backslash, 0xDC},  {XK_bracketright, 0xDD}, {XK_apostrophe, 0xDE},
};

bool IsModifierKey(uint32_t keysym, uint32_t* mask) {
  switch (keysym) {
    case XK_Shift_L:
    case XK_Shift_R:
      *mask = ShiftMask;
      return true;
    case XK_Control_L:
    case XK_Control_R:
      *mask = ControlMask;
      return true;
    case XK_Alt_L:
    case XK_Alt_R:
    case XK_Meta_L:
    case XK_Meta_R:
      *mask = Mod1Mask;
      return true;
    default:
      return false;
  }
}

uint32_t MouseKeys(uint32_t x_state) {
  uint32_t keys = 0;
  if (x_state & Button1Mask)
    keys |= kMkLButton;
  if (x_state & Button3Mask)
    keys |= kMkRButton;
  if (x_state & Button2Mask)
    keys |= kMkMButton;
  if (x_state & ShiftMask)
    keys |= kMkShift;
  if (x_state & ControlMask)
    keys |= kMkControl;
  return keys;
}

// A second left press this soon and this close is a double click.
constexpr uint32_t kDoubleClickMs = 500;
constexpr int kDoubleClickSlop = 4;

struct LastClick {
  std::mutex mutex;
  WindowId window = 0;
  uint32_t time_ms = 0;
  int x = 0;
  int y = 0;
};

LastClick& last_click() {
  static LastClick* c = new LastClick;
  return *c;
}

bool IsDoubleClick(WindowId window, int x, int y, uint32_t time_ms) {
  LastClick& c = last_click();
  std::lock_guard<std::mutex> lock(c.mutex);
  const bool dbl = c.window == window && time_ms - c.time_ms <= kDoubleClickMs &&
                   x - c.x <= kDoubleClickSlop && c.x - x <= kDoubleClickSlop &&
                   y - c.y <= kDoubleClickSlop && c.y - y <= kDoubleClickSlop;
  // The third press starts a new pair.
  c.window = dbl ? 0 : window;
  c.time_ms = time_ms;
  c.x = x;
  c.y = y;
  return dbl;
}

}  // namespace

int VirtualKeyFromKeysym(uint32_t keysym) {
  if (keysym >= XK_a && keysym <= XK_z)
    return static_cast<int>(keysym - XK_a + 'A');
  if (keysym >= XK_A && keysym <= XK_Z)
    return static_cast<int>(keysym);
  if (keysym >= XK_0 && keysym <= XK_9)
    return static_cast<int>(keysym);
  if (keysym >= XK_KP_0 && keysym <= XK_KP_9)
    return static_cast<int>(keysym - XK_KP_0 + 0x60);
  if (keysym >= XK_F1 && keysym <= XK_F24)
    return static_cast<int>(keysym - XK_F1 + 0x70);
  for (const KeyPair& k : kKeys) {
    if (k.keysym == keysym)
      return k.vk;
  }
  return 0;
}

uint32_t KeysymFromVirtualKey(int virtual_key) {
  if (virtual_key >= 'A' && virtual_key <= 'Z')
    return XK_a + static_cast<uint32_t>(virtual_key - 'A');
  if (virtual_key >= '0' && virtual_key <= '9')
    return static_cast<uint32_t>(virtual_key);
  if (virtual_key >= 0x60 && virtual_key <= 0x69)
    return XK_KP_0 + static_cast<uint32_t>(virtual_key - 0x60);
  if (virtual_key >= 0x70 && virtual_key <= 0x87)
    return XK_F1 + static_cast<uint32_t>(virtual_key - 0x70);
  // The first KeySym of a code in the table is its usual key (the left
  // Shift, the main Return).
  for (const KeyPair& k : kKeys) {
    if (k.vk == virtual_key)
      return k.keysym;
  }
  return 0;
}

uint32_t ModifiersFromState(uint32_t x_state) {
  uint32_t m = 0;
  if (x_state & ShiftMask)
    m |= kModShift;
  if (x_state & ControlMask)
    m |= kModControl;
  if (x_state & Mod1Mask)
    m |= kModAlt;
  return m;
}

int32_t CharacterFromKeysym(uint32_t keysym, uint32_t x_state) {
  int32_t c = -1;
  if (keysym >= 0x20 && keysym <= 0x7E)
    c = static_cast<int32_t>(keysym);
  else if (keysym >= 0xA0 && keysym <= 0xFF)
    c = static_cast<int32_t>(keysym);
  else if (keysym >= 0x1000000 && keysym <= 0x100FFFF)
    c = static_cast<int32_t>(keysym - 0x1000000);
  else if (keysym == XK_BackSpace || keysym == XK_Tab ||
           keysym == XK_Return || keysym == XK_Escape)
    c = static_cast<int32_t>(keysym & 0x1F);
  if (c < 0)
    return -1;
  const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  if (letter && (x_state & ShiftMask))
    c = c & ~0x20;
  if (letter && (x_state & ControlMask))
    c = c & 0x1F;
  return c;
}

void DeliverKey(WindowId window,
                uint32_t keysym,
                bool press,
                uint32_t x_state,
                uint32_t keycode,
                int32_t character) {
  const int vk = VirtualKeyFromKeysym(keysym);
  // X gives the state before the event; the key state a window reads is
  // the one after it, so a released Ctrl is no longer down.
  uint32_t mask = 0;
  if (IsModifierKey(keysym, &mask))
    x_state = press ? (x_state | mask) : (x_state & ~mask);
  const uint32_t modifiers = ModifiersFromState(x_state);
  const int64_t flags = 1 | (static_cast<int64_t>(keycode & 0xFF) << 16) |
                        (press ? 0 : 0xC0000000LL);
  if (vk != 0)
    PostInput(window, press ? kMsgKeyDown : kMsgKeyUp,
              static_cast<uint64_t>(vk), flags, modifiers);
  if (press && character >= 0)
    PostInput(window, kMsgChar, static_cast<uint64_t>(character), flags,
              modifiers);
}

void DeliverButton(WindowId window,
                   int button,
                   bool press,
                   int x,
                   int y,
                   uint32_t x_state,
                   uint32_t time_ms) {
  const uint32_t modifiers = ModifiersFromState(x_state);
  uint32_t message = 0;
  uint32_t mask = 0;
  switch (button) {
    case 1:
      message = press ? (IsDoubleClick(window, x, y, time_ms)
                             ? kMsgLButtonDblClk
                             : kMsgLButtonDown)
                      : kMsgLButtonUp;
      mask = Button1Mask;
      break;
    case 2:
      message = press ? kMsgMButtonDown : kMsgMButtonUp;
      mask = Button2Mask;
      break;
    case 3:
      message = press ? kMsgRButtonDown : kMsgRButtonUp;
      mask = Button3Mask;
      break;
    case 4:
    case 5: {
      if (!press)
        return;
      // One notch (120) up or down in the high word.
      const uint64_t delta = button == 4 ? 120 : static_cast<uint16_t>(-120);
      PostInput(window, kMsgMouseWheel, (delta << 16) | MouseKeys(x_state),
                MakePointParam(x, y), modifiers);
      return;
    }
    default:
      return;
  }
  // Like the key state, the buttons in wParam are those after the event.
  const uint32_t after = press ? (x_state | mask) : (x_state & ~mask);
  PostInput(window, message, MouseKeys(after), MakePointParam(x, y), modifiers);
}

void DeliverMotion(WindowId window,
                   int x,
                   int y,
                   uint32_t x_state,
                   int64_t now_ms) {
  NotePointerMotion(window, now_ms);
  PostInput(window, kMsgMouseMove, MouseKeys(x_state), MakePointParam(x, y),
            ModifiersFromState(x_state));
}

void DeliverLeave(WindowId window) {
  NotePointerLeave(window);
}

void DeliverFocus(WindowId window, bool in) {
  PostInput(window, in ? kMsgSetFocus : kMsgKillFocus, 0, 0, 0);
}

}  // namespace internal
}  // namespace nyx_os
