/*
 * Runs the C audio and audio-device functions over a real room whose audio module is a fake, and
 * compares return codes, filled buffers and the calls the fake recorded. Most tests open handles
 * through the fixture, script the fake's fields, then either call a C function or fire an event on
 * the listener that the init installed. Callbacks are captureless lambdas, so what they receive
 * goes to globals that the fixture clears for each test. Count functions take the snapshot that
 * the index and array functions read, so the order of those calls matters. The last group needs no
 * room: it swaps in a fake device manager and feeds audio frames.
 */
#include <stddef.h>
#include <string.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "nyx/nyx_capi_audio.h"
#include "nyx/nyx_capi_room.h"
#include "nyx/nyx_fake_audio_capturer.h"
#include "src/apiimp/testing/fake_audio.h"
#include "src/apiimp/testing/fake_engine.h"
#include "src/nyxbase/capture/testing/fake_device_manager_proxy.h"
#include "src/nyxbase/peerconnection/webrtccommon.h"
#include "src/nyxbase/testing/sdk_log_capture.h"

namespace {

using rtcbase::testing::SdkLogCapture;
using rtcimp::testing::FakeAudio;
using rtcimp::testing::FakeAudioDevice;
using rtcimp::testing::FakeEngine;

// Lines left by the callbacks in the order they ran, so comparing the whole vector checks order,
// arguments and that nothing extra was called.
std::vector<std::string> g_heard;
// The address the level callback was given, kept to compare identity between reports. The contents
// are checked through g_infoCopy, which is taken inside the callback.
const NYXAudioInfo* g_info = nullptr;
NYXAudioInfo g_infoCopy;

void Heard(const std::string& line) {
  g_heard.push_back(line);
}

// Writes the address in decimal digits. Expected and heard strings both go through here, so only
// equality of the handles matters.
std::string Hex(const void* p) {
  return std::to_string(reinterpret_cast<uintptr_t>(p));
}

// Every device made here has the status ds_ready, which the C record shows as 1.
vexo::nyx::Device Dev(const std::string& id, const std::string& name) {
  vexo::nyx::Device d;
  d.id = id;
  d.name = name;
  d.status = vexo::nyx::ds_ready;
  return d;
}

// Copies only the Device part into a default-made Microphone or Speaker; whatever the derived type
// adds keeps its default. T has to derive from Device.
template <typename T>
T As(const vexo::nyx::Device& d) {
  T t;
  static_cast<vexo::nyx::Device&>(t) = d;
  return t;
}

// Gives each test a room named after the test itself, so the fake that belongs to it can be found
// from the room and tests do not share one.
class AudioCapiTest : public ::testing::Test {
 protected:
  AudioCapiTest() {
    g_heard.clear();
    g_info = nullptr;
    // The destructor leaves this flag false, so every test raises it again for itself.
    FakeEngine::Current()->working = true;
    EXPECT_EQ(0, nyx_room_init(RoomName(), nullptr, &room_));
    // The fake is looked up by its room, then overwritten in place with a fresh one. That resets
    // scripted values, recorded calls and listenerSets while the pointer stays valid.
    fake_ = FakeAudio::Of(static_cast<vexo::nyx::IRoom*>(room_));
    *fake_ = FakeAudio(static_cast<vexo::nyx::IRoom*>(room_));
  }
  ~AudioCapiTest() override {
    // A test may have ended with the flag down, and the audio uninits answer 1015 in that state,
    // so it is raised before the room is taken apart.
    FakeEngine::Current()->working = true;
    nyx_room_uninit(room_);
    FakeEngine::Current()->working = false;
  }
  static const char* RoomName() {
    return ::testing::UnitTest::GetInstance()->current_test_info()->name();
  }
  // Calling this again on a live room returns the same handle and keeps the first callback table,
  // so a test that wants callbacks must pass them on its first call.
  NYXHandle initAudio(const NYXAudioCallback* cb = nullptr) {
    NYXHandle audio = nullptr;
    EXPECT_EQ(0, nyx_audio_init(room_, cb, &audio));
    return audio;
  }
  // Opens the audio module without callbacks on the way, so a test that uses this helper hears
  // device events only.
  NYXHandle initDevice(const NYXAudioDeviceCallback* cb = nullptr) {
    NYXHandle device = nullptr;
    EXPECT_EQ(0, nyx_audiodevice_init(initAudio(), cb, &device));
    return device;
  }

