/*
 * Drives the local record C functions against a fake module and checks both what reaches the
 * module and what comes back to the application. The fixture opens a room for each test and takes
 * that room's fake module; init() then turns the module into the handle under test. Calls are seen
 * in the module's |calls| list, and |result| scripts its answers. Frames go the other way:
 * deliver() sends them through the stream-out adapters to OnVideo and OnAudio, which check the
 * contents and count them per recorder for Heard(). The handle has to be ended before its room,
 * and uninit works only while the engine is marked as working.
 */
#include <string.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "nyx/nyx_capi_localrecord.h"
#include "nyx/nyx_capi_room.h"
#include "src/apiimp/testing/fake_engine.h"
#include "src/apiimp/testing/fake_localrecord.h"

namespace {

using rtcimp::testing::FakeEngine;
using rtcimp::testing::FakeLocalRecord;

// Frames heard per recorder id and kind ("<id> video", "<id> audio").
std::mutex g_lock;
std::map<std::string, int> g_frames;
// Frames of both kinds over all recorders. The fixture does not reset it, so it is compared with
// an earlier reading, not with a fixed number.
std::atomic<int> g_total(0);

// Runs on whichever thread calls deliver(). The expected values are those of the fake's one video
// frame.
void OnVideo(const char* id, long long timestamp, int width, int height,
             bool keyFrame, const unsigned char* data, int length) {
  EXPECT_EQ(40000000, timestamp);
  EXPECT_EQ(320, width);
  EXPECT_EQ(240, height);
  EXPECT_TRUE(keyFrame);
  EXPECT_EQ(4, length);
  EXPECT_EQ(1, data[3]);
  std::lock_guard<std::mutex> hold(g_lock);
  ++g_frames[std::string(id) + " video"];
  ++g_total;
}

// The adapter hands the module's bytes over as shorts, so data[1] is made of bytes 2 and 3;
// |length| is passed on as the module gave it.
void OnAudio(const char* id, long long, int sampleRate, int channels,
             const short* data, int length) {
  EXPECT_EQ(16000, sampleRate);
  EXPECT_EQ(1, channels);
  EXPECT_EQ(4, length);
  EXPECT_EQ(-1000, data[1]);
  std::lock_guard<std::mutex> hold(g_lock);
  ++g_frames[std::string(id) + " audio"];
  ++g_total;
}

// A key not heard yet is inserted with 0, so asking for a silent recorder gives 0.
int Heard(const std::string& key) {
  std::lock_guard<std::mutex> hold(g_lock);
  return g_frames[key];
}

const NYXLocalRecordCallback kBoth = {OnVideo, OnAudio};

// A test that ends the handle or the room itself sets handle_ or room_ to null, so that the
// destructor does not end it twice.
class LocalRecordCapiTest : public ::testing::Test {
 protected:
  LocalRecordCapiTest() {
    {
      std::lock_guard<std::mutex> hold(g_lock);
      g_frames.clear();
    }
    FakeEngine::Current()->working = true;
    EXPECT_EQ(0, nyx_room_init(RoomName(), nullptr, &room_));
    module_ = FakeLocalRecord::Of(static_cast<vexo::nyx::IRoom*>(room_));
    module_->reset();
  }
  ~LocalRecordCapiTest() override {
    // A test may have left the engine not working, and the uninit below would then be refused with
    // 1015.
    FakeEngine::Current()->working = true;
    if (handle_)
      nyx_localrecord_uninit(handle_);
    if (room_)
      nyx_room_uninit(room_);
    FakeEngine::Current()->working = false;
  }
  // The running test's name gives each test a room of its own. It can be used in the constructor
  // because gtest sets the current test before it makes the fixture.
  static const char* RoomName() {
    return ::testing::UnitTest::GetInstance()->current_test_info()->name();
  }
  void init() {
    ASSERT_EQ(0, nyx_localrecord_init(room_, &handle_));
    // The handle is the module's own pointer, with no wrapper around it.
    ASSERT_EQ(module_, handle_);
  }
  // Inits the family with a stream-out recorder "s" and a file one "file".
  void StreamOutAndFile() {
    init();
    ASSERT_EQ(0, streamOut("s"));
    char buffer[16] = "file";
    int size = 15;
    ASSERT_EQ(0, nyx_localrecord_createRecorder(handle_, "/tmp/f.mp4", buffer,
                                                &size, false));
  }
  // A stream-out recorder of |id|; 0 or the create's result.
  int streamOut(const char* id, const NYXLocalRecordCallback& table = kBoth) {
    // Zeroed, with at most 63 bytes copied, so the id is terminated even when it is cut short.
    char buffer[64] = {0};
    strncpy(buffer, id, sizeof(buffer) - 1);
    int size = sizeof(buffer) - 1;
    return nyx_localrecord_createRecorderWithStreamOut(handle_, &table, buffer,
                                                       &size, true);
  }

