// The participants of a room as other threads ask for them while the
// worker ends the ones the re-join did not bring back: the media modules
// the leave calls may wait on a thread that asks the user manager.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "room_cmd_2.1.0.pb.h"
#include "src/audio/audioimp.h"
#include "src/pdu/room_pdu_envelope.h"
#include "src/room/testing/joined_room.h"
#include "src/usermanager/usermanagerimp.h"

namespace rtcimp {
namespace {

// The room's one stream session; each call the audio module's leave
// handling makes to list its subscriptions runs |during| first.
class ListeningStreamSession : public testing::FakeStreamSession {
 public:
  bool getSubscribedMedias(std::vector<MediaId>& medias,
                           const std::string& kind) override {
    std::function<void()> during;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      during = during_;
    }
    if (during)
      during();
    return FakeStreamSession::getSubscribedMedias(medias, kind);
  }
  void SetDuring(std::function<void()> during) {
    std::lock_guard<std::mutex> lock(mutex_);
    during_ = std::move(during);
  }

 private:
  std::mutex mutex_;
  std::function<void()> during_;
};

class OneSessionManager : public StreamSessionManager {
 public:
  explicit OneSessionManager(rtcbase::scoped_refptr<StreamSession> session)
      : session_(std::move(session)) {}
  int SetCurrentStreamSesssionType(StreamSesssionType type) override {
    std::lock_guard<std::mutex> lock(mutex_);
    type_ = type;
    return 0;
  }
  StreamSesssionType GetCurrentStreamSesssionType() override {
    std::lock_guard<std::mutex> lock(mutex_);
    return type_;
  }
  rtcbase::scoped_refptr<StreamSession> GetCurrentStreamSession() override {
    return GetStreamSession(GetCurrentStreamSesssionType());
  }
  rtcbase::scoped_refptr<StreamSession> GetStreamSession(
      StreamSesssionType type) override {
    return type == SST_NONE ? nullptr : session_;
  }
  int Switch2StreamSession(StreamSesssionType) override { return -1; }

 private:
  std::mutex mutex_;
  StreamSesssionType type_ = SST_MCU;
  const rtcbase::scoped_refptr<StreamSession> session_;
};

class UserManagerThreadsTest : public testing::JoinedRoom {
 protected:
  UserManagerThreadsTest()
      : session_(new rtcbase::RefCountedObject<ListeningStreamSession>()) {
    room_->setStreamSessionManagerFactory([this] {
      return rtcbase::scoped_refptr<StreamSessionManager>(
          new rtcbase::RefCountedObject<OneSessionManager>(
              rtcbase::scoped_refptr<StreamSession>(session_.get())));
    });
  }
  void TearDown() override {
    session_->SetDuring(nullptr);
    for (std::thread& asker : askers_)
      asker.join();
    JoinedRoom::TearDown();
  }
  void AnnounceABC() {
    room_pdu::UserInfoMsg message;
    const struct {
      const char* userId;
      int32_t nodeId;
    } users[] = {{"a", 21}, {"b", 22}, {"c", 23}};
    for (const auto& u : users) {
      room_pdu::UserInfo* info = message.add_user();
      info->set_user_id(u.userId);
      info->set_user_name(std::string("name-") + u.userId);
      info->set_role(room_pdu::attendee);
      info->set_privileges(0);
      info->set_status(room_pdu::online);
      info->set_node_id(u.nodeId);
    }
    Send(room_pdu::USER_INFO_MSG, room_pdu::SerializeBody(message));
  }

  rtcbase::scoped_refptr<ListeningStreamSession> session_;
  // Threads that asked the user manager; joined once the worker let go.
  std::vector<std::thread> askers_;
};

TEST_F(UserManagerThreadsTest, ModulesOfALeaveMayWaitOnThreadsAskingForUsers) {
  JoinRoom();
  UserManagerImp* users = room_->getUserManagerImp();
  ASSERT_NE(nullptr, room_->getAudioImp());
  AnnounceABC();
  ASSERT_TRUE(users->hasUser("a"));

  // Each leave of the reconciliation has the audio module wait for another
  // thread's question to the user manager: two seconds at most, and not
  // again once one was late, so that a lock held across the leaves fails
  // the test instead of hanging it.
  struct Asked {
    std::mutex mutex;
    std::condition_variable cv;
    int answered = 0;
    int leaves = 0;
    int late = 0;
  };
  auto asked = std::make_shared<Asked>();
  session_->SetDuring([this, asked, users] {
    std::unique_lock<std::mutex> lock(asked->mutex);
    ++asked->leaves;
    if (asked->late)
      return;
    const int before = asked->answered;
    askers_.emplace_back([asked, users] {
      users->getUser("a");
      users->hasUser("b");
      std::lock_guard<std::mutex> lock(asked->mutex);
      ++asked->answered;
      asked->cv.notify_all();
    });
    if (!asked->cv.wait_for(lock, std::chrono::seconds(2),
                            [&] { return asked->answered > before; }))
      ++asked->late;
  });
  users->StartRejoinReconciliation(30000);
  Advance(30000);
  session_->SetDuring(nullptr);

  std::lock_guard<std::mutex> lock(asked->mutex);
  // At least once for each of the three.
  EXPECT_LE(3, asked->leaves);
  EXPECT_EQ(0, asked->late) << "a thread asking for users waited for the worker";
  EXPECT_FALSE(users->hasUser("a"));
  EXPECT_FALSE(users->hasUser("b"));
  EXPECT_FALSE(users->hasUser("c"));
}

}  // namespace
}  // namespace rtcimp
