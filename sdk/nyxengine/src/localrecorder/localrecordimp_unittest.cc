// The room's local record module over a recording stream session: the
// checks, the log line and the room-log report that come before each
// session call, in that order; the media ids of the selections; the
// microphones of the own and the remote users; the sink bridge; and the
// room's one mix recorder.

#include "src/localrecorder/localrecordimp.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "mediacrate/testing/recording_kvf.h"
#include "nyx/nyx_local_record.h"
#include "statistic_log.pb.h"
#include "src/audio/audiodeviceimp.h"
#include "src/audio/audioimp.h"
#include "src/audio/testing/device_proxy_scope.h"
#include "src/localrecorder/recorderimp.h"
#include "src/localrecorder/testing/recorder_session.h"
#include "src/room/testing/joined_room.h"
#include "src/nyxbase/testing/sdk_log_capture.h"

namespace rtcimp {
namespace {

using Lines = std::vector<std::string>;
using testing::RecorderSession;

// The application's sink: what it was handed, as lines.
class LinesSink : public vexo::nyx::IMLocalRecord::StreamOut {
 public:
  // A frame becomes one line, so a test can compare whole deliveries: a 640x360 key frame of the
  // bytes "h264" at 5000 reads "video rec 5000 640x360 key h264". The payload is copied as text,
  // so tests push printable bytes.
  void onVideoData(const std::string& id,
                   int64_t timestamp,
                   int width,
                   int height,
                   bool keyFrame,
                   const uint8_t* data,
                   int length) override {
    lines.push_back("video " + id + " " + std::to_string(timestamp) + " " +
                    std::to_string(width) + "x" + std::to_string(height) +
                    (keyFrame ? " key " : " delta ") +
                    std::string(reinterpret_cast<const char*>(data), length));
  }
  void onAudioData(const std::string& id,
                   int64_t timestamp,
                   int sampleRate,
                   int channels,
                   const uint8_t* data,
                   int length) override {
    // Only the byte count and the first byte are kept of the PCM. That byte is read without a look
    // at the length, so pushed audio must not be empty.
    lines.push_back("audio " + id + " " + std::to_string(timestamp) + " " +
                    std::to_string(sampleRate) + "/" +
                    std::to_string(channels) + " " + std::to_string(length) +
                    " " + std::to_string(data[0]));
  }
  Lines lines;
};

// Tests call Up() themselves, since some must add devices before the join. The sink and the
// session belong to the fixture, so one test can stop, replace or refill recorders and still
// compare what each side saw.
class LocalRecordTest : public testing::DeviceProxyScope,
                        public testing::JoinedRoom {
 protected:
  LocalRecordTest() : session_(RecorderSession::Create()) {
    engine_.engine()->setTempDir(::testing::TempDir());
  }

  // Joined, with the room's log going out at once, and the module on the
  // recording session.
  void Up() {
    ConfigureUploads(0, "0", 1, "0");
    JoinRoom();
    MediaConnected();
    UploadState(rtcbase::SignalChannel::SS_CONNECTED);
    // Comes after the join and takes the place of whatever session the module held, so that the
    // calls a test makes end in session_ and can be read back.
    module()->SetStreamSession(session_);
  }
  // The room's own instance, not one made here, so it has the room behind it that selections of
  // audio need.
  LocalRecordImp* module() { return room_->getLocalRecordImp(); }
  AudioDeviceImp* devices() { return room_->getAudioImp()->audioDeviceImp(); }

  // The texts of the room's log records sent so far that this module
  // wrote, with their levels.
  Lines Reports() {
    // Reads the latest upload channel, so Up() must have run. The result grows over a test;
    // callers compare its size or its last entry instead of expecting a fresh list.
    Lines reports;
    for (const std::string& sent : uploads().back()->Sent()) {
      // Only packets with the value 3 in their fourth byte are read as log records, and the
      // message starts after five bytes. The size test comes first because both the index and
      // substr(5) depend on it.
      if (sent.size() < 5 || sent[3] != 3)
        continue;
      statistic_log_pdu::StatisticLogDataInfo record;
      if (!record.ParseFromString(sent.substr(5)))
        continue;
      for (const auto& entry : record.log_infos()) {
        const std::string& text = entry.log_content();
        // Two marks are needed: operation reports carry the class name, but the report of a
        // missing microphone has only the recorder's id in it.
        if (text.find("LocalRecordImp") != std::string::npos ||
            text.find("recorderId = ") != std::string::npos)
          reports.push_back(std::to_string(entry.log_level()) + " " + text);
      }
    }
    return reports;
  }

  rtcbase::scoped_refptr<RecorderSession> session_;
  LinesSink sink_;
};

// One operation of the module, and what it should write.
struct Operation {
  // Serves twice: as the method name in the log line and the report, and as the key for SetResult.
  // Both createRecorder overloads share it.
  const char* name;
  std::function<int(vexo::nyx::IMLocalRecord*, vexo::nyx::IMLocalRecord::StreamOut*)>
      call;
  const char* fields;    // of the report (and of the log line unless below)
  const char* session;   // the session's line
  // Null means the log line carries the same fields as the report; only the file overload differs,
  // as its report drops the folders.
  const char* logged = nullptr;
};

// The session lines spell out the arguments as the session got them, such as a final 1 or 0 for
// continueDecode. selectAudio4Recorder is left out because its media id depends on the microphones
// present; it has tests of its own below.
std::vector<Operation> Operations() {
  return {
      {"createRecorder",
       [](vexo::nyx::IMLocalRecord* m, vexo::nyx::IMLocalRecord::StreamOut*) {
         return m->createRecorder(std::string("/tmp/r/a.kvf"), "rec", true);
       },
       " filePath = a.kvf ,recorderId = rec,continueDecode=1",
       "createRecorder file /tmp/r/a.kvf rec 1",
       // The room's log leaves the folders of this machine out.
       " filePath = /tmp/r/a.kvf ,recorderId = rec,continueDecode=1"},
      {"createRecorder",
       [](vexo::nyx::IMLocalRecord* m, vexo::nyx::IMLocalRecord::StreamOut* s) {
         // The sink's address differs between runs, so the expected field stops before it. This
         // works because the report is compared by its beginning only.
         return m->createRecorder(s, "rec", false);
       },
       " streamOut = ", "createRecorder sink rec 0"},
      {"selectVideo4Recorder",
       [](vexo::nyx::IMLocalRecord* m, vexo::nyx::IMLocalRecord::StreamOut*) {
         // The id has two underscores on purpose. The owner is what stands before the last one:
         // "u2_cam_1" gives the user "u2_cam", where a split at the first would give "u2".
         return m->selectVideo4Recorder("rec", "u2_cam_1");
       },
       " recorderId = rec ,deviceId = u2_cam_1",
       "selectVideo4Recorder rec u2_cam/u2_cam_1/2"},
      {"selectAllAudio4Recorder",
       [](vexo::nyx::IMLocalRecord* m, vexo::nyx::IMLocalRecord::StreamOut*) {
         return m->selectAllAudio4Recorder("rec");
       },
       " ,recorderId = rec", "selectAllAudio4Recorder rec"},
      {"selectAllAudioWithoutMe4Recorder",
       [](vexo::nyx::IMLocalRecord* m, vexo::nyx::IMLocalRecord::StreamOut*) {
         return m->selectAllAudioWithoutMe4Recorder("rec");
       },
       " ,recorderId = rec", "selectAllAudioWithoutMe4Recorder rec"},
      {"stopRecorder",
       [](vexo::nyx::IMLocalRecord* m, vexo::nyx::IMLocalRecord::StreamOut*) {
         return m->stopRecorder("rec");
       },
       " ,recorderId = rec", "stopRecorder rec"},
      {"stopRecorderAll",
       [](vexo::nyx::IMLocalRecord* m, vexo::nyx::IMLocalRecord::StreamOut*) {
         return m->stopRecorderAll();
       },
       "", "stopRecorderAll"},
  };
}

// The order is proved from inside the session call: the hook runs while the module waits for the
// answer, so whatever it finds in the log and in the upload was written earlier.
TEST_F(LocalRecordTest, EachOperationLogsAndReportsBeforeTheSessionAnswers) {
  Up();
  for (const Operation& op : Operations()) {
    SCOPED_TRACE(op.session);
    rtcbase::testing::SdkLogCapture capture(rtcbase::LS_INFO);
    // Taken before the call, so the hook can demand exactly one new report and not just any
    // matching one from an earlier round.
    const size_t reportsBefore = Reports().size();
    const std::string name = std::string("rtcimp::LocalRecordImp::") + op.name;
    bool logged = false;
    bool reported = false;
    session_->ClearRecorderCalls();
    session_->OnCall([&](const std::string&) {
      logged = capture.Contains(name + ": " +
                                (op.logged ? op.logged : op.fields));
      const Lines reports = Reports();
      // Position 0 pins the level as well: the text must begin with "2 ", then the method name and
      // the fields.
      reported = reports.size() == reportsBefore + 1 &&
                 reports.back().find("2 " + name + ":" + op.fields) == 0;
    });
    // A failure code shows that the module hands the session's answer back unchanged; a 0 could
    // also come from a module that ignores it.
    session_->SetResult(op.name, 1001);
    EXPECT_EQ(1001, op.call(module(), &sink_));  // the session's answer
    // Set back at once, because the next entry may use the same name and later calls should
    // succeed again.
    session_->SetResult(op.name, 0);
    EXPECT_EQ(Lines{op.session}, session_->RecorderCalls());
    EXPECT_TRUE(logged);
    EXPECT_TRUE(reported) << (Reports().empty() ? "" : Reports().back());
    // The hook refers to locals of this round, which end with it. Left in place, it would touch
    // dead variables on the next session call.
    session_->OnCall(nullptr);
  }
}

// The first half passes bad arguments with a session in place, the second good arguments without
// one, so each refusal has one possible cause.
TEST_F(LocalRecordTest, RefusedArgumentsAndAMissingSessionReachNoSession) {
  Up();
  struct Case {
    const char* what;
    std::function<int(vexo::nyx::IMLocalRecord*)> call;
  } cases[] = {
      {"empty path",
       [](vexo::nyx::IMLocalRecord* m) {
         return m->createRecorder(std::string(), "rec", true);
       }},
      {"null sink",
       [](vexo::nyx::IMLocalRecord* m) {
         return m->createRecorder(
             static_cast<vexo::nyx::IMLocalRecord::StreamOut*>(nullptr), "rec",
             true);
       }},
      {"empty video recorder",
       [](vexo::nyx::IMLocalRecord* m) {
         return m->selectVideo4Recorder("", "u2_cam");
       }},
      {"empty device",
       [](vexo::nyx::IMLocalRecord* m) {
         return m->selectVideo4Recorder("rec", "");
       }},
      {"device without owner",
       [](vexo::nyx::IMLocalRecord* m) {
         // Without an underscore no owner can be cut out of the device id; in the next case the
         // underscore is there, but the owner before it is empty.
         return m->selectVideo4Recorder("rec", "camera");
       }},
      {"device owned by nobody",
       [](vexo::nyx::IMLocalRecord* m) {
         return m->selectVideo4Recorder("rec", "_camera");
       }},
      {"empty audio recorder",
       [](vexo::nyx::IMLocalRecord* m) {
         return m->selectAudio4Recorder("", "u2");
       }},
      {"empty user",
       [](vexo::nyx::IMLocalRecord* m) {
         return m->selectAudio4Recorder("rec", "");
       }},
      {"empty all-audio recorder",
       [](vexo::nyx::IMLocalRecord* m) {
         return m->selectAllAudio4Recorder("");
       }},
      {"empty without-me recorder",
       [](vexo::nyx::IMLocalRecord* m) {
         return m->selectAllAudioWithoutMe4Recorder("");
       }},
      {"empty stopped recorder",
       [](vexo::nyx::IMLocalRecord* m) { return m->stopRecorder(""); }},
  };
  for (const Case& c : cases) {
    // A new capture for each case, so that the failure line of an earlier case cannot satisfy this
    // one.
    rtcbase::testing::SdkLogCapture capture(rtcbase::LS_ERROR);
    EXPECT_EQ(1008, c.call(module())) << c.what;
    EXPECT_TRUE(capture.Contains(" Failed: ")) << c.what;
  }
  EXPECT_TRUE(session_->RecorderCalls().empty());

  module()->SetStreamSession(nullptr);
  rtcbase::testing::SdkLogCapture capture(rtcbase::LS_ERROR);
  EXPECT_EQ(1008, module()->createRecorder(&sink_, "rec", true));
  EXPECT_EQ(1008, module()->createRecorder(std::string("a.kvf"), "rec", true));
  EXPECT_EQ(1008, module()->selectVideo4Recorder("rec", "u2_cam"));
  // No microphone of u2 is known here, yet the answer is 1008 and not 1011: the session is checked
  // before the microphone is looked up.
  EXPECT_EQ(1008, module()->selectAudio4Recorder("rec", "u2"));
  EXPECT_EQ(1008, module()->selectAllAudio4Recorder("rec"));
  EXPECT_EQ(1008, module()->selectAllAudioWithoutMe4Recorder("rec"));
  EXPECT_EQ(1008, module()->stopRecorder("rec"));
  EXPECT_EQ(1008, module()->stopRecorderAll());
  // One line for each of the eight calls above; a call added there needs this count raised.
  EXPECT_EQ(8u, capture.Count("Failed: (RT_FAILED(rv))"));
  EXPECT_TRUE(session_->RecorderCalls().empty());
}

// Here u1 is the room's own user and u2 a remote one with two microphones. The own user's
// selection follows the recording device, a remote user's takes the first microphone added.
TEST_F(LocalRecordTest, TheOwnUserRecordsTheRecordingMicrophoneOthersTheirFirst) {
  proxy_.AddMicrophone("Headset", "{headset}");
  Up();
  ASSERT_EQ(0, devices()->LoadAudioDevice("u1"));
  const std::string own = devices()->getRecordingMicrophone().id;
  // An empty id would make the selection below fail with 1008, as the next test shows, so the
  // setup is checked first.
  ASSERT_FALSE(own.empty());
  vexo::nyx::Microphone mic;
  mic.id = "mic1";
  mic.name = "one";
  mic.status = vexo::nyx::ds_ready;
  ASSERT_EQ(0, devices()->AddRemoteMicrophone("u2", mic));
  mic.id = "mic2";
  ASSERT_EQ(0, devices()->AddRemoteMicrophone("u2", mic));

  EXPECT_EQ(0, module()->selectAudio4Recorder("rec", "u1"));
  EXPECT_EQ(0, module()->selectAudio4Recorder("rec", "u2"));
  // The own device id goes in as it is, while a remote one is prefixed with its user: "mic1" of u2
  // becomes "u2_mic1". The closing 1 is the audio counterpart of the 2 in video selections.
  EXPECT_EQ((Lines{"selectAudio4Recorder rec u1/" + own + "/1",
                   "selectAudio4Recorder rec u2/u2_mic1/1"}),
            session_->RecorderCalls());

  // A participant without a microphone: an error, and a report at level 3.
  session_->ClearRecorderCalls();
  rtcbase::testing::SdkLogCapture capture(rtcbase::LS_ERROR);
  EXPECT_EQ(1011, module()->selectAudio4Recorder("rec", "u9"));
  EXPECT_TRUE(capture.Contains(
      " Not found audio device ,recorderId = rec ,userId = u9"));
  const Lines reports = Reports();
  ASSERT_FALSE(reports.empty());
  // Two spaces follow the level: one is added by Reports(), the other begins the text itself.
  EXPECT_EQ("3  Not found audio device ,recorderId = rec ,userId = u9",
            reports.back());
  EXPECT_TRUE(session_->RecorderCalls().empty());
}

// The own user is not looked up among remote microphones, so the missing device shows only when
// the media id is built: 1008 for an invalid id, not the 1011 a remote user gets.
TEST_F(LocalRecordTest, AnOwnUserWithoutMicrophoneMakesNoValidMedia) {
  Up();
  ASSERT_TRUE(devices()->getRecordingMicrophone().id.empty());
  rtcbase::testing::SdkLogCapture capture(rtcbase::LS_ERROR);
  EXPECT_EQ(1008, module()->selectAudio4Recorder("rec", "u1"));
  EXPECT_TRUE(capture.Contains("!mediaId.isValid()"));
  EXPECT_TRUE(session_->RecorderCalls().empty());
}

TEST_F(LocalRecordTest, WithoutItsRoomAnAudioSelectionIsInTheWrongState) {
  LocalRecordImp module;
  // The session is given and only the room is null, so the call passes the session check and must
  // be stopped by the missing room.
  module.Init(nullptr, session_, nullptr, nullptr);
  rtcbase::testing::SdkLogCapture capture(rtcbase::LS_ERROR);
  EXPECT_EQ(1015, module.selectAudio4Recorder("rec", "u2"));
  EXPECT_TRUE(capture.Contains(
      "wrong status, cann't select. recorderId = rec ,userId = u2"));
  EXPECT_TRUE(session_->RecorderCalls().empty());
  module.UnInit();
}

TEST_F(LocalRecordTest, TheSinkGetsTheRecordersMediaUntilTheRecorderStops) {
  Up();
  ASSERT_EQ(0, module()->createRecorder(&sink_, "rec", true));
  // Declared before the recorder that will use it and still in scope at stopRecorderAll() below,
  // since the bridge keeps a bare pointer to its sink.
  LinesSink other;
  // The recorder exists: it keeps its sink.
  ASSERT_EQ(0, module()->createRecorder(&other, "rec", true));
  EXPECT_TRUE(session_->PushVideo("rec", 640, 360, true, {'h', '2', '6', '4'},
                                  5000));
  // 160 samples of 16 bits arrive as 320 bytes, and the first byte of the little-endian sample 7
  // is 7, hence "320 7" below.
  EXPECT_TRUE(session_->PushAudio("rec", std::vector<int16_t>(160, 7), 6000));
  EXPECT_EQ((Lines{"video rec 5000 640x360 key h264",
                   "audio rec 6000 16000/1 320 7"}),
            sink_.lines);
  EXPECT_TRUE(other.lines.empty());

  ASSERT_EQ(0, module()->stopRecorder("rec"));
  // False means the session has no such recorder any more. The sink's count of two further down
  // confirms that this frame went nowhere.
  EXPECT_FALSE(session_->PushVideo("rec", 640, 360, false, {'x'}));
  // A new recorder of that id takes the new sink.
  ASSERT_EQ(0, module()->createRecorder(&other, "rec", true));
  EXPECT_TRUE(session_->PushVideo("rec", 640, 360, false, {'y'}));
  EXPECT_EQ(Lines{"video rec 0 640x360 delta y"}, other.lines);
  EXPECT_EQ(2u, sink_.lines.size());
  ASSERT_EQ(0, module()->stopRecorderAll());
  EXPECT_EQ(0u, session_->RecorderCount());
}

TEST_F(LocalRecordTest, ANewSessionEndsTheRecordersOfTheOldOne) {
  mediacrate_testing::RecordingKvf kvf;
  Up();
  ASSERT_EQ(0, module()->createRecorder(&sink_, "rec", true));
  // The mix recorder makes an audio recorder of its own in the session, which is why two are
  // counted below with only one created by hand.
  ASSERT_EQ(0, module()->getMixRecorder()->initKvfFile("mix.kvf"));
  auto next = RecorderSession::Create();
  module()->SetStreamSession(session_);  // the same one: nothing changes
  EXPECT_EQ(2u, session_->RecorderCount());
  module()->SetStreamSession(next);
  EXPECT_EQ(0u, session_->RecorderCount());
  // The mix file has to be closed too, not only its recorder stopped; a writer still alive would
  // show up here.
  EXPECT_EQ(0, kvf.liveWriters());
  // The recorder id is free for a new sink in the new session.
  LinesSink other;
  // Succeeding is not enough: had the old bridge been kept under this id, the frame pushed next
  // would land in sink_ instead of the new sink.
  ASSERT_EQ(0, module()->createRecorder(&other, "rec", true));
  EXPECT_TRUE(next->PushVideo("rec", 640, 360, false, {'z'}));
  EXPECT_EQ(Lines{"video rec 0 640x360 delta z"}, other.lines);
  EXPECT_TRUE(sink_.lines.empty());
}

TEST_F(LocalRecordTest, TheRoomHasOneCountedMixRecorder) {
  vexo::nyx::IMLocalRecord* record = vexo::nyx::IMLocalRecord::getRecord(room_);
  ASSERT_EQ(module(), record);
  EXPECT_EQ(nullptr, vexo::nyx::IMLocalRecord::getRecord(nullptr));
  vexo::nyx::IMixRecorder* mix = record->getMixRecorder();
  ASSERT_NE(nullptr, mix);
  EXPECT_EQ(mix, record->getMixRecorder());
  // Two calls of getMixRecorder() have been made and still one reference exists, the module's.
  // Callers borrow the pointer and must not release it.
  EXPECT_TRUE(
      static_cast<rtcbase::RefCountedObject<MixRecorderImp>*>(mix)->HasOneRef());
}

}  // namespace
}  // namespace rtcimp
