// The overlay windows on the headless desktop: the display window's band
// and warning, the whiteboard's place, background and close request, and
// the placement and picture of the two highlight windows.

#include "src/nyxbase/annotation/win/overlaywindows.h"

#include <cairo.h>
#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <string>

#include "gtest/gtest.h"
#include "nyx_os/layered_window.h"
#include "src/nyxbase/annotation/annotationcapture.h"
#include "src/nyxbase/annotation/testing/recording_annotation_module.h"
#include "src/nyxbase/annotation/win/backgroundimage.h"
#include "src/nyxbase/annotation/win/testing/window_fixture.h"
#include "toolskin/toolskin.h"

namespace rtcimp {
namespace {

// Test picture folder, under NYX_SOURCE_ROOT when that is set and otherwise relative to the
// working directory. It ends in a slash, so callers append a bare file name.
std::string Backgrounds() {
  const char* root = getenv("NYX_SOURCE_ROOT");
  return std::string(root ? root : ".") +
         "/sdk/nyxbase/src/nyxbase/annotation/win/testdata/backgrounds/";
}

// The base class installs the headless screen before these members exist and removes it after they
// are gone. module_ must stay declared ahead of capture_, which is built with its address.
class OverlayTest : public WindowFixture {
 protected:
  RecordingAnnotationModule module_;
  AnnotationCapture capture_{&module_};
};

bool Green(uint32_t p) {
  return p == 0xFF49CD61u;  // (73, 205, 97), opaque
}

TEST_F(OverlayTest, DisplayBandLiesJustOutsideTheDisplayRect) {
  DisplayWindowWTL display(&capture_);
  // The display rect is set before the window exists, so the band has to be there from the first
  // picture on.
  display.SetDisplayRect(tagRect(100, 100, 300, 200));
  ASSERT_TRUE(display.CreateWindowAt(0, {0, 0, 800, 600}, "DisplayWindowWTL",
                                     nyx_os::kExLayered));
  // What the tools painted inside stays under a render.
  display.PaintOnSurface([](cairo_t* cr) {
    // A blue square covering 150 to 159 both ways, well inside the display rect; its middle, (155,
    // 155), is probed after the render.
    cairo_set_source_rgb(cr, 0, 0, 1);
    cairo_rectangle(cr, 150, 150, 10, 10);
    cairo_fill(cr);
  });
  display.render();
  const nyx_os::WindowId w = display.hwnd();
  // The band is 20 pixels wide. Around (100, 100, 300, 200) it covers x 80 to 319 and y 80 to 219,
  // since right and bottom edges are exclusive. Hence 319 is green and 320 is not, and the display
  // rect's own corner pixels (100, 100) and (299, 199) stay free of it.
  struct Probe {
    int x, y;
    bool green;
  } probes[] = {{80, 80, true},    {319, 219, true}, {80, 150, true},
                {99, 150, true},   {300, 150, true}, {200, 219, true},
                {79, 150, false},  {320, 150, false}, {200, 79, false},
                {200, 220, false}, {100, 100, false}, {299, 199, false}};
  for (const Probe& p : probes)
    EXPECT_EQ(p.green, Green(screen_.GetPixel(w, p.x, p.y))) << p.x << "," << p.y;
  EXPECT_EQ(0xFF0000FFu, screen_.GetPixel(w, 155, 155));
  // Alpha 0 inside the band: with a display rect set, neither a warning nor a backdrop covers the
  // shared picture.
  EXPECT_EQ(0u, screen_.GetPixel(w, 200, 120));

  // A print request copies the picture from the surface's origin.
  cairo_surface_t* copy = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 800, 600);
  // The message carries the pointer to the target surface in its first parameter, so the surface
  // must outlive the call. It is destroyed after the last read of its pixels.
  ASSERT_TRUE(nyx_os::SendWindowMessage(
      w, kMsgPrint, reinterpret_cast<uintptr_t>(copy), 0x12 /* ignored */));
  const uint32_t* px =
      reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(copy));
  // The stride is in bytes and may be more than the width needs, so rows are stepped by stride / 4
  // pixels and not by 800.
  const int row = cairo_image_surface_get_stride(copy) / 4;
  EXPECT_EQ(0xFF0000FFu, px[155 * row + 155]);
  EXPECT_TRUE(Green(px[80 * row + 80]));
  cairo_surface_destroy(copy);
}

