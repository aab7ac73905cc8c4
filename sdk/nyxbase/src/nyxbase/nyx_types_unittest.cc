#include "nyx/nyx_types.h"

#include <stdint.h>

#include <string>

#include "gtest/gtest.h"
#include "nyx/nyx_geometry.h"

namespace vexo {
namespace nyx {
namespace {

void FillNetworkStats(NetworkStats* s) {
  s->recvBitrate = 1;
  s->sendBitrate = 2;
  s->lostRate = 3;
  s->recvLostRate = 4;
  s->sendLostRate = 5;
  s->recvBytes = int64_t{1} << 40;
  s->sendBytes = 7;
  s->lostPackets = 8;
  s->recvLostPackets = 9;
  s->sendLostPackets = 10;
  s->recvPackets = 11;
  s->sendPackets = 12;
}

void ExpectNetworkStatsZero(const NetworkStats& s) {
  EXPECT_EQ(0, s.recvBitrate);
  EXPECT_EQ(0, s.sendBitrate);
  EXPECT_EQ(0, s.lostRate);
  EXPECT_EQ(0, s.recvLostRate);
  EXPECT_EQ(0, s.sendLostRate);
  EXPECT_EQ(0, s.recvBytes);
  EXPECT_EQ(0, s.sendBytes);
  EXPECT_EQ(0, s.lostPackets);
  EXPECT_EQ(0, s.recvLostPackets);
  EXPECT_EQ(0, s.sendLostPackets);
  EXPECT_EQ(0, s.recvPackets);
  EXPECT_EQ(0, s.sendPackets);
}

void ExpectRoomStatsZero(const RoomStats& s) {
  ExpectNetworkStatsZero(s);
  EXPECT_EQ(0, s.recvBandwidth);
  EXPECT_EQ(0, s.sendBandwidth);
  EXPECT_EQ("", s.localAddress);
  EXPECT_EQ("", s.remoteAddress);
  EXPECT_EQ("", s.transportType);
}

void ExpectMediaStatsZero(const MediaStats& s) {
  ExpectNetworkStatsZero(s);
  EXPECT_EQ("", s.mediaType);
  EXPECT_EQ("", s.codecName);
  const int32_t values[] = {s.inputLevel,  s.outputLevel,   s.frameWidth,
                            s.frameHeight, s.frameRate,     s.codecFrameRate,
                            s.nacksSent,   s.nacksReceived, s.avgDelayMs,
                            s.delayMs};
  for (int32_t v : values)
    EXPECT_EQ(0, v);
}

TEST(ValueTypesStatsTest, RoomStatsStartZeroAndResetThroughTheBase) {
  RoomStats room;
  ExpectRoomStatsZero(room);

  FillNetworkStats(&room);
  room.recvBandwidth = 100;
  room.sendBandwidth = 200;
  room.localAddress = "10.0.0.1:5000";
  room.remoteAddress = "10.0.0.2:6000";
  room.transportType = "udp";
  RoomStats copy = room;
  EXPECT_EQ(int64_t{1} << 40, copy.recvBytes);
  EXPECT_EQ(200, copy.sendBandwidth);
  EXPECT_EQ("udp", copy.transportType);

  // The collector resets through the base type.
  NetworkStats* base = &room;
  base->reset();
  ExpectRoomStatsZero(room);
  EXPECT_EQ("10.0.0.2:6000", copy.remoteAddress);  // The copy is independent.
}

TEST(ValueTypesStatsTest, MediaStatsStartZeroAndResetThroughTheBase) {
  MediaStats media;
  ExpectMediaStatsZero(media);

  FillNetworkStats(&media);
  media.mediaType = "video";
  media.codecName = "camera";
  media.inputLevel = 1;
  media.outputLevel = 2;
  media.frameWidth = 640;
  media.frameHeight = 480;
  media.frameRate = 15;
  media.codecFrameRate = 14;
  media.nacksSent = 5;
  media.nacksReceived = 6;
  media.avgDelayMs = 7;
  media.delayMs = 8;
  MediaStats copy;
  copy = media;
  EXPECT_EQ(480, copy.frameHeight);
  EXPECT_EQ("camera", copy.codecName);

  NetworkStats* base = &media;
  base->reset();
  ExpectMediaStatsZero(media);
  EXPECT_EQ(8, copy.delayMs);
}

TEST(ValueTypesStatsTest, NetworkTextListsRatesBytesThenPackets) {
  NetworkStats s;
  FillNetworkStats(&s);
  EXPECT_EQ(
      " net[ bps:1 2 3 4 5  bytes:1099511627776 7 pkt:11 12 8 9 10 ]",
      toString(s));
}

TEST(ValueTypesStatsTest, MediaTextFollowsTheMediaType) {
  MediaStats m;
  m.codecName = "opus";
  m.inputLevel = 3;
  m.outputLevel = 4;
  m.frameWidth = 640;
  m.frameHeight = 480;
  m.frameRate = 15;
  m.codecFrameRate = 14;
  const std::string net = toString(static_cast<const NetworkStats&>(m));
  const struct {
    const char* type;
    std::string text;
  } cases[] = {
      {"audio", " audio[ opus lev:3 4 ] " + net},
      {"video", " video[ opus dsp:640x480 15 14] " + net},
      {"", " media[ opus a-3 4 v-640x480 15] " + net},
      {"screen", " media[ opus a-3 4 v-640x480 15] " + net},
  };
  for (const auto& c : cases) {
    m.mediaType = c.type;
    EXPECT_EQ(c.text, toString(m)) << c.type;
  }
}

TEST(ValueTypesStatsTest, RoomTextIsCutAt511Characters) {
  RoomStats r;
  r.transportType = "udp";
  r.localAddress = "127.0.0.1:5000";
  r.remoteAddress = "127.0.0.1:6000";
  r.recvBandwidth = 300000;
  r.sendBandwidth = 250000;
  EXPECT_EQ(" room [ udp 127.0.0.1:5000 -> 127.0.0.1:6000 bps:300000 250000 ] " +
                toString(static_cast<const NetworkStats&>(r)),
            toString(r));

  for (size_t length : {400u, 496u, 497u, 1000u}) {
    r.localAddress.assign(length, 'a');
    const std::string text = toString(r);
    const std::string whole = " room [ udp " + r.localAddress +
                              " -> 127.0.0.1:6000 bps:300000 250000 ] " +
                              toString(static_cast<const NetworkStats&>(r));
    EXPECT_EQ(whole.substr(0, 511), text) << length;
  }
  MediaStats m;
  m.mediaType = "video";
  m.codecName.assign(600, 'c');
  EXPECT_EQ(511u, toString(m).size());
}

TEST(ValueTypesDeviceTest, DefaultsAreEmpty) {
  Camera camera;
  EXPECT_EQ("", camera.id);
  EXPECT_EQ("", camera.name);
  EXPECT_EQ(ds_none, camera.status);
  EXPECT_EQ(0, camera.level);
  EXPECT_EQ("", camera.description);
  EXPECT_EQ(0u, camera.deviceOptions.getMask());
  EXPECT_EQ(0u, camera.publishOptions.getMask());
  EXPECT_FALSE(camera.publishOptions.hasMainStream());
  EXPECT_FALSE(camera.publishOptions.hasAssist1());
  EXPECT_FALSE(camera.publishOptions.hasAssist2());
  EXPECT_EQ(0, camera.type);

  ScreenWindow screen;
  EXPECT_EQ(0, screen.type);
  EXPECT_EQ(ds_none, screen.status);
  Microphone mic;
  Speaker speaker;
  EXPECT_EQ(ds_none, mic.status);
  EXPECT_EQ("", speaker.id);
}

TEST(ValueTypesDeviceTest, CopiesCarryEveryField) {
  Camera camera;
  camera.id = "3f2a";
  camera.name = "Front camera";
  camera.status = ds_published;
  camera.level = 2;
  camera.description = "desk";
  camera.deviceOptions = VideoDeviceOptions(0x2000u | 0x10u);
  camera.publishOptions.setStreamOptions(
      stream_main, CameraCapability(640, 480, 15), codec_h264);
  camera.type = 1;

  Camera copy(camera);
  Camera assigned;
  assigned = camera;
  for (const Camera* c : {&copy, &assigned}) {
    EXPECT_EQ("3f2a", c->id);
    EXPECT_EQ("Front camera", c->name);
    EXPECT_EQ(ds_published, c->status);
    EXPECT_EQ(2, c->level);
    EXPECT_EQ("desk", c->description);
    EXPECT_EQ(0x2010u, c->deviceOptions.getMask());
    EXPECT_EQ(camera.publishOptions.getMask(), c->publishOptions.getMask());
    EXPECT_EQ(640, c->publishOptions.getStreamCapability(stream_main).width);
    EXPECT_EQ(1, c->type);
  }
}

TEST(ValueTypesHandleTest, Validity) {
  EXPECT_FALSE(WindowId().IsValid());
  EXPECT_FALSE(WindowId(0).IsValid());
  EXPECT_TRUE(WindowId(0x5a00001).IsValid());
  EXPECT_EQ(NativeWindowHandle{0x5a00001}, WindowId(0x5a00001).id());

  struct {
    NativeWindowHandle handle;
    int32_t id;
    bool valid;
  } const cases[] = {
      {0, -1, false}, {0x1234, -1, false}, {0, 0, true}, {0x1234, 2, true}};
  for (const auto& c : cases)
    EXPECT_EQ(c.valid, DesktopId(c.handle, c.id).IsValid()) << c.id;
  DesktopId desktop;
  EXPECT_EQ(0u, desktop.handle());
  EXPECT_EQ(-1, desktop.id());
  EXPECT_FALSE(desktop.IsValid());
}

}  // namespace
}  // namespace nyx
}  // namespace vexo