  // Must name a live room when the test ends, because the destructor uninits it.
  NYXHandle room_ = nullptr;
  FakeAudio* fake_ = nullptr;
};

// A handle is the interface pointer itself, not an index or a wrapper object, which is why the
// tests can compare it with addresses inside the fake.
TEST_F(AudioCapiTest, HandlesAreTheModuleAndItsDevice) {
  NYXHandle audio = initAudio();
  EXPECT_EQ(static_cast<vexo::nyx::IMAudio*>(fake_), audio);
  NYXHandle device = nullptr;
  EXPECT_EQ(0, nyx_audiodevice_init(audio, nullptr, &device));
  EXPECT_EQ(static_cast<vexo::nyx::IAudioDevice*>(&fake_->device), device);
  // One argument is null at a time while the other is valid, so each 1008 can be traced to that
  // argument.
  EXPECT_EQ(1008, nyx_audio_init(nullptr, nullptr, &audio));
  EXPECT_EQ(1008, nyx_audio_init(room_, nullptr, nullptr));
  EXPECT_EQ(1008, nyx_audiodevice_init(nullptr, nullptr, &device));
  EXPECT_EQ(1008, nyx_audiodevice_init(audio, nullptr, nullptr));
}

// Answers read as values: a null handle gives 0 and the failure line with
// the wrapper's own condition.
struct ValueCase {
  const char* name;
  // A plain function pointer, so functions with different parameters fit one table: each row's
  // lambda supplies its own arguments and captures nothing.
  int (*call)();
  // Matched as text, spaces included: the ismuteMicrophone row has 0==handle where its neighbours
  // have 0 == handle. The action rows leave it empty because their loop does not read it.
  const char* condition;
};

TEST_F(AudioCapiTest, NullHandleGivesZeroForValuesAnd1008ForActions) {
  const ValueCase values[] = {
      {"nyx_audio_getMicrophoneStatus",
       [] { return nyx_audio_getMicrophoneStatus(nullptr); }, "0 == handle"},
      {"nyx_audio_ismuteMicrophone",
       [] { return nyx_audio_ismuteMicrophone(nullptr); }, "0==handle"},
      {"nyx_audio_ismuteSpeaker",
       [] { return nyx_audio_ismuteSpeaker(nullptr); }, "0 == handle"},
      {"nyx_audio_ismonitorAudioLevel",
       [] { return nyx_audio_ismonitorAudioLevel(nullptr); }, "0 == handle"},
      {"nyx_audio_getRemoteMicrophoneStatus",
       [] { return nyx_audio_getRemoteMicrophoneStatus(nullptr, "u"); },
       "0 == handle"},
      {"nyx_audio_getPubAudioUsersCount",
       [] { return nyx_audio_getPubAudioUsersCount(nullptr); }, "0 == handle"},
      {"nyx_audio_getSubAudioUsersCount",
       [] { return nyx_audio_getSubAudioUsersCount(nullptr); }, "0 == handle"},
      {"nyx_audiodevice_getMicrophoneCount",
       [] { return nyx_audiodevice_getMicrophoneCount(nullptr); },
       "0 == handle"},
      {"nyx_audiodevice_getSpeakerCount",
       [] { return nyx_audiodevice_getSpeakerCount(nullptr); }, "0 == handle"},
      {"nyx_audiodevice_getRecordingVolume",
       [] { return nyx_audiodevice_getRecordingVolume(nullptr); },
       "0 == handle"},
      {"nyx_audiodevice_getPlayoutVolume",
       [] { return nyx_audiodevice_getPlayoutVolume(nullptr); },
       "0 == handle"},
      {"nyx_audiodevice_isPlayingVoice",
       [] { return nyx_audiodevice_isPlayingVoice(nullptr); }, "0 == handle"},
      {"nyx_audiodevice_getRecordLevel",
       [] { return nyx_audiodevice_getRecordLevel(nullptr); }, "0 == handle"},
      {"nyx_audiodevice_getPlayoutLevel",
       [] { return nyx_audiodevice_getPlayoutLevel(nullptr); }, "0 == handle"},
  };
  for (const ValueCase& c : values) {
    SCOPED_TRACE(c.name);
    // Made anew for each row, so a line logged by an earlier function cannot satisfy the check for
    // this one.
    SdkLogCapture log(rtcbase::LS_ERROR);
    EXPECT_EQ(0, c.call());
    EXPECT_TRUE(log.Contains(std::string("audioimp_c.cc:")));
    EXPECT_TRUE(log.Contains(std::string(", ") + c.name + " Failed: " +
                             c.condition));
  }
  SdkLogCapture log(rtcbase::LS_ERROR);
  // The handle is valid here and the user is null. The answer is still 0, and only the logged
  // condition tells the two cases apart.
  EXPECT_EQ(0, nyx_audio_getRemoteMicrophoneStatus(initAudio(), nullptr));
  EXPECT_TRUE(log.Contains("nyx_audio_getRemoteMicrophoneStatus Failed: "
                           "NULL == deviceId"));

  // These return a result code, so null gives 1008. That includes isAudioPublished, whose normal
  // answers are 0 and 1: a caller must compare with 1 and not take any nonzero value as yes.
  const ValueCase actions[] = {
      {"open", [] { return nyx_audio_openMicrophone(nullptr); }, ""},
      {"mute", [] { return nyx_audio_muteSpeaker(nullptr); }, ""},
      {"subscribe", [] { return nyx_audio_subscribe(nullptr, "u"); }, ""},
      {"published", [] { return nyx_audio_isAudioPublished(nullptr, "u"); },
       ""},
      {"voice", [] { return nyx_audiodevice_playVoice(nullptr, "f", 0, 0); },
       ""},
      {"fake id",
       [] {
         char b[8];
         unsigned int n = sizeof(b);
         return nyx_audiodevice_getFakeMicrophoneId(nullptr, b, &n);
       },
       ""},
  };
  for (const ValueCase& c : actions) {
    SCOPED_TRACE(c.name);
    SdkLogCapture log(rtcbase::LS_ERROR);
    EXPECT_EQ(1008, c.call());
    // The actions log one shared condition on the result, so the text does not say which argument
    // was at fault.
    EXPECT_TRUE(log.Contains("Failed: (RT_FAILED(rv))"));
  }
}

TEST_F(AudioCapiTest, WrappersPassArgumentsAndResultsThrough) {
  NYXHandle audio = initAudio();
  // The fake hands this value back from its actions. An unusual code shows that the wrappers
  // return the module's answer unchanged instead of reducing it to success or failure.
  fake_->result = 1011;
  EXPECT_EQ(1011, nyx_audio_openMicrophone(audio));
  EXPECT_EQ(1011, nyx_audio_remotecmdCloseMicrophone(audio, "bob"));
  EXPECT_EQ(1011, nyx_audio_unsubscribe(audio, "carol"));
  // The null id is stopped in the wrapper: the answer is 1008, not the scripted 1011, and no
  // subscribe entry appears in the calls below.
  EXPECT_EQ(1008, nyx_audio_subscribe(audio, nullptr));
  fake_->microphoneMuted = true;
  fake_->status = vexo::nyx::ds_muted;
  fake_->remoteStatus = vexo::nyx::ds_published;
  EXPECT_EQ(1, nyx_audio_ismuteMicrophone(audio));
  EXPECT_EQ(0, nyx_audio_ismuteSpeaker(audio));
  // The enumerators reach the C side as their numbers: ds_muted is 3 here and ds_published is 2 in
  // the next check.
  EXPECT_EQ(3, nyx_audio_getMicrophoneStatus(audio));
  EXPECT_EQ(2, nyx_audio_getRemoteMicrophoneStatus(audio, "bob"));
  const std::vector<std::string> calls = {
      "openMicrophone()", "remotecmdCloseMicrophone(bob)",
      "unsubscribe(carol)", "getRemoteMicrophoneStatus(bob)"};
  EXPECT_EQ(calls, fake_->calls);
}

TEST_F(AudioCapiTest, EmptyIdIsNotPublishedWithoutAskingTheModule) {
  NYXHandle audio = initAudio();
  fake_->published = {"alice"};
  fake_->subscribed = {"alice"};
  EXPECT_EQ(0, nyx_audio_isAudioPublished(audio, ""));
  EXPECT_EQ(0, nyx_audio_isAudioSubscribed(audio, ""));
  // Checked while only empty ids have been asked about, so an empty list proves that the wrapper
  // answered 0 by itself.
  EXPECT_TRUE(fake_->calls.empty());
  EXPECT_EQ(1, nyx_audio_isAudioPublished(audio, "alice"));
  EXPECT_EQ(1, nyx_audio_isAudioSubscribed(audio, "alice"));
  EXPECT_EQ(0, nyx_audio_isAudioSubscribed(audio, "bob"));
  // Null and empty differ: an empty id is a valid question with the answer 0, a null one is an
  // error.
  EXPECT_EQ(1008, nyx_audio_isAudioPublished(audio, nullptr));
}

// The published and the subscribed users behave alike.
struct UserListCase {
  const char* name;
  // Selects which of the fake's two lists a row fills, so one test body serves both families.
  std::vector<std::string> FakeAudio::*list;
  int (*count)(NYXHandle);
  int (*byIndex)(NYXHandle, unsigned int, char*);
  int (*array)(NYXHandle, unsigned int*, char**);
};

const UserListCase kUserLists[] = {
    {"published", &FakeAudio::published, nyx_audio_getPubAudioUsersCount,
     nyx_audio_getPubAudioUserByIndex, nyx_audio_getPubAudioUsers},
    {"subscribed", &FakeAudio::subscribed, nyx_audio_getSubAudioUsersCount,
     nyx_audio_getSubdAudioUserByIndex, nyx_audio_getSubAudioUsers},
};

// Each pass ends with an uninit, so the second family also starts with no snapshot and its first
// read by index must fail.
TEST_F(AudioCapiTest, UserSnapshotsAreTakenByTheCountAndReadByIndex) {
  for (const UserListCase& c : kUserLists) {
    SCOPED_TRACE(c.name);
    NYXHandle audio = initAudio();
    char id[NYX_AUDIO_USER_ID_SIZE];
    (fake_->*c.list) = {"alice", "bob"};
    // Nothing read before the first count.
    EXPECT_EQ(1008, c.byIndex(audio, 0, id));
    EXPECT_EQ(2, c.count(audio));
    (fake_->*c.list).push_back("carol");  // not in the snapshot
    // Filled with a visible byte so that the padding check below can tell written zeros from bytes
    // left alone.
    memset(id, 'x', sizeof(id));
    EXPECT_EQ(0, c.byIndex(audio, 1, id));
    EXPECT_STREQ("bob", id);
    // The whole 40-byte entry is written: bob takes 3 bytes and the other 37 must be zero, not
    // just the terminator.
    EXPECT_EQ(std::string(sizeof(id) - 3, '\0'), std::string(id + 3, 37));
    EXPECT_EQ(1008, c.byIndex(audio, 2, id));
    EXPECT_EQ(1008, c.byIndex(audio, 0, nullptr));
    ASSERT_EQ(0, nyx_audio_uninit(audio));
    // After the uninit the old handle is treated like a null one: 0 for a count, 1008 for a read,
    // although the fake's list is still filled.
    EXPECT_EQ(0, c.count(audio));
    EXPECT_EQ(1008, c.byIndex(audio, 0, id));
  }
}

TEST_F(AudioCapiTest, UserArraysAreFortyByteEntriesCutToTheCapacity) {
  for (const UserListCase& c : kUserLists) {
    SCOPED_TRACE(c.name);
    NYXHandle audio = initAudio();
    // Longer than an entry: of the 45 characters 39 fit, and byte 40 is the terminator.
    const std::string longId(45, 'L');
    (fake_->*c.list) = {"a", longId, "c"};
    // Needed for more than its value, since this call takes the snapshot that the array function
    // copies from.
    ASSERT_EQ(3, c.count(audio));
    char entries[5][NYX_AUDIO_USER_ID_SIZE];
    memset(entries, 'x', sizeof(entries));
    // The function receives the address of one pointer to flat storage, not an array of pointers.
    // Entry i starts at byte 40 * i, so entries[1] is at byte 40.
    char* array = &entries[0][0];
    // Capacity going in, entries written coming out. With three users, 2 stays 2 and the third
    // entry is untouched; later 5 becomes 3.
    unsigned int count = 2;
    EXPECT_EQ(0, c.array(audio, &count, &array));
    EXPECT_EQ(2u, count);
    EXPECT_STREQ("a", entries[0]);
    // Cut to the entry, terminated inside it.
    EXPECT_EQ(std::string(39, 'L'), entries[1]);
    EXPECT_EQ('x', entries[2][0]);
    count = 5;
    EXPECT_EQ(0, c.array(audio, &count, &array));
    EXPECT_EQ(3u, count);
    EXPECT_STREQ("c", entries[2]);
    EXPECT_EQ('x', entries[3][0]);
    EXPECT_EQ(1008, c.array(audio, &count, nullptr));
    EXPECT_EQ(1008, c.array(audio, nullptr, &array));
    ASSERT_EQ(0, nyx_audio_uninit(audio));
    EXPECT_EQ(1008, c.array(audio, &count, &array));
  }
}

// Each row carries its own index, such as user2 with level 102, so a shifted or swapped row shows
// up. The negative output level checks that the sign survives.
vexo::nyx::AudioInfo Report(int rows) {
  vexo::nyx::AudioInfo info;
  info.inputLevel = 17;
  info.outputLevel = -3;
  for (int i = 0; i < rows; ++i)
    info.activeStreams.emplace_back("user" + std::to_string(i), 100 + i);
  return info;
}

TEST_F(AudioCapiTest, LevelReportsFillTheReusedRecord) {
  // The layout is part of the C interface: a 12-byte head, 16 ids of 40 bytes up to 652, then 16
  // levels of 4 bytes up to 716.
  static_assert(sizeof(NYXAudioInfo) == 716, "the level report");
  static_assert(offsetof(NYXAudioInfo, userIds) == 12, "rows at 12");
  static_assert(offsetof(NYXAudioInfo, levels) == 652, "levels at 652");
  NYXAudioCallback cb;
  memset(&cb, 0, sizeof(cb));
  cb.onAudioLevelMonitorNotify = [](NYXHandle, const NYXAudioInfo* info) {
    g_info = info;
    g_infoCopy = *info;
  };
  initAudio(&cb);
  struct Row {
    int reported;
    uint32_t count;
  };
  // The order matters because the record is reused: 0 after 3 and 1 after 18 show that rows of the
  // previous report are wiped. The 18 rows are cut to the 16 that fit.
  const Row rows[] = {{3, 3}, {0, 0}, {16, 16}, {18, 16}, {1, 1}};
  const NYXAudioInfo* first = nullptr;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.reported);
    // Cleared in each round, so the assertion after the call proves that this report arrived and
    // not an earlier one.
    g_info = nullptr;
    fake_->listener->onAudioLevelMonitorNotify(Report(r.reported));
    ASSERT_NE(nullptr, g_info);
    if (!first)
      first = g_info;
    EXPECT_EQ(first, g_info);  // one record, reused
    EXPECT_EQ(17, g_infoCopy.localLevel);
    EXPECT_EQ(-3, g_infoCopy.secondLevel);
    EXPECT_EQ(r.count, g_infoCopy.count);
    for (uint32_t i = 0; i < NYX_AUDIO_LEVEL_ROWS; ++i) {
      if (i < r.count) {
        EXPECT_EQ("user" + std::to_string(i), g_infoCopy.userIds[i]);
        EXPECT_EQ(static_cast<int>(100 + i), g_infoCopy.levels[i]);
      } else {
        // Compares all 40 bytes, since an empty-looking id could still hide the tail of an older
        // name.
        EXPECT_EQ(std::string(40, '\0'),
                  std::string(g_infoCopy.userIds[i], 40));
        EXPECT_EQ(0, g_infoCopy.levels[i]);
      }
    }
  }
}

