// The room object: the lazy creation, binding, unbinding and deletion of
// its modules in their orders, the module base's answers, the send path
// and the hop of foreign-thread calls onto the worker.

#include "src/room/roomimp.h"

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "room_cmd_2.1.0.pb.h"
#include "src/annotation/annotationinternalimp.h"
#include "src/audio/audioimp.h"
#include "src/chat/chatimp.h"
#include "src/localrecorder/localrecordimp.h"
#include "src/localrecorder/streamexporterimp.h"
#include "src/nyxbase/rtfunctor.h"
#include "src/nyxbase/testing/sdk_log_capture.h"
#include "src/pdu/room_pdu_envelope.h"
#include "src/remotectrl/remotectrlimp.h"
#include "src/room/modulecalllog.h"
#include "src/room/roommanager.h"
#include "src/room/roommoduleinternal.h"
#include "src/room/testing/fake_signal_session.h"
#include "src/room/testing/working_engine.h"
#include "src/screen/screenimp.h"
#include "src/svrlive/svrliveimp.h"
#include "src/usermanager/usermanagerimp.h"
#include "src/video/videoimp.h"
#include "src/whiteboard/whiteboardmoduleimp.h"

namespace rtcimp {
namespace {

using Lines = std::vector<std::string>;
using testing::FakeSignalSession;

// Only the lines that contain |part|.
Lines Only(const Lines& lines, const std::string& part) {
  // Matches keep their order and their repeats, because one caller compares the whole sequence and
  // another counts how often a line occurs.
  Lines kept;
  for (const std::string& line : lines) {
    if (line.find(part) != std::string::npos)
      kept.push_back(line);
  }
  return kept;
}

// Gives each test a fresh room "r1" for user "u1" from the room manager. The registry holds a
// reference of its own besides room_, so a test that wants the room destroyed has to give up both.
class RoomImpTest : public ::testing::Test {
 protected:
  RoomImpTest() {
    room_ = RoomManager::Instance()->createRoom(nullptr, "r1", "u1");
    // Taking the log also empties it, so whatever room creation wrote cannot show up in a test's
    // expected sequence.
    ModuleCallLog::Take();
  }
  ~RoomImpTest() override {
    // The fixture's reference goes before the manager is released. The engine is a member, so it
    // is still alive while this body runs.
    room_ = nullptr;
    RoomManager::release();
  }

  // The user manager comes first, so the modules after it find it already made. This order differs
  // from both the unbinding and the deletion order expected below, so those lists cannot pass by
  // merely following creation. Remote control has no call here because the screen getter makes it.
  void MakeEveryModule() {
    room_->getUserManagerImp();
    room_->getChatImp();
    room_->getSvrLiveImp();
    room_->getAudioImp();
    room_->getWhiteboardModuleImp();
    room_->getAnnotationInternalImp();
    room_->getVideoImp();
    room_->getScreenImp();
    room_->getLocalRecordImp();
    room_->getStreamExporterImp();
    room_->getDeviceIdCompatibilityManager();
  }

