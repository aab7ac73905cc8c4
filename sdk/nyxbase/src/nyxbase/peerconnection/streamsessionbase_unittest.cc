#include "src/nyxbase/peerconnection/streamsessionbase.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "src/nyxbase/peerconnection/testing/factory_test_base.h"
#include "src/nyxbase/peerconnection/testing/fake_room.h"
#include "src/nyxbase/peerconnection/testing/session_media_factory.h"
#include "src/nyxbase/peerconnection/testing/test_stream_session.h"
#include "src/nyxbase/testing/rtthread_fixture.h"

namespace rtcimp {
namespace {

using testing::FakeRoom;
using testing::TestStreamSession;

class StreamSessionBaseTest : public testing::FactoryTestBase {
 protected:
  void SetUp() override {
    FactoryTestBase::SetUp();
    scope_.reset(new testing::FakeFactoryScope);
    scope_->set_factory(&media_);
  }
  void TearDown() override {
    rtcbase::testing::SdkThreadBarrier();
    media_.Clear();
    scope_.reset();
    FactoryTestBase::TearDown();
  }

  FakeRoom room_;
  testing::SessionMediaFactory media_;
  std::unique_ptr<testing::FakeFactoryScope> scope_;
};

TEST_F(StreamSessionBaseTest, MakesTheManagersItIsNotGiven) {
  auto session = TestStreamSession::Create(&room_);
  EXPECT_TRUE(session->m_resourceManager);
  EXPECT_TRUE(session->m_taskManager);
  EXPECT_TRUE(session->m_renderManager);
  EXPECT_TRUE(session->m_streamManager);
  EXPECT_TRUE(session->m_recorderManager);
  EXPECT_TRUE(session->m_audioDataListeners);
  EXPECT_TRUE(session->m_userId2NodeId);
  EXPECT_TRUE(session->m_stats);
  EXPECT_FALSE(session->m_peerConnection);
  EXPECT_EQ(StreamSession::kStateNew, session->getState());
}

}  // namespace
}  // namespace rtcimp