TEST_F(AudioCapiTest, EventsGoToTheFirstTableWithTheHandle) {
  NYXAudioCallback first;
  // Zeroing makes every entry that is not set afterwards null, and a null entry is how a caller
  // declines an event.
  memset(&first, 0, sizeof(first));
  first.onMicrophoneStatusNotify = [](NYXHandle h, int s, const char* u) {
    Heard("status " + Hex(h) + " " + std::to_string(s) + " " + u);
  };
  first.onOpenMicrophoneResult = [](NYXHandle, int r) {
    Heard("open " + std::to_string(r));
  };
  first.onCloseMicrophoneResult = [](NYXHandle, int r) {
    Heard("close " + std::to_string(r));
  };
  first.onSubscribeMicrophoneResult = [](NYXHandle, int r, const char* u) {
    Heard("sub " + std::to_string(r) + " " + u);
  };
  first.onUnsubscribeMicrophoneResult = [](NYXHandle, int r, const char* u) {
    Heard("unsub " + std::to_string(r) + " " + u);
  };
  NYXAudioCallback second;
  memset(&second, 0, sizeof(second));
  second.onOpenMicrophoneResult = [](NYXHandle, int) { Heard("second"); };
  NYXHandle audio = initAudio(&first);
  EXPECT_EQ(audio, initAudio(&second));
  // The second init succeeds and returns the same handle but installs no new listener, so its
  // table is ignored. Had it been used, the word second would appear among the heard lines.
  EXPECT_EQ(1, fake_->listenerSets);
  vexo::nyx::IMAudio::IListener* l = fake_->listener;
  l->onMicrophoneStatusNotify(vexo::nyx::ds_published, "bob");
  l->onOpenMicrophoneResult(0);
  l->onCloseMicrophoneResult(1001);
  l->onSubscribeMicrophoneResult(0, "carol");
  l->onUnsubscribeMicrophoneResult(1011, "dave");
  // Entry 2 is null: the report is dropped.
  l->onAudioLevelMonitorNotify(Report(2));
  const std::vector<std::string> heard = {
      "status " + Hex(audio) + " 2 bob", "open 0", "close 1001", "sub 0 carol",
      "unsub 1011 dave"};
  EXPECT_EQ(heard, g_heard);
}