namespace rtcimp {
namespace {

TEST(ValueTypesGeometryTest, RectPointTestIncludesEveryEdge) {
  const tagRect zero;
  const tagRect rect(10, 20, 30, 60);
  struct {
    const tagRect* rect;
    int32_t x, y;
    bool inside;
  } const cases[] = {
      {&zero, 0, 0, true},    {&zero, 1, 0, false},   {&zero, 0, -1, false},
      {&rect, 10, 20, true},  {&rect, 30, 60, true},  {&rect, 20, 40, true},
      {&rect, 9, 40, false},  {&rect, 31, 40, false}, {&rect, 20, 19, false},
      {&rect, 20, 61, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.inside, c.rect->Contains(c.x, c.y)) << c.x << "," << c.y;
  }
}

TEST(ValueTypesGeometryTest, RectMovesKeepTheSize) {
  tagRect rect(10, 20, 30, 60);
  EXPECT_EQ(20, rect.width());
  EXPECT_EQ(40, rect.height());

  rect.MoveToX(-5);
  EXPECT_EQ(-5, rect.left);
  EXPECT_EQ(15, rect.right);
  EXPECT_EQ(20, rect.top);

  rect.MoveToY(100);
  EXPECT_EQ(100, rect.top);
  EXPECT_EQ(140, rect.bottom);

  rect.MoveTo(1, 2);
  EXPECT_EQ(1, rect.left);
  EXPECT_EQ(2, rect.top);
  EXPECT_EQ(21, rect.right);
  EXPECT_EQ(42, rect.bottom);

  rect.Clear();
  EXPECT_EQ(0, rect.left);
  EXPECT_EQ(0, rect.top);
  EXPECT_EQ(0, rect.right);
  EXPECT_EQ(0, rect.bottom);
}

TEST(ValueTypesGeometryTest, ColourTakesTheLowByteOfEachComponent) {
  struct {
    int r, g, b, a;
    uint32_t value;
  } const cases[] = {
      {0, 0, 0, 255, 0xff000000u},  // Opaque black.
      {0x12, 0x34, 0x56, 0x78, 0x78563412u},
      {0x1ff, 0x100, -1, 0, 0x00ff00ffu},  // Only the low 8 bits count.
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.value, tagColor(c.r, c.g, c.b, c.a).value);
  EXPECT_EQ(0u, tagColor().value);
}

}  // namespace
}  // namespace rtcimp
