/*
 * Checks how the stream session manager picks, makes and keeps its sessions. The fixture builds
 * the implementation with two counting factories in place of the library's, so a test can tell
 * from g_made how often each kind was made and for which room. Each test starts from a fresh
 * manager and zeroed counts; the last one goes through the exported factory instead, where the
 * counts play no part.
 */
#include "src/nyxbase/peerconnection/streamsessionmanager.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "src/nyxbase/peerconnection/streamsessionmanagerimp.h"
#include "src/nyxbase/peerconnection/testing/fake_room.h"
#include "src/nyxbase/peerconnection/testing/session_test_base.h"
#include "src/nyxbase/peerconnection/testing/test_stream_session.h"
#include "webrtc/base/testing/log_capture.h"

namespace rtcimp {
namespace {

using testing::TestStreamSession;
typedef StreamSessionManager M;

// Session factories that count their calls and remember the room they got.
struct Made {
  int mcu = 0;
  int p2p = 0;
  vexo::nyx::IRoom* room = nullptr;
};
// File-wide because the factories are plain function pointers and cannot carry state of their own;
// SetUp zeroes it, or counts would leak from one test into the next.
Made g_made;

// Returns a new session on each call, so an equal pointer seen by a test means the manager kept
// the first one.
rtcbase::scoped_refptr<StreamSession> MakeMcu(vexo::nyx::IRoom* room) {
  ++g_made.mcu;
  g_made.room = room;
  return TestStreamSession::Create(room);
}
rtcbase::scoped_refptr<StreamSession> MakeP2P(vexo::nyx::IRoom* room) {
  ++g_made.p2p;
  g_made.room = room;
  return TestStreamSession::Create(room);
}

class StreamSessionManagerTest : public testing::SessionTestBase {
 protected:
  void SetUp() override {
    SessionTestBase::SetUp();
    g_made = Made();
    // Built directly, as Create takes no factories. The counted wrapper supplies the reference
    // counting that manager_ relies on.
    manager_ = new rtcbase::RefCountedObject<StreamSessionManagerImp>(
        &room_, &MakeMcu, &MakeP2P);
  }
  // Releases the manager before the base class is torn down, since it holds a bare pointer to
  // room_.
  void TearDown() override {
    manager_ = nullptr;
    SessionTestBase::TearDown();
  }

  rtcbase::scoped_refptr<StreamSessionManager> manager_;
};

TEST_F(StreamSessionManagerTest, NewManagerIsMcuAndMakesNoSession) {
  EXPECT_EQ(M::SST_MCU, manager_->GetCurrentStreamSesssionType());
  EXPECT_EQ(0, g_made.mcu + g_made.p2p);
}

TEST_F(StreamSessionManagerTest, EachKindIsMadeOnceOnFirstRequest) {
  rtcbase::scoped_refptr<StreamSession> mcu =
      manager_->GetCurrentStreamSession();
  ASSERT_TRUE(mcu);
  EXPECT_EQ(mcu, manager_->GetCurrentStreamSession());
  EXPECT_EQ(mcu, manager_->GetStreamSession(M::SST_MCU));
  EXPECT_EQ(1, g_made.mcu);
  EXPECT_EQ(0, g_made.p2p);
  EXPECT_EQ(&room_, g_made.room);

  EXPECT_EQ(0, manager_->SetCurrentStreamSesssionType(M::SST_P2P));
  rtcbase::scoped_refptr<StreamSession> p2p =
      manager_->GetCurrentStreamSession();
  ASSERT_TRUE(p2p);
  EXPECT_NE(mcu, p2p);
  EXPECT_EQ(p2p, manager_->GetCurrentStreamSession());

  // Back to the media server: the very session made before, still alive.
  manager_->SetCurrentStreamSesssionType(M::SST_MCU);
  EXPECT_EQ(mcu, manager_->GetCurrentStreamSession());
  EXPECT_EQ(1, g_made.mcu);
  EXPECT_EQ(1, g_made.p2p);
}

TEST_F(StreamSessionManagerTest, InvalidKindsAreStoredButYieldNoSession) {
  // 0 is SST_NONE and 7 names no enumerator; the enum's fixed int32_t base makes the cast of 7
  // well defined.
  for (int type : {0, 7}) {
    SCOPED_TRACE(type);
    rtc::LogCapture log(rtc::LS_ERROR);
    EXPECT_EQ(0, manager_->SetCurrentStreamSesssionType(
                     static_cast<M::StreamSesssionType>(type)));
    EXPECT_EQ(type, manager_->GetCurrentStreamSesssionType());
    EXPECT_FALSE(manager_->GetCurrentStreamSession());
    EXPECT_TRUE(log.Contains("Please set a valid StreamSesssionType."))
        << log.Text();
  }
  EXPECT_EQ(0, g_made.mcu + g_made.p2p);
}

TEST_F(StreamSessionManagerTest, Switch2StreamSessionDoesNothing) {
  for (M::StreamSesssionType type : {M::SST_NONE, M::SST_MCU, M::SST_P2P})
    EXPECT_EQ(-1, manager_->Switch2StreamSession(type));
  // SST_P2P was among the types tried, yet the current type is still the initial one.
  EXPECT_EQ(M::SST_MCU, manager_->GetCurrentStreamSesssionType());
  EXPECT_EQ(0, g_made.mcu + g_made.p2p);
}

TEST_F(StreamSessionManagerTest, SessionOutlivesTheManager) {
  rtcbase::scoped_refptr<StreamSession> held =
      manager_->GetCurrentStreamSession();
  // Drops the only reference to the manager, so its destructor runs here and gives up its own hold
  // on the session.
  manager_ = nullptr;
  // The room's reference is left, and the session still answers.
  EXPECT_EQ(StreamSession::kStateNew, held->getState());
}

// The exported factory with the sessions of the library as they stand:
// the types and their rules hold whatever the session factories give.
TEST_F(StreamSessionManagerTest, ExportedFactoryKeepsTheTypeRules) {
  rtcbase::scoped_refptr<StreamSessionManager> made = M::Create(&room_);
  ASSERT_TRUE(made);
  EXPECT_EQ(M::SST_MCU, made->GetCurrentStreamSesssionType());
  // No check that first is set: the comparison below holds for a null session as well.
  rtcbase::scoped_refptr<StreamSession> first = made->GetCurrentStreamSession();
  EXPECT_EQ(first, made->GetCurrentStreamSession());
  made->SetCurrentStreamSesssionType(M::SST_NONE);
  EXPECT_FALSE(made->GetCurrentStreamSession());
  EXPECT_EQ(-1, made->Switch2StreamSession(M::SST_P2P));
}

}  // namespace
}  // namespace rtcimp