TEST_F(AudioCapiTest, UninitNeedsAWorkingEngineAndRoomUninitEndsBoth) {
  NYXAudioDeviceCallback cb;
  memset(&cb, 0, sizeof(cb));
  cb.onSpeakerVolumeChanged = [](NYXHandle, unsigned int v) {
    Heard("volume " + std::to_string(v));
  };
  NYXHandle device = initDevice(&cb);
  // The fake's own address serves as the handle here. A void pointer keeps no adjustment, so this
  // holds as long as IMAudio sits at the start of FakeAudio.
  NYXHandle audio = fake_;
  // With the engine down both uninits are refused with 1015 and take nothing apart: the volume
  // event that follows still arrives and the listener is still set.
  FakeEngine::Current()->working = false;
  EXPECT_EQ(1015, nyx_audio_uninit(audio));
  EXPECT_EQ(1015, nyx_audiodevice_uninit(device));
  fake_->device.listener->onSpeakerVolumeChanged(40);
  EXPECT_EQ(std::vector<std::string>{"volume 40"}, g_heard);
  EXPECT_NE(nullptr, fake_->listener);
  FakeEngine::Current()->working = true;
  // Ending the room removes both listeners and both handles without separate uninits. The fake
  // itself outlives the room, which is why its fields can still be read below.
  EXPECT_EQ(0, nyx_room_uninit(room_));
  EXPECT_EQ(nullptr, fake_->listener);
  EXPECT_EQ(nullptr, fake_->device.listener);
  EXPECT_EQ(0, nyx_audiodevice_getSpeakerCount(device));
  EXPECT_EQ(0, nyx_audio_getPubAudioUsersCount(audio));
  // Opens the room again so that the fixture's destructor has one to uninit.
  EXPECT_EQ(0, nyx_room_init(RoomName(), nullptr, &room_));
}

