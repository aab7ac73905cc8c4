/*
 * Tests the render module and its window renderer against a virtual screen whose pixels can be
 * read back. Most tests run stepped: a test hands a frame to a channel, calls the drawing pass
 * itself and then compares pixels, so no thread or clock decides the outcome. Frames usually go
 * straight to a channel made on the renderer; a few tests take the full way through the module and
 * its incoming stream. The presenter is a global setting, so it has to be installed before a
 * renderer starts and removed after the module is gone.
 */
#include "webrtc/modules/video_render/video_render_impl.h"

#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <map>
#include <memory>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "libyuv.h"
#include "nyx_os/virtual_window_presenter.h"
#include "webrtc/modules/video_render/video_render_windows_impl.h"
#include "webrtc/system_wrappers/include/tick_util.h"

namespace webrtc {
namespace {

// Colours as 0xAARRGGBB and their I420 values (BT.601 studio range).
struct Colour {
  uint8_t y, u, v;
  uint32_t argb;
};
const Colour kRed = {81, 90, 240, 0xFFFF0000};
const Colour kGreen = {145, 54, 34, 0xFF00FF00};
const Colour kBlue = {41, 240, 110, 0xFF0000FF};

// Horizontal bands of colours, top to bottom, of the given row counts.
VideoFrame Bands(int width,
                 const std::vector<std::pair<Colour, int>>& bands,
                 int64_t render_time_ms = 0) {
  // The frame is as tall as its bands together, so the callers choose the row counts to add up to
  // the size they want.
  int height = 0;
  for (const auto& b : bands)
    height += b.second;
  VideoFrame frame;
  // Rounded up, so an odd width keeps a chroma sample for its last column: 5 pixels need 3.
  frame.CreateEmptyFrame(width, height, width, (width + 1) / 2,
                         (width + 1) / 2);
  int y = 0;
  for (const auto& b : bands) {
    // |y| runs on from band to band. Two rows share a chroma row and the later one wins, so bands
    // of even height keep their colours apart.
    for (int r = 0; r < b.second; ++r, ++y) {
      // Rows are a stride apart but only the width is filled, which leaves any padding alone.
      memset(frame.buffer(kYPlane) + y * frame.stride(kYPlane), b.first.y,
             width);
      memset(frame.buffer(kUPlane) + (y / 2) * frame.stride(kUPlane), b.first.u,
             (width + 1) / 2);
      memset(frame.buffer(kVPlane) + (y / 2) * frame.stride(kVPlane), b.first.v,
             (width + 1) / 2);
    }
  }
  frame.set_render_time_ms(render_time_ms);
  return frame;
}

VideoFrame Solid(int width, int height, Colour c) {
  return Bands(width, {{c, height}});
}

// Near the colour (the conversion and the filter round a little).
::testing::AssertionResult Near(uint32_t expected, uint32_t actual) {
  // Compares the four bytes one by one, alpha included. A difference of 12 passes and 13 fails:
  // 0xF3 is near 0xFF, 0xF2 is not.
  for (int shift = 0; shift < 32; shift += 8) {
    const int e = (expected >> shift) & 0xFF;
    const int a = (actual >> shift) & 0xFF;
    if (abs(e - a) > 12) {
      char text[64];
      snprintf(text, sizeof(text), "expected 0x%08X, got 0x%08X", expected,
               actual);
      return ::testing::AssertionFailure() << text;
    }
  }
  return ::testing::AssertionSuccess();
}

// A bitmap over |bits|, |bpp| bits a pixel.
RenderBitmap Bitmap(int width, int height, int bpp, const void* bits) {
  // The bitmap refers to |bits| without copying, so the caller must keep them alive while it is in
  // use.
  RenderBitmap bitmap;
  bitmap.width = width;
  bitmap.height = height;
  bitmap.bits_per_pixel = bpp;
  bitmap.bits = static_cast<const uint8_t*>(bits);
  return bitmap;
}

// Goes through uintptr_t to widen the id to the size of a pointer; the result stands for a window,
// not for memory.
void* Handle(nyx_os::WindowId id) {
  return reinterpret_cast<void*>(static_cast<uintptr_t>(id));
}

// Holds a virtual screen with one window and a module over a stepped renderer. The tests keep raw
// access to that renderer through d3d_, for what the module does not offer.
class VideoRenderTest : public ::testing::Test {
 protected:
  // Builds the set in order of need: presenter, window, renderer, module. Tests may call it again
  // for another screen size. A failed assertion leaves this helper only, not the test that called
  // it.
  void SetUpScreen(int screen_w, int screen_h, int win_w, int win_h) {
    screen_.reset(new nyx_os::VirtualWindowPresenter(screen_w, screen_h));
    nyx_os::SetWindowPresenter(screen_.get());
    window_ = screen_->AddWindow(win_w, win_h);
    std::unique_ptr<VideoRenderWindowsImpl> renderer(
        new VideoRenderWindowsImpl(1, Handle(window_), false));
    // Stepped: a pass runs when the test asks for one, through Draw().
    ASSERT_EQ(0, renderer->InitStepped());
    // Taken before the renderer moves into the module, which owns it from then on; d3d_ is valid
    // for as long as module_ is.
    d3d_ = renderer->renderer();
    module_.reset(new ModuleVideoRenderImpl(1, Handle(window_), false,
                                            std::move(renderer)));
  }
  // The default screen and window are of equal size, so the pixel positions in the tests are those
  // of a 1280x480 area.
  void SetUp() override { SetUpScreen(1280, 480, 1280, 480); }
  // The module goes first, while its presenter is still installed; screen_ itself is destroyed
  // later, with the fixture.
  void TearDown() override {
    module_.reset();
    nyx_os::SetWindowPresenter(nullptr);
  }
  uint32_t Pixel(int x, int y) { return screen_->GetPixel(window_, x, y); }
  // Adds a stream whose channel gets frames straight from the test.
  Direct3D9Channel* AddChannel(uint32_t id,
                               uint32_t z,
                               float l,
                               float t,
                               float r,
                               float b) {
    // Made on the renderer directly, so module_ has no stream of this id and its per-stream
    // methods do not find it.
    return d3d_->CreateChannel(id, z, l, t, r, b);
  }
  // A pass that finds nothing new also counts as success; tests that care look at the present
  // count.
  void Draw() { EXPECT_TRUE(d3d_->ScreenUpdatePass()); }