// No display rect is given before creation, so the window starts with an empty one and has to show
// its warning without a further call.
TEST_F(OverlayTest, EmptyDisplayRectShowsTheWarningText) {
  DisplayWindowWTL display(&capture_);
  ASSERT_TRUE(display.CreateWindowAt(0, {0, 0, 800, 600}, "DisplayWindowWTL",
                                     nyx_os::kExLayered));
  // Samples every second pixel both ways, 400 x 300 in all, and counts those more than half
  // opaque. The shift binds before the comparison, so each sample adds 0 or 1.
  int dark = 0;
  for (int y = 0; y < 600; y += 2)
    for (int x = 0; x < 800; x += 2)
      dark += screen_.GetPixel(display.hwnd(), x, y) >> 24 > 0x80;
  // A floor and not an exact count, because the number of covered pixels depends on how the text
  // is rasterised.
  EXPECT_GT(dark, 200);
  // A display rect as large as the window leaves no room for the band, and the warning has to go
  // as well, so the centre turns clear.
  display.SetDisplayRect(tagRect(0, 0, 800, 600));
  display.redraw();
  EXPECT_EQ(0u, screen_.GetPixel(display.hwnd(), 400, 300));
}

TEST_F(OverlayTest, WhiteboardSitsFiftyPixelsOnAndReportsCloseOnce) {
  WhiteboardWindowWTL board(&capture_);
  const nyx_os::WindowId parent = screen_.AddWindow(1920, 1080);
  // The given rect is 800 x 600 at (100, 100). The window keeps that size and moves 50 pixels
  // right and down, to (150, 150).
  const nyx_os::WindowId w =
      board.CreateWhiteboard(parent, tagRect(100, 100, 900, 700));
  ASSERT_NE(0u, w);
  EXPECT_TRUE(screen_.IsShown(w));
  EXPECT_EQ("Whiteboard", screen_.TitleOf(w));
  EXPECT_EQ(parent, board.parent());
  nyx_os::Rect r;
  ASSERT_TRUE(nyx_os::GetWindowScreenRect(w, &r));
  EXPECT_EQ(150, r.left);
  EXPECT_EQ(150, r.top);
  EXPECT_EQ(800, r.width());
  EXPECT_EQ(600, r.height());

  // A close request is passed on to the module and does not destroy the window, which is why the
  // board must still be a window afterwards.
  ASSERT_TRUE(nyx_os::SendWindowMessage(w, nyx_os::kMsgClose, 0, 0));
  EXPECT_TRUE(board.IsWindow());
  // Comparing the whole call list proves both that the report came once and that the module heard
  // nothing else.
  EXPECT_EQ(std::vector<std::string>{"OnWhiteBoardClosed"}, module_.calls());
}

// A PNG of |width| x 1 pixels: an opaque green one, a half-transparent
// red one, then clear ones.
std::string WriteIcon(const std::string& name, int width) {
  // A new cairo image surface starts cleared, so the pixels that are not set below stay
  // transparent.
  cairo_surface_t* s =
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, 1);
  // Cairo wants a flush before its pixels are touched directly and mark_dirty after, or it may
  // work from stale contents.
  cairo_surface_flush(s);
  uint32_t* p = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(s));
  p[0] = 0xFF00FF00u;
  p[1] = 0x80800000u;  // premultiplied: straight red at alpha 0x80
  cairo_surface_mark_dirty(s);
  const std::string path = ::testing::TempDir() + name;
  // PNG holds straight alpha, so cairo divides the colour by alpha while writing: red 0x80 at
  // alpha 0x80 becomes 0xFF. That is why the test expects 0x80FF0000 and not the value stored
  // above.
  cairo_surface_write_to_png(s, path.c_str());
  cairo_surface_destroy(s);
  return path;
}