  NYXHandle room_ = nullptr;
  NYXHandle handle_ = nullptr;
  FakeLocalRecord* module_ = nullptr;
};

TEST_F(LocalRecordCapiTest, StreamOutBeforeInitIsWrongStatusAndMakesNothing) {
  // A valid module that never went through init has no holder. The create must notice that before
  // it makes an adapter or calls the module.
  handle_ = module_;
  EXPECT_EQ(1015, streamOut("early"));
  EXPECT_TRUE(module_->recorders().empty());
  EXPECT_TRUE(module_->calls.empty());
  handle_ = nullptr;
}

TEST_F(LocalRecordCapiTest, OneHolderPerHandleOverTwoInits) {
  init();
  NYXHandle again = nullptr;
  EXPECT_EQ(0, nyx_localrecord_init(room_, &again));
  EXPECT_EQ(handle_, again);
  ASSERT_EQ(0, streamOut("r1"));
  // The second init kept the first holder and its adapter.
  EXPECT_EQ(1, module_->deliver());
  EXPECT_EQ(1, Heard("r1 video"));
  // One uninit ends the one holder: a create needs a new init.
  EXPECT_EQ(0, nyx_localrecord_uninit(handle_));
  EXPECT_EQ(1015, streamOut("r2"));
  // With the holder already gone a further uninit has nothing to do and still gives 0.
  EXPECT_EQ(0, nyx_localrecord_uninit(handle_));
  handle_ = nullptr;
}

// One row of the id exchange. After 1019 |sizeOut| is the id's length without its terminator;
// after 1008 the size is unchanged.
struct IdCase {
  const char* given;  // the buffer's text
  int size;           // *size passed in
  int rv;
  const char* id;  // expected id; null: a generated one
  int sizeOut;
};

TEST_F(LocalRecordCapiTest, RecorderIdIsWrittenBackTerminatedWithItsLength) {
  init();
  // An id fits when its length is below the size: "rec-2" has 5 characters, so size 6 passes and
  // size 5 gives 1019. A made id has 32, so size 10 fails and reports 32.
  const IdCase cases[] = {
      {"", 63, 0, nullptr, 32},      // the id is made
      {"rec-1", 16, 0, "rec-1", 5},  // the caller's id
      {"rec-2", 6, 0, "rec-2", 5},   // id and terminator just fit
      {"rec-3", 5, 1019, nullptr, 5},  // no room for the terminator
      {"", 10, 1019, nullptr, 32},     // a made id that cannot fit
      {"rec-4", -1, 1008, nullptr, -1},
  };
  // Both create functions share the id handling, so each row runs through the file form and the
  // stream-out form.
  for (int kind = 0; kind < 2; ++kind) {
    for (const IdCase& c : cases) {
      char buffer[64];
      // Filled with 'x' so that a missing terminator shows: for a made id, buffer[32] is zero only
      // if the create wrote it.
      memset(buffer, 'x', sizeof(buffer));
      memcpy(buffer, c.given, strlen(c.given) + 1);
      int size = c.size;
      module_->calls.clear();
      const int rv =
          kind == 0 ? nyx_localrecord_createRecorder(handle_, "/tmp/a.mp4",
                                                     buffer, &size, false)
                    : nyx_localrecord_createRecorderWithStreamOut(
                          handle_, &kBoth, buffer, &size, false);
      const std::string what = std::string(kind ? "stream " : "file ") +
                               c.given + "/" + std::to_string(c.size);
      EXPECT_EQ(c.rv, rv) << what;
      EXPECT_EQ(c.sizeOut, size) << what;
      if (c.rv != 0) {
        // Nothing was made and the buffer was not touched.
        EXPECT_TRUE(module_->calls.empty()) << what;
        EXPECT_STREQ(c.given, buffer) << what;
        continue;
      }
      EXPECT_EQ('\0', buffer[size]) << what;
      if (c.id) {
        EXPECT_STREQ(c.id, buffer) << what;
      } else {
        EXPECT_EQ(strspn(buffer, "0123456789abcdef"), 32u) << what;
      }
      ASSERT_EQ(1u, module_->calls.size()) << what;
      // The module was given the same id that the caller reads back.
      EXPECT_EQ(std::string(kind ? "createStreamOut " : "createFile ") + buffer,
                module_->calls[0]);
    }
  }
}

TEST_F(LocalRecordCapiTest, FailedCreateLeavesBufferAndSizeAndNoAdapter) {
  init();
  // The module's failure comes after the id was accepted. The id is written back only on success,
  // so buffer and size stay, and the unregistered adapter goes with the failed create.
  module_->result = 1001;
  char buffer[16] = "mine";
  int size = 15;
  EXPECT_EQ(1001, nyx_localrecord_createRecorderWithStreamOut(
                      handle_, &kBoth, buffer, &size, true));
  EXPECT_EQ(1001, nyx_localrecord_createRecorder(handle_, "/tmp/f.mp4",
                                                 buffer, &size, true));
  EXPECT_STREQ("mine", buffer);
  EXPECT_EQ(15, size);
  EXPECT_EQ(0, module_->deliver());
}

TEST_F(LocalRecordCapiTest, ArgumentsAreCheckedBeforeTheModule) {
  init();
  char buffer[16] = "";
  int size = 15;
  // Refused before the handle is written: handle_ must survive for the calls below.
  EXPECT_EQ(1008, nyx_localrecord_init(nullptr, &handle_));
  EXPECT_EQ(1008, nyx_localrecord_init(room_, nullptr));
  EXPECT_EQ(1008, nyx_localrecord_uninit(nullptr));
  EXPECT_EQ(1008, nyx_localrecord_createRecorder(nullptr, "/tmp/f", buffer,
                                                 &size, false));
  EXPECT_EQ(1008, nyx_localrecord_createRecorder(handle_, nullptr, buffer,
                                                 &size, false));
  EXPECT_EQ(1008, nyx_localrecord_createRecorder(handle_, "/tmp/f", nullptr,
                                                 &size, false));
  EXPECT_EQ(1008, nyx_localrecord_createRecorder(handle_, "/tmp/f", buffer,
                                                 nullptr, false));
  EXPECT_EQ(1008, nyx_localrecord_createRecorderWithStreamOut(
                      handle_, nullptr, buffer, &size, false));
  EXPECT_EQ(1008, nyx_localrecord_selectVideo4Recorder(handle_, nullptr, "d"));
  EXPECT_EQ(1008, nyx_localrecord_selectVideo4Recorder(handle_, "r", nullptr));
  EXPECT_EQ(1008, nyx_localrecord_selectAudio4Recorder(handle_, "r", nullptr));
  EXPECT_EQ(1008, nyx_localrecord_selectAllAudio4Recorder(handle_, nullptr));
  EXPECT_EQ(1008,
            nyx_localrecord_selectAllAudioWithoutMe4Recorder(nullptr, "r"));
  EXPECT_EQ(1008, nyx_localrecord_stopRecorder(handle_, nullptr));
  EXPECT_EQ(1008, nyx_localrecord_stopRecorderAll(nullptr));
  // Every bad argument was stopped in the C layer.
  EXPECT_TRUE(module_->calls.empty());
}

TEST_F(LocalRecordCapiTest, SelectionsGoToTheModuleWithItsResult) {
  init();
  // A non-zero result shows that the module's answer is returned as it is. Recorder "r" was never
  // made: the C layer does not check recorder ids.
  module_->result = 1011;
  EXPECT_EQ(1011, nyx_localrecord_selectVideo4Recorder(handle_, "r", "u_cam"));
  EXPECT_EQ(1011, nyx_localrecord_selectAudio4Recorder(handle_, "r", "u"));
  EXPECT_EQ(1011, nyx_localrecord_selectAllAudio4Recorder(handle_, "r"));
  EXPECT_EQ(1011,
            nyx_localrecord_selectAllAudioWithoutMe4Recorder(handle_, "r"));
  const std::vector<std::string> want = {"selectVideo r u_cam",
                                         "selectAudio r u", "selectAllAudio r",
                                         "selectAllAudioWithoutMe r"};
  EXPECT_EQ(want, module_->calls);
}

TEST_F(LocalRecordCapiTest, StopTakesOnlyThatRecordersAdapter) {
  init();
  ASSERT_EQ(0, streamOut("a"));
  ASSERT_EQ(0, streamOut("b"));
  ASSERT_EQ(0, streamOut("c"));
  EXPECT_EQ(0, nyx_localrecord_stopRecorder(handle_, "b"));
  // Recorders "a" and "c" are left; the adapter of "b" was taken out from between them.
  EXPECT_EQ(2, module_->deliver());
  EXPECT_EQ(1, Heard("a video"));
  EXPECT_EQ(0, Heard("b video"));
  EXPECT_EQ(1, Heard("c audio"));
  // The last of the list, then the only one.
  EXPECT_EQ(0, nyx_localrecord_stopRecorder(handle_, "c"));
  EXPECT_EQ(0, nyx_localrecord_stopRecorder(handle_, "a"));
  EXPECT_EQ(0, module_->deliver());
  // An unknown recorder: the module's answer.
  EXPECT_EQ(1011, nyx_localrecord_stopRecorder(handle_, "a"));
}

TEST_F(LocalRecordCapiTest, StopAllEndsEveryStreamOut) {
  init();
  ASSERT_EQ(0, streamOut("a"));
  ASSERT_EQ(0, streamOut("b"));
  // The module stops its recorders first, and only then are all adapters taken out of the holder
  // and closed.
  EXPECT_EQ(0, nyx_localrecord_stopRecorderAll(handle_));
  EXPECT_EQ(0, module_->deliver());
  EXPECT_EQ(0, Heard("a video") + Heard("b audio"));
  // The holder stays: new recorders can be made.
  EXPECT_EQ(0, streamOut("c"));
  EXPECT_EQ(1, module_->deliver());
}

TEST_F(LocalRecordCapiTest, NullEntryDropsItsKindOfFrame) {
  init();
  const NYXLocalRecordCallback videoOnly = {OnVideo, nullptr};
  ASSERT_EQ(0, streamOut("v", videoOnly));
  // The module still delivers both kinds; the adapter drops the audio frame because its entry is
  // null.
  module_->deliver();
  module_->deliver();
  EXPECT_EQ(2, Heard("v video"));
  EXPECT_EQ(0, Heard("v audio"));
}

TEST_F(LocalRecordCapiTest, UninitStopsStreamOutsButNotFileRecorders) {
  StreamOutAndFile();
  // Not while the engine does not work: the adapters stay in use.
  FakeEngine::Current()->working = false;
  // Refused before anything is stopped, so the next delivery still reaches "s".
  EXPECT_EQ(1015, nyx_localrecord_uninit(handle_));
  EXPECT_EQ(1, module_->deliver());
  FakeEngine::Current()->working = true;
  EXPECT_EQ(0, nyx_localrecord_uninit(handle_));
  handle_ = nullptr;
  // Uninit stops recorders by the ids of its adapters, and a file recorder has none.
  EXPECT_EQ(std::vector<std::string>{"file"}, module_->recorders());
  EXPECT_EQ(0, module_->deliver());
  EXPECT_EQ(1, Heard("s video"));
}

TEST_F(LocalRecordCapiTest, TheRoomsUninitEndsTheFamilyBeforeTheRoomGoes) {
  StreamOutAndFile();
  // The room's end runs the family's ender, which looks up the module noted for the room at init
  // and ends its holder.
  ASSERT_EQ(0, nyx_room_uninit(room_));
  room_ = nullptr;
  EXPECT_EQ(std::vector<std::string>{"file"}, module_->recorders());
  EXPECT_EQ(0, module_->deliver());
  // The handle's own uninit afterwards leaves the module alone.
  const size_t calls = module_->calls.size();
  EXPECT_EQ(0, nyx_localrecord_uninit(handle_));
  handle_ = nullptr;
  // An unchanged number of calls shows that the late uninit found no holder and did not touch the
  // module.
  EXPECT_EQ(calls, module_->calls.size());
}

// Frames on a media thread while the application makes and stops other
// recorders and finally ends the family: no frame after the uninit, and
// the adapters are never used after they went.
TEST_F(LocalRecordCapiTest, FramesOnAMediaThreadWhileTheApplicationUninits) {
  init();
  ASSERT_EQ(0, streamOut("steady"));
  std::atomic<bool> stop(false);
  std::thread media([&] {
    while (!stop)
      module_->deliver();
  });
  // Each stop has to wait for a delivery in progress before its adapter is deleted, while "steady"
  // goes on receiving.
  for (int i = 0; i < 200; ++i) {
    const std::string id = "short-" + std::to_string(i);
    ASSERT_EQ(0, streamOut(id.c_str()));
    EXPECT_EQ(0, nyx_localrecord_stopRecorder(handle_, id.c_str()));
  }
  // Makes sure the uninit comes after real deliveries, not before the media thread got going.
  while (Heard("steady video") < 50)
    std::this_thread::yield();
  EXPECT_EQ(0, nyx_localrecord_uninit(handle_));
  handle_ = nullptr;
  // Taken right after the uninit, which waited for deliveries in progress: a later frame would
  // raise the total above this reading.
  const int atUninit = g_total.load();
  // Delivers from this thread too, while the media thread is still running.
  for (int i = 0; i < 20; ++i)
    module_->deliver();
  stop = true;
  media.join();
  EXPECT_EQ(atUninit, g_total.load());
  EXPECT_TRUE(module_->recorders().empty());
}

}  // namespace