TEST_F(AudioCapiTest, RoomUninitMakesNoAudioForARoomThatHadNone) {
  NYXHandle room = nullptr;
  ASSERT_EQ(0, nyx_room_init("never-heard", nullptr, &room));
  EXPECT_EQ(0, nyx_room_uninit(room));
  // No other test here uses this name, so a fake found under it could only come from this room's
  // init or uninit.
  EXPECT_FALSE(FakeAudio::Made("never-heard"));
}

// Microphones and speakers behave alike.
struct DeviceListCase {
  const char* name;
  // A flag instead of the member pointer used for users, because the two device lists have
  // different element types.
  bool microphones;
  int (*count)(NYXHandle);
  int (*byIndex)(NYXHandle, unsigned int, NYXDevice*);
  int (*array)(NYXHandle, unsigned int*, NYXDevice**);
};

const DeviceListCase kDeviceLists[] = {
    {"microphones", true, nyx_audiodevice_getMicrophoneCount,
     nyx_audiodevice_getMicrophone, nyx_audiodevice_getMicrophones},
    {"speakers", false, nyx_audiodevice_getSpeakerCount,
     nyx_audiodevice_getSpeaker, nyx_audiodevice_getSpeakers},
};

TEST_F(AudioCapiTest, DeviceSnapshotsAreTakenByTheCount) {
  for (const DeviceListCase& c : kDeviceLists) {
    SCOPED_TRACE(c.name);
    NYXHandle device = initDevice();
    FakeAudioDevice& d = fake_->device;
    const std::vector<vexo::nyx::Device> three = {
        Dev("{a}", "A"), Dev("{b}", "B"), Dev("{c}", "C")};
    // Both lists are emptied and one is filled, so a wrapper that read the other kind would count
    // 0 instead of 3.
    d.microphones.clear();
    d.speakers.clear();
    for (const vexo::nyx::Device& x : three) {
      if (c.microphones)
        d.microphones.push_back(As<vexo::nyx::Microphone>(x));
      else
        d.speakers.push_back(As<vexo::nyx::Speaker>(x));
    }
    NYXDevice one;
    EXPECT_EQ(1008, c.byIndex(device, 0, &one));
    EXPECT_EQ(3, c.count(device));
    EXPECT_EQ(0, c.byIndex(device, 1, &one));
    EXPECT_STREQ("{b}", one.id);
    EXPECT_STREQ("B", one.name);
    EXPECT_EQ(1, one.status);
    EXPECT_EQ(1008, c.byIndex(device, 3, &one));
    NYXDevice items[5];
    // Zeroed so that the empty id in items[2] shows that a capacity of 2 kept the third device
    // out.
    memset(items, 0, sizeof(items));
    NYXDevice* array = items;
    unsigned int count = 2;
    EXPECT_EQ(0, c.array(device, &count, &array));
    EXPECT_EQ(2u, count);
    EXPECT_STREQ("{b}", items[1].id);
    EXPECT_STREQ("", items[2].id);
    count = 5;
    EXPECT_EQ(0, c.array(device, &count, &array));
    EXPECT_EQ(3u, count);
    EXPECT_STREQ("{c}", items[2].id);
    EXPECT_EQ(1008, c.array(device, &count, nullptr));
    ASSERT_EQ(0, nyx_audiodevice_uninit(device));
    EXPECT_EQ(0, c.count(device));
    EXPECT_EQ(1008, c.byIndex(device, 0, &one));
    EXPECT_EQ(1008, c.array(device, &count, &array));
  }
}