  std::unique_ptr<nyx_os::VirtualWindowPresenter> screen_;
  nyx_os::WindowId window_ = 0;
  Direct3D9Renderer* d3d_ = nullptr;
  std::unique_ptr<ModuleVideoRenderImpl> module_;
};

// A 640x480 frame already has the window's height, so it keeps its size and is centred: it starts
// at (1280 - 640) / 2 = 320, which is 0.25 of the width, and ends at 960, or 0.75. The probes at x
// = 330 and 950 lie 10 pixels inside those edges, and those at 100 and 1180 in the black bars.
TEST_F(VideoRenderTest, FitModeCentresTheFrameBetweenBars) {
  Direct3D9Channel* channel = AddChannel(1, 0, 0, 0, 1, 1);
  ASSERT_TRUE(d3d_->SetStreamRenderMode(1, kRenderFit));
  ASSERT_EQ(0, d3d_->UpdateWindowSize());
  ASSERT_EQ(0, channel->RenderFrame(1, Solid(640, 480, kRed)));
  Draw();
  uint32_t z;
  float l, t, r, b;
  ASSERT_EQ(0, d3d_->GetStreamSettings(1, 0, z, l, t, r, b));
  EXPECT_FLOAT_EQ(0.25f, l);
  EXPECT_FLOAT_EQ(0.75f, r);
  EXPECT_FLOAT_EQ(0.0f, t);
  EXPECT_FLOAT_EQ(1.0f, b);
  EXPECT_TRUE(Near(0xFF000000, Pixel(100, 240)));
  EXPECT_TRUE(Near(0xFF000000, Pixel(1180, 240)));
  EXPECT_TRUE(Near(kRed.argb, Pixel(330, 240)));
  EXPECT_TRUE(Near(kRed.argb, Pixel(950, 10)));
  EXPECT_EQ(kRenderFit, d3d_->GetStreamRenderMode(1));
  // An id without a channel is answered with stretch, not with an error.
  EXPECT_EQ(kRenderStretch, d3d_->GetStreamRenderMode(9));
}

// The window is twice as wide as the frame, so at that scale 240 of the 480 rows fit and 120 are
// cut at the top and at the bottom. Green or blue at an edge would mean that the crop is off.
TEST_F(VideoRenderTest, FillModeCropsTheMiddleRowsToTheRegion) {
  Direct3D9Channel* channel = AddChannel(1, 0, 0, 0, 1, 1);
  ASSERT_TRUE(d3d_->SetStreamRenderMode(1, kRenderFill));
  ASSERT_EQ(0, d3d_->UpdateWindowSize());
  // 640x480 into 1280x480: 640x240 from row 120 shows, the red band.
  ASSERT_EQ(0, channel->RenderFrame(
                   1, Bands(640, {{kGreen, 120}, {kRed, 240}, {kBlue, 120}})));
  // The channel takes the size of the cropped picture, not that of the frame it was given.
  EXPECT_EQ(640, channel->width());
  EXPECT_EQ(240, channel->height());
  Draw();
  for (int y : {1, 240, 478}) {
    for (int x : {1, 640, 1278})
      EXPECT_TRUE(Near(kRed.argb, Pixel(x, y))) << x << "," << y;
  }
}

// No mode is set, so this shows the default. The rectangle covers x from 640 and y up to 240; a
// 4:3 frame fills it without keeping its shape, and the two black probes lie below it and to its
// left.
TEST_F(VideoRenderTest, StretchModeFillsTheConfiguredRectangle) {
  Direct3D9Channel* channel = AddChannel(1, 0, 0.5f, 0, 1, 0.5f);
  ASSERT_EQ(0, d3d_->UpdateWindowSize());
  ASSERT_EQ(0, channel->RenderFrame(1, Solid(640, 480, kBlue)));
  Draw();
  EXPECT_TRUE(Near(kBlue.argb, Pixel(960, 100)));
  EXPECT_TRUE(Near(kBlue.argb, Pixel(645, 5)));
  EXPECT_TRUE(Near(0xFF000000, Pixel(960, 300)));
  EXPECT_TRUE(Near(0xFF000000, Pixel(300, 100)));
}

// The front stream covers x up to 768 and the back one starts at 512. At 640 they overlap, and red
// must win even though the blue frame arrived later.
TEST_F(VideoRenderTest, LowerZOrderIsDrawnOnTop) {
  Direct3D9Channel* front = AddChannel(1, 0, 0, 0, 0.6f, 1);
  Direct3D9Channel* back = AddChannel(2, 1, 0.4f, 0, 1, 1);
  ASSERT_EQ(0, front->RenderFrame(1, Solid(320, 240, kRed)));
  ASSERT_EQ(0, back->RenderFrame(2, Solid(320, 240, kBlue)));
  Draw();
  EXPECT_TRUE(Near(kRed.argb, Pixel(100, 240)));
  EXPECT_TRUE(Near(kRed.argb, Pixel(640, 240)));  // the overlap
  EXPECT_TRUE(Near(kBlue.argb, Pixel(1100, 240)));
}

TEST_F(VideoRenderTest, OneFramePerChannelPerRefresh) {
  Direct3D9Channel* channel = AddChannel(1, 0, 0, 0, 1, 1);
  ASSERT_EQ(0, channel->RenderFrame(1, Solid(64, 48, kRed)));
  // The channel holds one picture until a pass has drawn it. The blue frame is refused, not
  // queued, so the pass below still shows red.
  EXPECT_EQ(-1, channel->RenderFrame(1, Solid(64, 48, kBlue)));
  Draw();
  EXPECT_EQ(1, screen_->PresentCount(window_));
  EXPECT_TRUE(Near(kRed.argb, Pixel(640, 240)));
  // Nothing new: nothing drawn.
  Draw();
  EXPECT_EQ(1, screen_->PresentCount(window_));
  ASSERT_EQ(0, channel->RenderFrame(1, Solid(64, 48, kBlue)));
  Draw();
  EXPECT_TRUE(Near(kBlue.argb, Pixel(640, 240)));
}

// If rows were copied at the frame's own 400 bytes, each would start further off and the picture
// would slant. Each band of 20 rows becomes 160 on screen, which puts the probes at y = 60, 240
// and 420 in one band each.
TEST_F(VideoRenderTest, FramesAreWrittenWithTheTexturesOwnPitch) {
  // 100 pixels: 400 bytes a row in the frame, 448 in the texture.
  Direct3D9Channel* channel = AddChannel(1, 0, 0, 0, 1, 1);
  ASSERT_EQ(0, channel->RenderFrame(
                   1, Bands(100, {{kGreen, 20}, {kRed, 20}, {kBlue, 20}})));
  // Guards the test itself: were the pitch 400 as well, a wrong copy would go unnoticed.
  ASSERT_NE(channel->Texture()->pitch(), 400);
  Draw();
  EXPECT_TRUE(Near(kGreen.argb, Pixel(640, 60)));
  EXPECT_TRUE(Near(kRed.argb, Pixel(640, 240)));
  EXPECT_TRUE(Near(kBlue.argb, Pixel(640, 420)));
  EXPECT_TRUE(Near(kBlue.argb, Pixel(1270, 470)));
}

TEST_F(VideoRenderTest, BitmapOverlayChecksItsArgumentsAndKeysOutAColour) {
  struct Case {
    int bpp;
    float l, t, r, b;
    int32_t result;
  };
  // In order: no width, no height, left below 0, right above 1, and a depth that is not supported.
  // The last two show that 24 and 32 bits with the full area are accepted.
  const Case kCases[] = {
      {32, 0.5f, 0, 0.5f, 1, -1}, {32, 0, 0.5f, 1, 0.5f, -1},
      {32, -0.1f, 0, 1, 1, -1},   {32, 0, 0, 1.1f, 1, -1},
      {16, 0, 0, 1, 1, -1},       {24, 0, 0, 1, 1, 0},
      {32, 0, 0, 1, 1, 0},
  };
  // Room for 8x8 pixels at 4 bytes, which is enough for the 24-bit case as well.
  std::vector<uint8_t> bits(8 * 8 * 4, 0x80);
  for (const Case& c : kCases) {
    RenderBitmap bitmap = Bitmap(8, 8, c.bpp, bits.data());
    EXPECT_EQ(c.result, module_->SetBitmap(&bitmap, 0, nullptr, c.l, c.t, c.r, c.b))
        << c.bpp << " " << c.l << " " << c.r;
  }

  // A 32-bit bitmap, bottom-up: its top row (the last in memory) is green,
  // the rest the key colour magenta, which lets the video show through.
  const uint32_t kMagenta = 0x00FF00FF;
  std::vector<uint32_t> pixels(4 * 16, kMagenta);
  // Rows 8 to 15 are last in memory and so land in the upper half of the window, y below 240. That
  // is why the probes at 60 and 200 expect green and those at 300 and 470 the red video.
  for (int y = 8; y < 16; ++y) {
    for (int x = 0; x < 4; ++x)
      pixels[y * 4 + x] = 0x0000FF00;
  }
  RenderBitmap bitmap = Bitmap(4, 16, 32, pixels.data());
  ASSERT_EQ(0, module_->SetBitmap(&bitmap, 0, &kMagenta, 0, 0, 1, 1));
  Direct3D9Channel* channel = AddChannel(1, 0, 0, 0, 1, 1);
  ASSERT_EQ(0, channel->RenderFrame(1, Solid(64, 48, kRed)));
  Draw();
  EXPECT_TRUE(Near(kGreen.argb, Pixel(640, 60)));
  EXPECT_TRUE(Near(kGreen.argb, Pixel(10, 200)));
  EXPECT_TRUE(Near(kRed.argb, Pixel(640, 300)));
  EXPECT_TRUE(Near(kRed.argb, Pixel(1270, 470)));

  // Null removes the overlay.
  ASSERT_EQ(0, module_->SetBitmap(nullptr, 0, nullptr, 0, 0, 1, 1));
  ASSERT_EQ(0, channel->RenderFrame(1, Solid(64, 48, kRed)));
  Draw();
  EXPECT_TRUE(Near(kRed.argb, Pixel(640, 60)));
}

// Takes the whole way through the module: a frame enters by the callback, waits in the stream and
// reaches the channel when the stream is processed.
TEST_F(VideoRenderTest, StreamsAreUniqueAndTimedByTheirIncomingStream) {
  VideoRenderCallback* intake = module_->AddIncomingRenderStream(5, 0, 0, 0, 1, 1);
  ASSERT_TRUE(intake);
  // The id alone decides: another z order and rectangle do not make the stream a new one, and the
  // count stays 1.
  EXPECT_FALSE(module_->AddIncomingRenderStream(5, 1, 0, 0, 0.5f, 0.5f));
  EXPECT_EQ(1u, module_->GetNumIncomingRenderStreams());
  EXPECT_TRUE(module_->HasIncomingRenderStream(5));
  uint32_t z = 9;
  float l, t, r, b;
  ASSERT_EQ(0, module_->GetIncomingRenderStreamProperties(5, z, l, t, r, b));
  EXPECT_EQ(0u, z);
  EXPECT_FLOAT_EQ(1.0f, r);

  IncomingVideoStream* stream = module_->stream(5);
  ASSERT_TRUE(stream);
  // Stepped as well, so the frame moves on when the test calls IncomingVideoStreamProcess and not
  // when a thread gets to it.
  ASSERT_EQ(0, stream->StartStepped());
  // Stamped with the current time, the frame is due at once, since the queue releases it at its
  // render time minus the delay.
  ASSERT_EQ(0, intake->RenderFrame(
                   5, Bands(64, {{kGreen, 48}}, TickTime::MillisecondTimestamp())));
  ASSERT_TRUE(stream->IncomingVideoStreamProcess());
  Draw();
  EXPECT_TRUE(Near(kGreen.argb, Pixel(640, 240)));

  EXPECT_EQ(-1, module_->RegisterRawFrameCallback(5, nullptr));
  EXPECT_EQ(-1, module_->FullScreenRender(nullptr, true));
  EXPECT_EQ(0, module_->ResetRender());
  EXPECT_EQ(-1, module_->DeleteIncomingRenderStream(6));
  EXPECT_EQ(0, module_->DeleteIncomingRenderStream(5));
  EXPECT_EQ(0u, module_->GetNumIncomingRenderStreams());
  // The renderer no longer knows the id, which shows that deleting the stream in the module
  // removed its channel too.
  EXPECT_EQ(-1, d3d_->DeleteChannel(5));
}

// Covers both stages of a lost device: first it cannot be reset and the window keeps its last
// picture, then it can and drawing resumes.
TEST_F(VideoRenderTest, DrawsNothingWhileTheDeviceIsLostAndResetsIt) {
  Direct3D9Channel* channel = AddChannel(1, 0, 0, 0, 1, 1);
  ASSERT_EQ(0, channel->RenderFrame(1, Solid(64, 48, kRed)));
  Draw();
  std::vector<uint8_t> bits(4 * 4 * 4, 0x80);
  RenderBitmap bitmap = Bitmap(4, 4, 32, bits.data());
  // Set after the first drawing, so the overlay has not been presented when the device is lost.
  ASSERT_EQ(0, module_->SetBitmap(&bitmap, 0, nullptr, 0, 0, 0.5f, 0.5f));

  // False means not resettable yet. A frame is still accepted, but the two passes present nothing:
  // the count stays at 1 and the window red.
  d3d_->SimulateDeviceLost(false);
  EXPECT_EQ(0, channel->RenderFrame(1, Solid(64, 48, kBlue)));
  Draw();
  Draw();
  EXPECT_EQ(1, screen_->PresentCount(window_));
  EXPECT_TRUE(Near(kRed.argb, Pixel(640, 240)));

  // Resettable: the pass recreates the device and every channel's texture;
  // the overlay is gone.
  d3d_->SimulateDeviceLost(true);
  Draw();
  ASSERT_TRUE(channel->Texture());
  EXPECT_EQ(64, channel->Texture()->width());
  // The frame that came while the device was lost still waits (its pixels
  // went with the old texture): it is drawn, and only then is there room.
  EXPECT_EQ(-1, channel->RenderFrame(1, Solid(64, 48, kBlue)));
  Draw();
  EXPECT_EQ(2, screen_->PresentCount(window_));
  ASSERT_EQ(0, channel->RenderFrame(1, Solid(64, 48, kBlue)));
  Draw();
  EXPECT_EQ(3, screen_->PresentCount(window_));
  // This point is inside the overlay's quarter, so plain blue shows that the overlay did not
  // survive the reset.
  EXPECT_TRUE(Near(kBlue.argb, Pixel(100, 100)));
}

// A drawing redraws only the streams whose pictures changed, and those they
// overlap, yet the back buffer ends up the same, byte for byte, as that of
// a renderer on a second window that redraws everything at every pass.
TEST_F(VideoRenderTest, PartialRedrawShowsWhatAFullOneDoes) {
  struct Stream {
    uint32_t id, z;
    float l, t, r, b;
  };
  struct Step {
    std::vector<uint32_t> frames;  // streams given a new picture
    uint32_t moved;                // moved to the right half; 0: none
    uint32_t removed;              // 0: none
    // Counted on the partial renderer alone. It pins the saving itself, which equal pictures could
    // not prove.
    uint64_t drawn;                // textures the pass draws
  };
  struct Scene {
    const char* name;
    std::vector<Stream> streams;
    bool overlay;  // a keyed bitmap over the top left quarter
    std::vector<Step> steps;
  };
  // The tiles touch but do not overlap, so a change in one need not redraw its neighbours.
  const std::vector<Stream> kGrid = {{1, 0, 0, 0, 0.5f, 0.5f},
                                     {2, 1, 0.5f, 0, 1, 0.5f},
                                     {3, 2, 0, 0.5f, 0.5f, 1},
                                     {4, 3, 0.5f, 0.5f, 1, 1}};
  // The counts follow from overlap. In the chain, new frames for 2 and 4 draw the three linked
  // streams and the separate one, 4 in all. With the overlay, tile 4 is drawn alone, but a change
  // of tile 1 beneath it draws all four. In the last scene stream 1 moves over the right half and
  // everything is redrawn; after 2 is removed the three left are drawn, and then a change of 4
  // draws 4 and the stream 1 it now overlaps.
  const Scene kScenes[] = {
      {"grid, tiles one at a time",
       kGrid,
       false,
       {{{1, 2, 3, 4}, 0, 0, 4},
        {{1}, 0, 0, 1},
        {{2, 3}, 0, 0, 2},
        {{4}, 0, 0, 1}}},
      // 1 overlaps 2, which overlaps 3: a change of 1 redraws all three.
      {"a chain of overlapping streams",
       {{1, 0, 0, 0, 0.4f, 0.5f},
        {2, 1, 0.3f, 0, 0.7f, 0.5f},
        {3, 2, 0.6f, 0, 1, 0.5f},
        {4, 3, 0, 0.5f, 1, 1}},
       false,
       {{{1, 2, 3, 4}, 0, 0, 4},
        {{3}, 0, 0, 3},
        {{4}, 0, 0, 1},
        {{2, 4}, 0, 0, 4}}},
      {"overlay over one tile",
       kGrid,
       true,
       {{{1, 2, 3, 4}, 0, 0, 4}, {{4}, 0, 0, 1}, {{1}, 0, 0, 4}}},
      {"a stream moved, then one removed",
       kGrid,
       false,
       {{{1, 2, 3, 4}, 0, 0, 4},
        {{3}, 1, 0, 4},
        {{3}, 0, 0, 1},
        {{4}, 0, 2, 3},
        {{4}, 0, 0, 2}}},
  };

  for (const Scene& scene : kScenes) {
    SCOPED_TRACE(scene.name);
    // Each scene starts on a new screen with a new module, so no channel or overlay carries over.
    SetUpScreen(1280, 480, 1280, 480);
    // The reference renderer gets its own window on the same screen, so both back buffers have
    // equal size and can be compared row by row.
    VideoRenderWindowsImpl full_impl(2, Handle(screen_->AddWindow(1280, 480)),
                                     false);
    ASSERT_EQ(0, full_impl.InitStepped());
    Direct3D9Renderer* full = full_impl.renderer();
    // For each stream, first the channel of the renderer under test and second that of the
    // reference.
    std::map<uint32_t, std::pair<Direct3D9Channel*, Direct3D9Channel*>> ch;
    for (const Stream& s : scene.streams) {
      ch[s.id] = {AddChannel(s.id, s.z, s.l, s.t, s.r, s.b),
                  full->CreateChannel(s.id, s.z, s.l, s.t, s.r, s.b)};
    }
    if (scene.overlay) {
      const uint32_t kKey = 0x00FF00FF;
      std::vector<uint32_t> pixels(8 * 8, kKey);
      for (int i = 0; i < 8; ++i)
        pixels[i * 9] = 0x0000FF00;  // a green diagonal
      RenderBitmap bitmap = Bitmap(8, 8, 32, pixels.data());
      ASSERT_EQ(0, d3d_->SetBitmap(&bitmap, 0, &kKey, 0, 0, 0.5f, 0.5f));
      ASSERT_EQ(0, full->SetBitmap(&bitmap, 0, &kKey, 0, 0, 0.5f, 0.5f));
    }
    const Colour kColours[] = {kRed, kGreen, kBlue};
    int step_number = 0;
    for (const Step& step : scene.steps) {
      SCOPED_TRACE(step_number);
      // Layout changes are made on both renderers before the frames, so one pass has to deal with
      // the two together.
      if (step.moved) {
        ASSERT_EQ(0, d3d_->ConfigureRenderer(step.moved, 0, 0, 0.5f, 0, 1, 1));
        ASSERT_EQ(0, full->ConfigureRenderer(step.moved, 0, 0, 0.5f, 0, 1, 1));
      }
      if (step.removed) {
        ASSERT_EQ(0, d3d_->DeleteChannel(step.removed));
        ASSERT_EQ(0, full->DeleteChannel(step.removed));
        // Drops the pointers to the channels that were just deleted.
        ch.erase(step.removed);
      }
      for (uint32_t id : step.frames) {
        // Bands, so that the filter has edges to blend inside a tile.
        const VideoFrame frame =
            Bands(64, {{kColours[(id + step_number) % 3], 16},
                       {kColours[(id + step_number + 1) % 3], 16},
                       {kColours[(id + step_number + 2) % 3], 16}});
        ASSERT_EQ(0, ch[id].first->RenderFrame(id, frame));
        ASSERT_EQ(0, ch[id].second->RenderFrame(id, frame));
      }
      // The counter runs on over passes, so the difference is what this pass drew.
      const uint64_t drawn_before = d3d_->TexturesDrawn();
      Draw();
      // Has to come before the pass: it makes the reference draw everything, whatever has changed.
      full->RedrawAll();
      ASSERT_TRUE(full->ScreenUpdatePass());
      EXPECT_EQ(step.drawn, d3d_->TexturesDrawn() - drawn_before);
      const ArgbSurface* ours = d3d_->BackBuffer();
      const ArgbSurface* theirs = full->BackBuffer();
      ASSERT_TRUE(ours && theirs);
      ASSERT_EQ(ours->size(), theirs->size());
      // Rows are counted and checked once, which gives one failure instead of hundreds. Only 4
      // bytes for each pixel of the width are compared, because padding up to the pitch is not
      // part of the picture.
      int differing_rows = 0;
      for (int y = 0; y < ours->height(); ++y) {
        differing_rows += memcmp(ours->bits() + y * ours->pitch(),
                                 theirs->bits() + y * theirs->pitch(),
                                 4 * ours->width()) != 0;
      }
      EXPECT_EQ(0, differing_rows);
      ++step_number;
    }
  }
}

// The window is smaller than the screen here, so the two sizes cannot be confused.
TEST_F(VideoRenderTest, BackBufferHasTheScreensWidthAndHeight) {
  SetUpScreen(1280, 720, 640, 480);
  const ArgbSurface* back = d3d_->BackBuffer();
  ASSERT_TRUE(back);
  EXPECT_EQ(1280, back->width());
  EXPECT_EQ(720, back->height());
  // 60 Hz when the display does not tell.
  EXPECT_EQ(16u, d3d_->RefreshIntervalMs());
  screen_->set_refresh_rate(50);
  SetUpScreen(1280, 720, 640, 480);
  screen_->set_refresh_rate(50);
  // A new renderer, because d3d_ was initialised before this screen was set to 50 Hz. 1000 / 50
  // gives the 20 ms expected below.
  std::unique_ptr<Direct3D9Renderer> renderer(
      new Direct3D9Renderer(Handle(window_), false));
  ASSERT_EQ(0, renderer->InitStepped());
  EXPECT_EQ(20u, renderer->RefreshIntervalMs());
  // A window that is gone: the device cannot start.
  Direct3D9Renderer orphan(Handle(0x99), false);
  EXPECT_EQ(-1, orphan.InitStepped());
}

// Makes modules by type, as callers do. Each sits in a block of its own so that it is destroyed
// before the presenter is removed and |screen| goes.
TEST(VideoRenderTypeTest, DefaultMakesTheWindowRendererOthersNone) {
  nyx_os::VirtualWindowPresenter screen(320, 240);
  nyx_os::SetWindowPresenter(&screen);
  const nyx_os::WindowId window = screen.AddWindow(320, 240);
  {
    ModuleVideoRenderImpl module(1, kRenderDefault, Handle(window), false);
    ASSERT_TRUE(module.platform_renderer());
    EXPECT_EQ(kRenderWindows, module.platform_renderer()->RenderType());
    VideoRenderCallback* intake =
        module.AddIncomingRenderStream(3, 0, 0, 0, 1, 1);
    ASSERT_TRUE(intake);
    // The streams' and the renderer's own threads carry the frame to the
    // window.
    ASSERT_EQ(0, module.StartRender(3));
    // 20 is within the 10..500 ms that the frame queue takes, yet the call fails because the
    // stream is already running: the delay has to be set before StartRender.
    EXPECT_EQ(-1, module.SetExpectedRenderDelay(3, 20));
    ASSERT_EQ(0, intake->RenderFrame(3, Bands(32, {{kBlue, 24}},
                                             TickTime::MillisecondTimestamp())));
    // The threads present in their own time, so this polls for up to 10 s and goes on as soon as a
    // picture is there.
    for (int i = 0; i < 1000 && screen.PresentCount(window) == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(Near(kBlue.argb, screen.GetPixel(window, 160, 120)));
    EXPECT_EQ(0, module.StopRender(3));
  }
  {
    // A value that matches no renderer type: the module is made without one, and the calls below
    // show its fallback answers, among them 1 for the render mode.
    ModuleVideoRenderImpl module(1, static_cast<VideoRenderType>(3),
                                 Handle(window), false);
    EXPECT_FALSE(module.platform_renderer());
    EXPECT_FALSE(module.AddIncomingRenderStream(3, 0, 0, 0, 1, 1));
    EXPECT_EQ(-1, module.ChangeWindow(nullptr));
    EXPECT_EQ(1, module.GetStreamRenderMode(3));
  }
  {
    // The external renderer is made and hands out channels; this part checks just that and sends
    // no frame.
    ModuleVideoRenderImpl module(1, kRenderExternal, Handle(window), false);
    VideoRenderCallback* intake =
        module.AddIncomingRenderStream(3, 0, 0, 0, 1, 1);
    ASSERT_TRUE(intake);
    EXPECT_EQ(kRenderExternal, module.platform_renderer()->RenderType());
  }
  nyx_os::SetWindowPresenter(nullptr);
}

}  // namespace
}  // namespace webrtc