TEST_F(OverlayTest, WhiteboardShowsTheProgramIconWithStraightAlpha) {
  const std::string good = WriteIcon("program_icon.png", 3);
  // One pixel over the icon's side limit, to show that a valid PNG can still be refused for its
  // size.
  const std::string large = WriteIcon("program_icon_large.png",
                                      nyx_os::kMaxIconSide + 1);
  const std::string bad = ::testing::TempDir() + "program_icon_bad.png";
  { std::ofstream(bad) << "not a picture"; }
  // An empty vector means the window must have no icon. The board itself still has to be created
  // in those cases.
  const struct {
    std::string file;
    std::vector<uint32_t> icon;
  } cases[] = {
      {good, {0xFF00FF00u, 0x80FF0000u, 0}},
      {large, {}},
      {bad, {}},
      {::testing::TempDir() + "no_such_icon.png", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    // The icon file is set before the board is made, because creating the board is what gives the
    // window its icon.
    nyx_os::SetProgramIconFile(c.file);
    WhiteboardWindowWTL board(&capture_);
    const nyx_os::WindowId w = board.CreateWhiteboard(0, tagRect(0, 0, 64, 48));
    ASSERT_NE(0u, w);
    int width = 0, height = 0;
    EXPECT_EQ(c.icon, screen_.IconOf(w, &width, &height));
    EXPECT_EQ(c.icon.empty() ? 0 : 3, width);
  }
  nyx_os::SetProgramIconFile("");
  for (const std::string& f : {good, large, bad})
    remove(f.c_str());
}

TEST_F(OverlayTest, WhiteboardBackgroundColourAndPictures) {
  WhiteboardWindowWTL board(&capture_);
  const nyx_os::WindowId w = board.CreateWhiteboard(0, tagRect(0, 0, 64, 48));
  // Alpha is ignored: the board is red.
  board.SetBackgroundColor(tagColor(255, 0, 0, 0));
  // Shows the colour just set. The refused pictures below rely on it, as they must fall back to
  // this red.
  board.DrawBackground();
  EXPECT_EQ(0xFFFF0000u, screen_.GetPixel(w, 10, 10));

  // The order matters: the refused files follow red.jpg, so a picture wrongly kept from the case
  // before would show 0x33 in green and blue where the plain board has 0, well outside the
  // tolerance.
  struct Case {
    const char* file;
    uint32_t centre;
    bool decoded;
  } cases[] = {
      {"blue.png", 0xFF3366CCu, true},
      {"red.jpg", 0xFFCC3333u, true},
      {"too_wide.png", 0xFFFF0000u, false},
      {"too_wide.jpg", 0xFFFF0000u, false},
      {"missing.png", 0xFFFF0000u, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // No DrawBackground call follows, so setting the file has to repaint the board by itself.
    board.SetBackgroundFile(Backgrounds() + c.file, true);
    EXPECT_EQ(c.decoded, board.HasBackgroundPicture());
    const uint32_t p = screen_.GetPixel(w, 32, 24);
    // Blue, green and red are compared one by one with a tolerance of 6, because JPEG is lossy and
    // a decoded colour may be slightly off.
    for (int shift : {0, 8, 16}) {
      EXPECT_NEAR(static_cast<int>((c.centre >> shift) & 0xFF),
                  static_cast<int>((p >> shift) & 0xFF), 6);
    }
  }

  // The picture is decoded once: a paint after the file is gone still
  // shows it.
  const std::string copy = ::testing::TempDir() + "board_background.png";
  {
    // The enclosing scope closes both streams, so the copy is complete on disk before the board
    // reads it.
    std::ifstream in(Backgrounds() + "blue.png", std::ios::binary);
    std::ofstream out(copy, std::ios::binary);
    out << in.rdbuf();
  }
  board.SetBackgroundFile(copy, true);
  // The removal itself is asserted: were the file still there, a board that read it again on paint
  // would pass unnoticed.
  ASSERT_EQ(0, remove(copy.c_str()));
  ASSERT_TRUE(nyx_os::SendWindowMessage(w, nyx_os::kMsgPaint, 0, 0));
  // Green alone tells the two outcomes apart: the picture has 0x66 there, the red board 0.
  EXPECT_NEAR(0x66, static_cast<int>((screen_.GetPixel(w, 32, 24) >> 8) & 0xFF),
              6);
}

TEST_F(OverlayTest, HighlightTextPlacesItsTagAndRepaintsOnlyOnChange) {
  HighlightTextWindowWTL text(&capture_);
  ASSERT_TRUE(text.CreateWindowAt(0, {0, 0, 80, 32}, "HighlightText",
                                  nyx_os::kExLayered | nyx_os::kExTopmost));
  // The transparent style was not asked for at creation; the window adds it by itself.
  EXPECT_EQ(nyx_os::kExLayered | nyx_os::kExTopmost | nyx_os::kExTransparent,
            nyx_os::GetWindowExStyle(text.hwnd()));
  // The two points are opposite corners, so (10, 20) and (110, 52) give a window of 100 x 32.
  text.SetPosition(tagPoint(10, 20), tagPoint(110, 52), false);
  nyx_os::Rect r;
  ASSERT_TRUE(nyx_os::GetWindowScreenRect(text.hwnd(), &r));
  EXPECT_EQ(10, r.left);
  EXPECT_EQ(20, r.top);
  EXPECT_EQ(100, r.width());
  EXPECT_EQ(32, r.height());
  // For 100 x 32 the head takes half the height, so the body ends at 100 - 16 = 84. It runs from a
  // quarter of the height, 8, to three quarters, 24, the same figures TagPoints uses.
  const tagRect body = HighlightTextWindowWTL::TextBody(100, 32);
  EXPECT_EQ(tagRect(0, 8, 84, 24), body);

  // Creation and placement may have drawn already, so redraws are counted from here. A new colour
  // and a new text cost one each; repeating both costs none.
  const int redraws = text.redraws();
  text.SetColor(tagColor(255, 0, 0, 255));
  text.SetText("Alice...");
  EXPECT_EQ(redraws + 2, text.redraws());
  text.SetColor(tagColor(255, 0, 0, 255));
  text.SetText("Alice...");
  EXPECT_EQ(redraws + 2, text.redraws());
  // The tag is red around the text and clear beyond its point.
  EXPECT_EQ(0xFFFF0000u, screen_.GetPixel(text.hwnd(), 2, 12));
  // At y = 2 the head's slanted edge, from (84, 0) to (100, 16), has reached x = 86, so 98 lies
  // beyond it. The next probe, (2, 2), lies above the body.
  EXPECT_EQ(0u, screen_.GetPixel(text.hwnd(), 98, 2));
  EXPECT_EQ(0u, screen_.GetPixel(text.hwnd(), 2, 2));
}

TEST_F(OverlayTest, HighlightPointCentresItsPictureOnThePoint) {
  HighlightPointBitmapWindowWTL point(&capture_);
  ASSERT_TRUE(point.CreateWindowAt(0, {0, 0, 1, 1}, "HighlightPoint",
                                   nyx_os::kExLayered | nyx_os::kExTopmost));
  nyx_os::Rect r;
  ASSERT_TRUE(nyx_os::GetWindowScreenRect(point.hwnd(), &r));
  // The window was asked for at 1 x 1, so its size comes from the picture.
  EXPECT_EQ(31, r.width());  // the hover picture's size
  point.SetPoint(tagPoint(500, 400), true);
  ASSERT_TRUE(nyx_os::GetWindowScreenRect(point.hwnd(), &r));
  // The window reaches 31 / 2 = 15 pixels to either side of the point, from 485 to 515 across and
  // 385 to 415 down. It is therefore 30 wide, one less than the picture.
  EXPECT_EQ(485, r.left);
  EXPECT_EQ(385, r.top);
  EXPECT_EQ(30, r.width());
  EXPECT_EQ(30, r.height());
  // A pixel near the left edge at mid height, where the two pictures differ in alpha. Comparing
  // them with each other keeps exact picture colours out of the test.
  const uint32_t hover_alpha = Alpha(point.hwnd(), 3, 15);
  point.SetHover(false);
  EXPECT_GT(Alpha(point.hwnd(), 3, 15), hover_alpha);  // the hit picture
}

TEST_F(OverlayTest, HighlightPointWithoutPicturesNeverMoves) {
  // The folder is changed around the constructor alone, so the test relies on the pictures being
  // looked up there and not at window creation.
  toolskin::SetPictureFolderForTesting("/nonexistent/toolskin");
  HighlightPointBitmapWindowWTL point(&capture_);
  toolskin::SetPictureFolderForTesting("");
  ASSERT_TRUE(point.CreateWindowAt(0, {7, 8, 17, 18}, "HighlightPoint",
                                   nyx_os::kExLayered));
  point.SetPoint(tagPoint(500, 400), true);
  nyx_os::Rect r;
  ASSERT_TRUE(nyx_os::GetWindowScreenRect(point.hwnd(), &r));
  // SetPoint asked for (500, 400), yet the window keeps the place it was created at and shows
  // nothing.
  EXPECT_EQ(7, r.left);
  EXPECT_EQ(0u, screen_.GetPixel(point.hwnd(), 5, 5));
}

TEST(BackgroundImageTest, DecodesPngAndJpegWithinTheSizeLimit) {
  struct Case {
    const char* file;
    int width;  // 0: refused
  } cases[] = {{"blue.png", 16}, {"red.jpg", 16}, {"too_wide.png", 0},
               {"too_wide.jpg", 0}, {"missing.png", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // The caller owns the returned surface and must destroy it; null stands for a refused or
    // missing file and is compared as width 0.
    cairo_surface_t* s = LoadBackgroundImage(Backgrounds() + c.file);
    EXPECT_EQ(c.width, s ? cairo_image_surface_get_width(s) : 0);
    if (s)
      cairo_surface_destroy(s);
  }
  const uint8_t junk[] = {0xFF, 0xD8, 0xFF, 0xE0, 0, 0x10, 'J', 'F'};
  // Input too short to be a picture, and no input at all, must both give null.
  EXPECT_EQ(nullptr, DecodeBackgroundImage(junk, sizeof(junk)));
  EXPECT_EQ(nullptr, DecodeBackgroundImage(nullptr, 0));
}

// A PNG whose chunks claim more bytes than the file holds is no picture.
// (That it is refused before the reader allocates the claimed length is
// the fuzz target's check: it watches the largest allocation.)
TEST(BackgroundImageTest, APngWhoseChunkOverrunsTheFileIsRefused) {
  std::ifstream in(Backgrounds() + "blue.png", std::ios::binary);
  const std::string png((std::istreambuf_iterator<char>(in)),
                        std::istreambuf_iterator<char>());
  // Guards the offsets below: the edits write at byte 33 and the sizes are computed by
  // subtraction, which would wrap round on a shorter file.
  ASSERT_GT(png.size(), 33u);
  // The chunk after the header (IHDR: 8 + 4 + 4 + 13 + 4 bytes in).
  const size_t second = 33;
  // Overwrites the second chunk's length, high byte first as PNG stores it: 0x6F000025 becomes 6F
  // 00 00 25. A chunk's checksum does not cover its length, so it needs no repair.
  auto withLength = [&](uint32_t length) {
    std::string out = png;
    for (int i = 0; i < 4; ++i)
      out[second + i] = static_cast<char>(length >> (24 - 8 * i));
    return out;
  };
  // The unedited file comes first, to show that refusals are due to the edits. A chunk has 12
  // bytes besides its data, so size - 33 - 12 is the longest length that fits and one more
  // overruns. Cutting 20 bytes removes the 12-byte end chunk and 8 bytes of the one before.
  struct Case {
    const char* name;
    std::string bytes;
    bool decoded;
  } cases[] = {
      {"as it is", png, true},
      {"a length of 1.8 GB", withLength(0x6F000025), false},
      {"one byte past the end", withLength(static_cast<uint32_t>(
                                    png.size() - second - 12 + 1)), false},
      {"cut inside its image data", png.substr(0, png.size() - 20), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cairo_surface_t* s = DecodeBackgroundImage(
        reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size());
    EXPECT_EQ(c.decoded, s != nullptr);
    if (s)
      cairo_surface_destroy(s);
  }
}

}  // namespace
}  // namespace rtcimp