TEST_F(AudioCapiTest, DeviceWrappersPassThrough) {
  NYXHandle device = initDevice();
  FakeAudioDevice& d = fake_->device;
  d.recording = As<vexo::nyx::Microphone>(Dev("{mic}", "Mic"));
  d.playout = As<vexo::nyx::Speaker>(Dev("{spk}", "Speaker"));
  d.recordingVolume = 35;
  d.playoutVolume = 80;
  d.playing = true;
  d.recordLevel = 7;
  d.playoutLevel = 9;
  NYXDevice record;
  // Filled with a visible byte, so the string comparisons pass only if the call writes the
  // terminators itself.
  memset(&record, 'x', sizeof(record));
  EXPECT_EQ(0, nyx_audiodevice_getRecordingMicrophone(device, &record));
  EXPECT_STREQ("{mic}", record.id);
  EXPECT_EQ(0, nyx_audiodevice_getPlayoutSpeaker(device, &record));
  EXPECT_STREQ("Speaker", record.name);
  EXPECT_EQ(1008, nyx_audiodevice_getPlayoutSpeaker(device, nullptr));
  EXPECT_EQ(35, nyx_audiodevice_getRecordingVolume(device));
  EXPECT_EQ(80, nyx_audiodevice_getPlayoutVolume(device));
  EXPECT_EQ(1, nyx_audiodevice_isPlayingVoice(device));
  EXPECT_EQ(7, nyx_audiodevice_getRecordLevel(device));
  EXPECT_EQ(9, nyx_audiodevice_getPlayoutLevel(device));
  d.result = 1015;
  // The third argument becomes a bool, so 2 is recorded as true and 0 as false, while the last
  // number goes through as it is, even -1.
  EXPECT_EQ(1015, nyx_audiodevice_playVoice(device, "ring.wav", 2, -1));
  EXPECT_EQ(1015, nyx_audiodevice_playVoice(device, "ring.wav", 0, 3));
  // The wrapper does no range check: 101 reaches the module, and the module's result is what comes
  // back.
  EXPECT_EQ(1015, nyx_audiodevice_setRecordingVolume(device, 101));
  EXPECT_EQ(1015, nyx_audiodevice_setPlayoutSpeaker(device, "{spk}"));
  EXPECT_EQ(1008, nyx_audiodevice_setRecordingMicrophone(device, nullptr));
  EXPECT_EQ(1008, nyx_audiodevice_playVoice(device, nullptr, 0, 0));
  const std::vector<std::string> calls = {
      "playVoice(ring.wav,true,-1)", "playVoice(ring.wav,false,3)",
      "setRecordingVolume(101)", "setPlayoutSpeaker({spk})"};
  EXPECT_EQ(calls, d.calls);
}

struct IdCase {
  // Capacity including the terminator; sizeAfter is the length of the text written, without it.
  unsigned int size;
  int result;
  unsigned int sizeAfter;
  const char* text;
};