  // Declared before room_, so the engine is constructed first and destroyed last.
  testing::WorkingEngine engine_;
  rtcbase::scoped_refptr<RoomImp> room_;
};

TEST_F(RoomImpTest, ANewRoomIsInInitWithTheDefaultOptions) {
  EXPECT_EQ(RoomImp::cs_init, room_->clientState());
  EXPECT_EQ(vexo::nyx::cs_connection_init, room_->connectionState());
  EXPECT_FALSE(room_->isWorking());
  // Unlike isWorking(), this answers with a code: 1015 for a room that is not joined.
  EXPECT_EQ(1015, room_->isRoomWorking());
  EXPECT_FALSE(room_->modulesCreated());
  const RoomOptions& o = room_->options();
  EXPECT_TRUE(RoomOptions::flag(o.ro_auto_rejoin));
  EXPECT_TRUE(RoomOptions::flag(o.ro_media_use_dtls));
  EXPECT_FALSE(RoomOptions::flag(o.ro_drop_recv_media));
  EXPECT_EQ(2, RoomOptions::number(o.ro_signal_reconnect_max_times));
  EXPECT_EQ(2000, RoomOptions::number(o.ro_signal_reconnect_interval));
  // This option stays unset instead of holding a default, so the test asks for presence and not
  // for a number.
  EXPECT_FALSE(o.ro_rejoin_timeout.has_value());
  EXPECT_TRUE(RoomOptions::flag(o.ro_audio_auto_subscribe));
  // The engine sets no audio codec: the room's default.
  EXPECT_EQ("ISAC", o.ro_audio_codec.value_or("<unset>"));
}

// All cases share one room, so the table order matters: the user manager must come first, since
// every later case makes it and its own sequence would then be empty.
TEST_F(RoomImpTest, GettersMakeAndBindEachModuleOnceInTheirOrder) {
  struct Case {
    const char* name;
    std::function<void*(RoomImp*)> get;
    // The complete log of the first call, in order, and never empty because the loop reads its
    // front. For screen it shows that remote control is made and bound after the screen device,
    // and only then handed to the screen module.
    Lines made;
  };
  const Case cases[] = {
      {"user manager",
       [](RoomImp* r) { return static_cast<void*>(r->getUserManagerImp()); },
       {"UserManagerImp::UserManagerImp", "UserManagerImp::Init"}},
      {"chat",
       [](RoomImp* r) { return static_cast<void*>(r->getChatImp()); },
       {"ChatImp::ChatImp", "ChatImp::Init"}},
      {"audio",
       [](RoomImp* r) { return static_cast<void*>(r->getAudioImp()); },
       {"AudioImp::AudioImp", "AudioDeviceImp::AudioDeviceImp",
        "AudioImp::Init", "AudioDeviceImp::Init"}},
      {"video",
       [](RoomImp* r) { return static_cast<void*>(r->getVideoImp()); },
       {"VideoImp::VideoImp", "CameraDeviceImp::CameraDeviceImp",
        "VideoImp::Init", "CameraDeviceImp::Init"}},
      {"screen",
       [](RoomImp* r) { return static_cast<void*>(r->getScreenImp()); },
       {"ScreenImp::ScreenImp", "ScreenDeviceImp::ScreenDeviceImp",
        "ScreenImp::Init", "ScreenDeviceImp::Init",
        "CRemoteCtrlImp::CRemoteCtrlImp", "CRemoteCtrlImp::Init",
        "ScreenImp::setRemoteCtrl"}},
      {"whiteboard",
       [](RoomImp* r) {
         return static_cast<void*>(r->getWhiteboardModuleImp());
       },
       {"WhiteboardModuleImp::WhiteboardModuleImp",
        "WhiteboardModuleImp::Init"}},
      {"local recording",
       [](RoomImp* r) { return static_cast<void*>(r->getLocalRecordImp()); },
       {"LocalRecordImp::LocalRecordImp", "LocalRecordImp::Init"}},
      {"stream exporter",
       [](RoomImp* r) { return static_cast<void*>(r->getStreamExporterImp()); },
       {"StreamExporterImp::StreamExporterImp", "StreamExporterImp::Init"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.made.front() != "UserManagerImp::UserManagerImp")
      room_->getUserManagerImp();  // made before, so only the module shows
    // Drops the user manager's lines, which the call above writes if this is the first time it is
    // made.
    ModuleCallLog::Take();
    void* first = c.get(room_.get());
    EXPECT_EQ(c.made, ModuleCallLog::Take());
    // The second call must return the same object and, by the empty log that follows, neither
    // construct nor bind anything again.
    EXPECT_EQ(first, c.get(room_.get()));
    EXPECT_TRUE(ModuleCallLog::Take().empty());
    EXPECT_TRUE(room_->modulesCreated());
  }
}

// The application's thread asks for a module while the worker makes it
// for a room message: the module is made once, on the worker, and both get
// that one.
TEST_F(RoomImpTest, AModuleAskedForOnTwoThreadsAtOnceIsMadeOnce) {
  struct Case {
    const char* name;
    void* (*get)(RoomImp*);
    const char* made;
  };
  const Case cases[] = {
      {"whiteboard",
       [](RoomImp* r) { return static_cast<void*>(r->getWhiteboardModuleImp()); },
       "WhiteboardModuleImp::WhiteboardModuleImp"},
      {"annotation",
       [](RoomImp* r) {
         return static_cast<void*>(r->getAnnotationInternalImp());
       },
       "AnnotationInternalImp::AnnotationInternalImp"},
      {"screen",
       [](RoomImp* r) { return static_cast<void*>(r->getScreenImp()); },
       "ScreenImp::ScreenImp"},
      {"remote control",
       [](RoomImp* r) { return static_cast<void*>(r->getRemoteCtlModule()); },
       "CRemoteCtrlImp::CRemoteCtrlImp"},
  };
  // Numbers the rooms across all cases: 4 cases of 20 rounds give "race-0" to "race-79", so no id
  // is used twice.
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Which thread asks first is left to the scheduler, so one round proves little. Repeating it
    // gives both orders a chance to occur.
    for (int i = 0; i < 20; ++i) {
      rtcbase::scoped_refptr<RoomImp> room = RoomManager::Instance()->createRoom(
          nullptr, "race-" + std::to_string(round++), "u1");
      // Checked before the thread starts: a fatal assertion returns from the test, and leaving
      // with an unjoined std::thread would terminate the process.
      ASSERT_TRUE(room->worker());
      ModuleCallLog::Take();
      std::atomic<bool> go{false};
      void* onWorker = nullptr;
      std::thread dispatch([&] {
        auto run = [&] {
          // Spins on the worker until the flag is set, so that if the worker gets here first, both
          // threads ask at nearly the same moment.
          while (!go.load()) {
          }
          onWorker = c.get(room.get());
        };
        // The handler and the lambda live on this thread's stack, so Send must not return before
        // the worker has run them.
        rtcbase::RtFunctorMessageHandler<void, decltype(run)> handler(run);
        room->worker()->Send(&handler);
      });
      go = true;
      void* here = c.get(room.get());
      // onWorker is a plain pointer written on the worker, so it may be read only after this join.
      dispatch.join();
      EXPECT_EQ(here, onWorker);
      // Counts just this module's constructor, since asking for it can log other lines too, such
      // as the making of the user manager.
      EXPECT_EQ(1u, Only(ModuleCallLog::Take(), c.made).size());
      RoomManager::Instance()->closeRoom(room.get());
      room = nullptr;
    }
  }
}

// Starts without a user manager, so the nested creation shows: ChatImp::Init is logged first, and
// the user manager is made inside that step. This is why the getter test above makes the user
// manager beforehand.
TEST_F(RoomImpTest, AModuleMadeFirstFetchesTheUserManagerWhileBinding) {
  room_->getChatImp();
  EXPECT_EQ((Lines{"ChatImp::ChatImp", "ChatImp::Init",
                   "UserManagerImp::UserManagerImp", "UserManagerImp::Init"}),
            ModuleCallLog::Take());
  EXPECT_EQ(room_->getUserManagerImp(), room_->getChatImp()->getUserManager());
  EXPECT_EQ(room_.get(), room_->getChatImp()->getRoom());
}

// Here modulesCreated() stays false, whereas a getter of a real module turns it true.
TEST_F(RoomImpTest, TheCompatibilityManagerLeavesTheModulesUncreated) {
  room_->getDeviceIdCompatibilityManager();
  EXPECT_FALSE(room_->modulesCreated());
}

TEST_F(RoomImpTest, UnbindingKeepsWhiteboardAnnotationAndRemoteControlBound) {
  MakeEveryModule();
  ModuleCallLog::Take();
  room_->UnInitAllModules();
  // Each device follows the module it belongs to. The list is exact, so it also proves that no
  // destructor runs: unbinding leaves the objects in place.
  EXPECT_EQ((Lines{"LocalRecordImp::UnInit", "SvrLiveImp::UnInit",
                   "StreamExporterImp::UnInit", "ChatImp::UnInit",
                   "UserManagerImp::UnInit", "AudioImp::UnInit",
                   "AudioDeviceImp::UnInit", "VideoImp::UnInit",
                   "CameraDeviceImp::UnInit", "ScreenImp::UnInit",
                   "ScreenDeviceImp::UnInit"}),
            ModuleCallLog::Take());
  // The flag drops back to false even though three modules are still bound to the room.
  EXPECT_FALSE(room_->modulesCreated());
  EXPECT_EQ(room_.get(), room_->getWhiteboardModuleImp()->getRoom());
  EXPECT_EQ(room_.get(), room_->getAnnotationInternalImp()->getRoom());
  EXPECT_EQ(room_.get(), room_->getRemoteCtlModule()->getRoom());
  // The getter returns the existing object without binding it again, so its room stays null after
  // UnInitAllModules.
  EXPECT_EQ(nullptr, room_->getChatImp()->getRoom());
  EXPECT_EQ(nullptr, room_->getVideoImp()->getRoom());
  // An unbound module has no room to ask and answers 1005 itself, for sending as well. The bound
  // whiteboard below passes on the room's 1015 instead.
  EXPECT_EQ(1005, room_->getVideoImp()->isRoomWorking());
  EXPECT_EQ(1005, room_->getScreenImp()->SendData(1001, 0, 0, 0, "x"));
  // A bound module of a room not joined.
  EXPECT_EQ(1015, room_->getWhiteboardModuleImp()->isRoomWorking());
}

TEST_F(RoomImpTest, DestructionLeavesThenDeletesTheModulesInItsOrder) {
  MakeEveryModule();
  // Remote control already exists through the screen module, so this adds no second one; a single
  // destructor line is expected for it.
  room_->getRemoteCtlModule();
  ModuleCallLog::Take();
  RoomImp* raw = room_.get();
  // Dropping this reference first leaves the registry's as the last, so the room is destroyed
  // inside closeRoom and the log is complete when it is taken next.
  room_ = nullptr;
  RoomManager::Instance()->closeRoom(raw);
  const Lines lines = ModuleCallLog::Take();
  // leave(0) of a room never joined still unbinds its modules first.
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ("LocalRecordImp::UnInit", lines.front());
  EXPECT_EQ(
      (Lines{"UserManagerImp::~UserManagerImp", "VideoImp::~VideoImp",
             "CameraDeviceImp::~CameraDeviceImp", "AudioImp::~AudioImp",
             "AudioDeviceImp::~AudioDeviceImp", "ScreenImp::~ScreenImp",
             "ScreenDeviceImp::~ScreenDeviceImp", "ChatImp::~ChatImp",
             "WhiteboardModuleImp::~WhiteboardModuleImp",
             "AnnotationInternalImp::~AnnotationInternalImp",
             "SvrLiveImp::~SvrLiveImp", "StreamExporterImp::~StreamExporterImp",
             "CRemoteCtrlImp::~CRemoteCtrlImp",
             "LocalRecordImp::~LocalRecordImp",
             "DeviceIdCompatibilityManager::~"
             "DeviceIdCompatibilityManager"}),
      Only(lines, "::~"));
}

TEST(DeviceOwnerTest, TheOwnerIsTheTextBeforeTheLastUnderscore) {
  const struct {
    const char* deviceId;
    const char* owner;
  } cases[] = {
      {"", ""},          {"abc", ""},   {"_x", ""},  {"a_b_c", "a_b"},
      {"u1_cam0", "u1"}, {"u1_", "u1"}, {"__", "_"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.deviceId);
    EXPECT_EQ(c.owner, OwnerIdOfDevice(c.deviceId));
  }
}

TEST_F(RoomImpTest, ModulesAnswerOwnersAndSelfFromTheUserManager) {
  vexo::nyx::User self;
  self.userId = "u1";
  self.userName = "Una";
  room_->getUserManagerImp()->SetSelf(self);
  room_->getUserManagerImp()->SetSelfNodeId(7);
  VideoImp* video = room_->getVideoImp();
  EXPECT_EQ("u1", video->getOwnerId("u1_cam0"));
  EXPECT_EQ("Una", video->getOwnerName("u1_cam0"));
  // The owner id is cut from the text alone, but the name needs a known user. The user manager
  // knows only "u1", so "u2" gives an empty name.
  EXPECT_EQ("", video->getOwnerName("u2_cam0"));
  EXPECT_TRUE(video->isSelfDevice("u1_cam0"));
  EXPECT_FALSE(video->isSelfDevice("u2_cam0"));
  EXPECT_FALSE(video->isSelfUser("u2"));
  EXPECT_EQ(7, video->getSelfNodeId());
  EXPECT_EQ("u1", video->getUserId(7));
  EXPECT_EQ("Una", video->getSelfUserName());
}

TEST_F(RoomImpTest, SendDataNeedsASessionFirstThenValidArguments) {
  struct Case {
    int src;
    int dst;
    const char* body;
    int withoutSession;
    int withSession;
  };
  // Zero is a valid node on either side; a negative node or an empty body is refused with 1008.
  // Without a session even the bad arguments give 1016, which shows that the session is checked
  // first.
  const Case cases[] = {
      {0, 0, "b", 1016, 0},     {5, 9, "b", 1016, 0},
      {0, 0, "", 1016, 1008},   {-1, 0, "b", 1016, 1008},
      {0, -1, "b", 1016, 1008}, {-1, -1, "", 1016, 1008},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.withoutSession, room_->SendData(1016, 0, c.src, c.dst, c.body));

  auto session = FakeSignalSession::Create();
  room_->setSignalSessions(session, nullptr, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.src) + "," + std::to_string(c.dst) + "," +
                 c.body);
    EXPECT_EQ(c.withSession, room_->SendData(2052, 0, c.src, c.dst, c.body));
  }
  const std::vector<std::string> sent = session->Sent();
  // Only the first two cases are valid, so refused sends never reach the session. The size is
  // asserted because sent[1], the 5 to 9 case, is read next.
  ASSERT_EQ(2u, sent.size());
  room_pdu::Packet packet;
  ASSERT_TRUE(room_pdu::ParseEnvelope(sent[1].data(), sent[1].size(), &packet));
  EXPECT_EQ(room_pdu::USER_MSG, packet.type());
  EXPECT_EQ(0, packet.priority());
  EXPECT_EQ(5, packet.src());
  EXPECT_EQ(9, packet.dst());
  EXPECT_EQ("b", packet.body());
}

