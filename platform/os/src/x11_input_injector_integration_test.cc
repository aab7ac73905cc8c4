// The XTest injector against a real X server: the pointer lands where the
// normalised position says (read back by xdotool), and keys with their
// shift state reach a small X client as the characters they type.

#include <stdio.h>

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "nyx_os/input_injector.h"
#include "nyx_os/testing/outside_tool.h"
#include "nyx_os/testing/xvfb_server.h"
#include "nyx_os/window_messages.h"

// After gtest: X's macros (None, Bool) clash with its names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace nyx_os {
namespace {

class XTestInputInjectorTest : public testing::Test {
 protected:
  void SetUp() override {
    NYX_REQUIRE_TOOL(XvfbServer::Available(), "Xvfb");
    NYX_REQUIRE_TOOL(test_tools::OnPath("xdotool"), "xdotool");
    std::string error;
    ASSERT_TRUE(server_.Start(&error, -1, "1920x1080x24")) << error;
    injector_ = CreateXTestInputInjector(server_.name().c_str());
  }
  void TearDown() override {
    if (client_)
      XCloseDisplay(client_);
    injector_.reset();
    server_.Stop();
  }

  // What xdotool reports of the pointer: "x:960 y:540".
  std::string MouseLocation() {
    const std::string command = "DISPLAY=" + server_.name() +
                                " xdotool getmouselocation --shell";
    FILE* out = popen(command.c_str(), "r");
    if (!out)
      return std::string();
    std::string x, y;
    char line[128];
    while (fgets(line, sizeof(line), out)) {
      std::string text(line);
      if (!text.empty() && text.back() == '\n')
        text.pop_back();
      if (text.compare(0, 2, "X=") == 0)
        x = text.substr(2);
      else if (text.compare(0, 2, "Y=") == 0)
        y = text.substr(2);
    }
    pclose(out);
    return "x:" + x + " y:" + y;
  }

  // A mapped window of the test's own client that has the keyboard focus.
  void OpenClientWindow() {
    client_ = XOpenDisplay(server_.name().c_str());
    ASSERT_NE(nullptr, client_);
    const int screen = DefaultScreen(client_);
    window_ = XCreateSimpleWindow(client_, RootWindow(client_, screen), 100,
                                  100, 400, 300, 0, 0, 0);
    XSelectInput(client_, window_,
                 KeyPressMask | ButtonPressMask | ExposureMask);
    XMapWindow(client_, window_);
    XEvent event;
    do {
      XNextEvent(client_, &event);
    } while (event.type != Expose);
    XSetInputFocus(client_, window_, RevertToParent, CurrentTime);
    XSync(client_, False);
  }

  // The events of the client window until |count| key presses and button
  // presses came: the typed text and the clicks as "b1 at 300,200".
  void ReadInput(size_t count, std::string* typed, std::string* clicks) {
    size_t seen = 0;
    while (seen < count) {
      XEvent event;
      XNextEvent(client_, &event);
      if (event.type == KeyPress) {
        char buffer[8];
        KeySym keysym;
        const int n = XLookupString(&event.xkey, buffer, sizeof(buffer),
                                    &keysym, nullptr);
        typed->append(buffer, n);
        ++seen;
      } else if (event.type == ButtonPress) {
        *clicks += "b" + std::to_string(event.xbutton.button) + " at " +
                   std::to_string(event.xbutton.x) + "," +
                   std::to_string(event.xbutton.y) + ";";
        ++seen;
      }
    }
  }

  XvfbServer server_;
  std::unique_ptr<InputInjector> injector_;
  Display* client_ = nullptr;
  Window window_ = 0;
};

TEST_F(XTestInputInjectorTest, NormalisedPositionsLandOnTheirPixels) {
  struct Case {
    int x, y;
    const char* location;
  };
  const Case cases[] = {{32767, 32767, "x:960 y:540"},
                        {0, 0, "x:0 y:0"},
                        {65535, 65535, "x:1919 y:1079"},
                        // Out of range: held at the edges.
                        {70000, -5, "x:1919 y:0"}};
  for (const Case& c : cases) {
    ASSERT_TRUE(injector_->MoveTo(c.x, c.y));
    EXPECT_EQ(c.location, MouseLocation()) << c.x << "," << c.y;
  }
}

TEST_F(XTestInputInjectorTest, ClicksAndShiftedKeysReachTheFocusedClient) {
  OpenClientWindow();
  // The window's (300, 200) is the desktop's (400, 300).
  ASSERT_TRUE(injector_->MoveTo(400 * 65535 / 1920 + 1, 300 * 65535 / 1080 + 1));
  ASSERT_TRUE(injector_->Button(MouseButton::kLeft, true));
  ASSERT_TRUE(injector_->Button(MouseButton::kLeft, false));
  ASSERT_TRUE(injector_->Button(MouseButton::kRight, true));
  ASSERT_TRUE(injector_->Button(MouseButton::kRight, false));
  // "A!" typed as Shift+A and Shift+1, then "b".
  const int keys[][2] = {{kVkShift, 1}, {'A', 1}, {'A', 0}, {kVkShift, 0},
                         {kVkShift, 1}, {'1', 1}, {'1', 0}, {kVkShift, 0},
                         {'B', 1},      {'B', 0}};
  for (const auto& key : keys)
    ASSERT_TRUE(injector_->Key(key[0], key[1] != 0));
  std::string typed, clicks;
  // Shift presses are key presses too, typing nothing.
  ReadInput(2 + 5, &typed, &clicks);
  EXPECT_EQ("A!b", typed);
  EXPECT_EQ("b1 at 300,200;b3 at 300,200;", clicks);
}

TEST_F(XTestInputInjectorTest, UnknownKeysAndMissingDisplaysFail) {
  EXPECT_FALSE(injector_->Key(0xFF, true));
  server_.Stop();
  EXPECT_FALSE(injector_->MoveTo(0, 0));
  EXPECT_FALSE(CreateXTestInputInjector(":9999")->MoveTo(0, 0));
}

TEST(VirtualKeyOfCharacterTest, UsLayoutWithShiftStates) {
  struct Case {
    char c;
    int key;
  };
  const Case cases[] = {
      {'a', 'A'}, {'z', 'Z'}, {'A', 'A' | kKeyScanShift}, {'7', '7'},
      {'!', '1' | kKeyScanShift}, {')', '0' | kKeyScanShift},
      {' ', 32}, {';', 0xBA}, {':', 0xBA | kKeyScanShift},
      {'"', 0xDE | kKeyScanShift}, {'\r', 13}, {'\x01', -1},
      {static_cast<char>(0xE9), -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.key, VirtualKeyOfCharacter(c.c)) << static_cast<int>(c.c);
}

}  // namespace
}  // namespace nyx_os