TEST_F(AudioCapiTest, FakeMicrophoneIdIsTerminatedInsideTheBuffer) {
  NYXHandle device = initDevice();
  fake_->device.fakeMicrophoneId = "fake_mic";  // 8 characters
  // Nine bytes are the least that hold 8 characters and the terminator. At 8 the call fails with
  // 1008 yet still leaves 7 characters and a terminator, and at 1 there is room for the terminator
  // alone.
  const IdCase cases[] = {
      {16, 0, 8, "fake_mic"},
      {9, 0, 8, "fake_mic"},
      {8, 1008, 7, "fake_mi"},
      {1, 1008, 0, ""},
  };
  for (const IdCase& c : cases) {
    SCOPED_TRACE(c.size);
    // One byte more than the largest size, so that even the 16-byte case has a guard byte for the
    // check past the end.
    char buffer[17];
    memset(buffer, 'x', sizeof(buffer));
    unsigned int size = c.size;
    EXPECT_EQ(c.result,
              nyx_audiodevice_getFakeMicrophoneId(device, buffer, &size));
    EXPECT_EQ(c.sizeAfter, size);
    EXPECT_STREQ(c.text, buffer);
    EXPECT_EQ('x', buffer[c.size]);
  }
  unsigned int size = 4;
  EXPECT_EQ(1008, nyx_audiodevice_getFakeMicrophoneId(device, nullptr, &size));
  char buffer[4];
  EXPECT_EQ(1008, nyx_audiodevice_getFakeMicrophoneId(device, buffer, nullptr));
}

TEST_F(AudioCapiTest, DeviceEventsGoToTheFirstTable) {
  NYXAudioDeviceCallback first;
  memset(&first, 0, sizeof(first));
  first.onMicrophonePlugin = [](NYXHandle, const NYXDevice* d) {
    Heard(std::string("mic in ") + d->id + " " + d->name);
  };
  first.onSpeakerPlugout = [](NYXHandle, const NYXDevice* d) {
    Heard(std::string("speaker out ") + d->id);
  };
  first.onMicrophoneVolumeChanged = [](NYXHandle h, unsigned int v) {
    Heard("mic volume " + Hex(h) + " " + std::to_string(v));
  };
  NYXAudioDeviceCallback second;
  memset(&second, 0, sizeof(second));
  second.onMicrophonePlugin = [](NYXHandle, const NYXDevice*) {
    Heard("second");
  };
  NYXHandle device = initDevice(&first);
  NYXHandle again = nullptr;
  EXPECT_EQ(0, nyx_audiodevice_init(fake_, &second, &again));
  EXPECT_EQ(device, again);
  EXPECT_EQ(1, fake_->device.listenerSets);
  vexo::nyx::IAudioDevice::IListener* l = fake_->device.listener;
  // Six events are fired but the table has three entries; the microphone removal, the speaker
  // arrival and the speaker volume are dropped without a call.
  l->onMicrophonePlugin(As<vexo::nyx::Microphone>(Dev("{usb}", "USB")));
  l->onMicrophonePlugout(As<vexo::nyx::Microphone>(Dev("{usb}", "USB")));
  l->onSpeakerPlugin(As<vexo::nyx::Speaker>(Dev("{hdmi}", "HDMI")));
  l->onSpeakerPlugout(As<vexo::nyx::Speaker>(Dev("{hdmi}", "HDMI")));
  l->onMicrophoneVolumeChanged(55);
  l->onSpeakerVolumeChanged(66);
  const std::vector<std::string> heard = {
      "mic in {usb} USB", "speaker out {hdmi}",
      "mic volume " + Hex(device) + " 55"};
  EXPECT_EQ(heard, g_heard);
}

// Level reports and device events of one room on the thread that delivers
// them while another thread inits, walks and uninits the audio families of
// other rooms: the registries are shared between the two.
TEST_F(AudioCapiTest, EventsWhileAnotherThreadWalksAndUninits) {
  // Static because the callbacks cannot capture, atomic because two threads are running, and set
  // to zero below because statics keep their values if the test is repeated in one process.
  static std::atomic<int> reports(0);
  static std::atomic<int> plugs(0);
  reports = 0;
  plugs = 0;
  NYXAudioCallback cb;
  memset(&cb, 0, sizeof(cb));
  cb.onAudioLevelMonitorNotify = [](NYXHandle, const NYXAudioInfo* info) {
    // Looks into the last row as well: the fifth character of user2 must be 2, so a record damaged
    // by the other thread would not be counted.
    if (info->count == 3 && info->userIds[2][4] == '2')
      ++reports;
  };
  NYXAudioDeviceCallback dcb;
  memset(&dcb, 0, sizeof(dcb));
  dcb.onMicrophonePlugin = [](NYXHandle, const NYXDevice*) { ++plugs; };
  NYXHandle audio = initAudio(&cb);
  NYXHandle device = nullptr;
  ASSERT_EQ(0, nyx_audiodevice_init(audio, &dcb, &device));
  // The other rooms' fakes are made before the thread starts.
  std::vector<NYXHandle> rooms;
  for (int i = 0; i < 4; ++i) {
    NYXHandle r = nullptr;
    const std::string id = std::string(RoomName()) + "-" + std::to_string(i);
    ASSERT_EQ(0, nyx_room_init(id.c_str(), nullptr, &r));
    FakeAudio* other = FakeAudio::Of(static_cast<vexo::nyx::IRoom*>(r));
    other->published = {"a", "b"};
    other->device.microphones.resize(2);
    rooms.push_back(r);
  }
  std::atomic<int> cycles(0);
  std::thread other([&] {
    // 200 cycles over 4 rooms give 50 inits and uninits for each. The device is ended before the
    // audio module it came from, and this test's own room is left alone so its listeners stay set.
    for (int i = 0; i < 200; ++i) {
      NYXHandle a = nullptr;
      NYXHandle d = nullptr;
      EXPECT_EQ(0, nyx_audio_init(rooms[i % 4], nullptr, &a));
      EXPECT_EQ(0, nyx_audiodevice_init(a, nullptr, &d));
      EXPECT_EQ(2, nyx_audio_getPubAudioUsersCount(a));
      EXPECT_EQ(2, nyx_audiodevice_getMicrophoneCount(d));
      EXPECT_EQ(0, nyx_audiodevice_uninit(d));
      EXPECT_EQ(0, nyx_audio_uninit(a));
      ++cycles;
    }
  });
  const vexo::nyx::AudioInfo info = Report(3);
  for (int i = 0; i < 2000; ++i) {
    fake_->listener->onAudioLevelMonitorNotify(info);
    // True for 200 of the 2000 rounds, which is the number of plug events expected below.
    if (i % 10 == 0)
      fake_->device.listener->onMicrophonePlugin(vexo::nyx::Microphone());
  }
  // The thread uses the local rooms and cycles by reference, so it must finish before the counters
  // are read and the rooms are ended.
  other.join();
  EXPECT_EQ(2000, reports.load());
  EXPECT_EQ(200, plugs.load());
  EXPECT_EQ(200, cycles.load());
  for (NYXHandle r : rooms)
    EXPECT_EQ(0, nyx_room_uninit(r));
}