// The short overload takes the source from the user manager's own node id, 42 here, and fills in
// destination 0 and priority 0.
TEST_F(RoomImpTest, TheShortSendCarriesTheOwnNodeToTheServer) {
  auto session = FakeSignalSession::Create();
  room_->setSignalSessions(session, nullptr, nullptr);
  room_->getUserManagerImp()->SetSelfNodeId(42);
  EXPECT_EQ(0, room_->SendData(room_pdu::PUBLIC_DATA, "hello"));
  const std::vector<std::string> sent = session->Sent();
  ASSERT_EQ(1u, sent.size());
  room_pdu::Packet packet;
  ASSERT_TRUE(room_pdu::ParseEnvelope(sent[0].data(), sent[0].size(), &packet));
  EXPECT_EQ(42, packet.src());
  EXPECT_EQ(0, packet.dst());
  EXPECT_EQ(0, packet.priority());
}

TEST_F(RoomImpTest, AFailedSendIsLoggedWithTheSessionState) {
  rtcbase::testing::SdkLogCapture log(rtcbase::LS_ERROR);
  auto session =
      FakeSignalSession::Create(rtcbase::SignalChannel::SS_RECONNECTING);
  room_->setSignalSessions(session, nullptr, nullptr);
  // A session that exists but is reconnecting gives the same 1016 as no session at all; the log
  // line is what carries its state.
  EXPECT_EQ(1016, room_->SendData(1001, 0, 1, 0, "b"));
  EXPECT_TRUE(log.Contains("send faild,signalSession state=3"));
}

TEST_F(RoomImpTest, RecordsFromTheNetworkThreadAreHandledOnTheWorker) {
  auto session = FakeSignalSession::Create();
  room_->setSignalSessions(session, nullptr, nullptr);
  // Made in advance and its lines dropped, so the single entry expected below is the dispatch
  // itself.
  room_->getUserManagerImp();
  ModuleCallLog::Take();
  // The log is read straight after this call, so delivery has to include the hop to the worker and
  // the handling there.
  session->Deliver(
      room_pdu::SerializeEnvelope(room_pdu::USER_INFO_MSG, 0, 0, 0, "x"));
  const std::vector<ModuleCallLog::Entry> entries =
      ModuleCallLog::TakeEntries();
  ASSERT_EQ(1u, entries.size());
  EXPECT_EQ("UserManagerImp::DispatchData 2051", entries[0].line);
  EXPECT_EQ(room_->worker(), entries[0].thread);
  EXPECT_NE(session->network(), entries[0].thread);
}

TEST_F(RoomImpTest, ReleaseFromAnotherThreadRunsOnTheWorker) {
  room_->getUserManagerImp();
  // Read now, because the room is gone by the time the entries' threads are compared with it.
  rtcbase::RtThread* worker = room_->worker();
  RoomImp* raw = room_.get();
  room_ = nullptr;  // the registry's reference is the last
  ModuleCallLog::Take();
  std::thread caller([raw] { EXPECT_EQ(0, raw->release()); });
  caller.join();
  const std::vector<ModuleCallLog::Entry> entries =
      ModuleCallLog::TakeEntries();
  // Only the user manager was made, so the release leaves exactly two lines, unbinding before
  // deletion.
  ASSERT_EQ(2u, entries.size());
  EXPECT_EQ("UserManagerImp::UnInit", entries[0].line);
  EXPECT_EQ("UserManagerImp::~UserManagerImp", entries[1].line);
  for (const ModuleCallLog::Entry& entry : entries)
    EXPECT_EQ(worker, entry.thread);
  EXPECT_EQ(0u, RoomManager::Instance()->roomCount());
}

}  // namespace
}  // namespace rtcimp