// The application's own audio: enabled over a device manager that offers
// the fed microphone, ended by the disable.
class ImportAudioTest : public ::testing::Test {
 protected:
  ImportAudioTest() {
    proxy_.AddMicrophone("Headset", "{headset}");
    proxy_.AddMicrophone("fake_audio_device", "fake_audio_device_unique_id");
    proxy_.set_recording_name("Headset");
    previous_ = rtcimp::SetDeviceManagerProxyForTesting(&proxy_);
  }
  // The disable switches the recording device through the installed proxy, so it has to come
  // before the previous proxy is put back. The body runs before proxy_ is destroyed.
  ~ImportAudioTest() override {
    nyx_audio_enableImportAudioData(0);
    rtcimp::SetDeviceManagerProxyForTesting(previous_);
  }
  rtcimp::testing::FakeDeviceManagerProxy proxy_;
  rtcimp::DeviceManagerProxy* previous_ = nullptr;
};

TEST_F(ImportAudioTest, DisableWithoutACapturerCreatesNone) {
  // The capturer is shared by the whole process, so this precondition also checks that earlier
  // tests ended theirs. Asking does not create one.
  ASSERT_FALSE(vexo::nyx::FakeAudioCapturer::hasUsedCapturer());
  EXPECT_EQ(0, nyx_audio_enableImportAudioData(0));
  EXPECT_FALSE(vexo::nyx::FakeAudioCapturer::hasUsedCapturer());
}

TEST_F(ImportAudioTest, EnableSelectsTheFedMicrophoneAndDisableEndsIt) {
  EXPECT_EQ(0, nyx_audio_enableImportAudioData(1));
  proxy_.Flush();
  EXPECT_TRUE(vexo::nyx::FakeAudioCapturer::hasUsedCapturer());
  EXPECT_TRUE(vexo::nyx::FakeAudioCapturer::Instance()->isRunning());
  EXPECT_EQ("fake_audio_device", proxy_.recording_name());
  EXPECT_EQ(0, nyx_audio_enableImportAudioData(0));
  proxy_.Flush();
  EXPECT_FALSE(vexo::nyx::FakeAudioCapturer::hasUsedCapturer());
  // The microphone that was selected before the enable is selected again.
  EXPECT_EQ("Headset", proxy_.recording_name());
}

TEST_F(ImportAudioTest, FramesBeforeTheEnableMakeADisabledCapturer) {
  const unsigned char pcm[320] = {0};
  // The capturer's own answers: refused while disabled, bad formats first.
  EXPECT_EQ(1015, nyx_audio_importCapturedFrame(1, 16000, 1, pcm, 320));
  EXPECT_TRUE(vexo::nyx::FakeAudioCapturer::hasUsedCapturer());
  EXPECT_FALSE(vexo::nyx::FakeAudioCapturer::Instance()->isRunning());
  // The zero gives 1008 even though the capturer is still disabled, so the format check comes
  // before the check for being enabled.
  EXPECT_EQ(1008, nyx_audio_importCapturedFrame(1, 0, 1, pcm, 320));
  // Unlike the raw frame, an AAC frame is answered with 0 while disabled, so 0 does not tell the
  // caller that the audio was used.
  EXPECT_EQ(0, nyx_audio_importAACFrame(1, 44100, 2, pcm, 10, 1024));
  // The disable also removes a capturer that was only created by a frame and was not enabled in
  // this test.
  EXPECT_EQ(0, nyx_audio_enableImportAudioData(0));
  EXPECT_FALSE(vexo::nyx::FakeAudioCapturer::hasUsedCapturer());
}

}  // namespace
