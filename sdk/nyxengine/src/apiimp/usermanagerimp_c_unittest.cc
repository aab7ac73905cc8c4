#include <string.h>

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "nyx/nyx_capi_room.h"
#include "nyx/nyx_capi_usermanager.h"
#include "src/apiimp/testing/fake_engine.h"
#include "src/apiimp/testing/fake_usermanager.h"

namespace {

using rtcimp::testing::FakeEngine;
using rtcimp::testing::FakeUserManager;

std::vector<std::string> g_heard;

vexo::nyx::User U(const std::string& id, const std::string& name = "") {
  vexo::nyx::User u;
  u.userId = id;
  u.userName = name;
  return u;
}

class UserManagerCapiTest : public ::testing::Test {
 protected:
  UserManagerCapiTest() {
    g_heard.clear();
    FakeEngine::Current()->working = true;
    EXPECT_EQ(0, nyx_room_init(RoomName(), nullptr, &room_));
    um_ = static_cast<FakeUserManager*>(nyx_usermanager_gethandle(room_));
    *um_ = FakeUserManager();
  }
  ~UserManagerCapiTest() override {
    nyx_room_uninit(room_);
    FakeEngine::Current()->working = false;
  }
  static const char* RoomName() {
    return ::testing::UnitTest::GetInstance()->current_test_info()->name();
  }

  FakeUserManager* init(const NYXUserManagerCallback* cb) {
    NYXHandle handle = nullptr;
    EXPECT_EQ(0, nyx_usermanager_init(room_, cb, &handle));
    return static_cast<FakeUserManager*>(handle);
  }

  NYXHandle room_ = nullptr;
  FakeUserManager* um_ = nullptr;
};

struct OwnerCase {
  const char* device;
  int rv;
  const char* owner;
};

TEST_F(UserManagerCapiTest, OwnerIdIsEverythingBeforeTheLastUnderscore) {
  const OwnerCase cases[] = {
      {"alice_1", 0, "alice"}, {"a_b_c", 0, "a_b"},  {"u1_cam_0", 0, "u1_cam"},
      {"a_", 0, "a"},          {"_cam0", 1008, ""},  {"cam", 1008, ""},
      {"", 1008, ""},
  };
  for (const OwnerCase& c : cases) {
    char buffer[16];
    memset(buffer, 'x', sizeof(buffer));
    unsigned int size = sizeof(buffer);
    EXPECT_EQ(c.rv, nyx_usermanager_getOwnerId(um_, c.device, buffer, &size))
        << c.device;
    if (c.rv == 0) {
      EXPECT_STREQ(c.owner, buffer) << c.device;
      EXPECT_EQ(strlen(c.owner), size) << c.device;
    }
  }
}

TEST_F(UserManagerCapiTest, OwnerIdIntoAShortBufferIsCutAndTerminated) {
  char buffer[3];
  unsigned int size = sizeof(buffer);
  EXPECT_EQ(1019, nyx_usermanager_getOwnerId(um_, "alice_1", buffer, &size));
  EXPECT_EQ('\0', buffer[size]);
  EXPECT_EQ(0, strncmp("alice", buffer, size));
  EXPECT_EQ(1008, nyx_usermanager_getOwnerId(um_, nullptr, buffer, &size));
  EXPECT_EQ(1008, nyx_usermanager_getOwnerId(um_, "a_1", nullptr, &size));
  EXPECT_EQ(1008, nyx_usermanager_getOwnerId(nullptr, "a_1", buffer, &size));
}

TEST_F(UserManagerCapiTest, OwnerNameIsTheOwnersNameOrEmpty) {
  um_->users = {U("alice", "Alice A")};
  char buffer[32];
  unsigned int size = sizeof(buffer);
  EXPECT_EQ(0, nyx_usermanager_getOwnerName(um_, "alice_cam", buffer, &size));
  EXPECT_STREQ("Alice A", buffer);
  size = sizeof(buffer);
  EXPECT_EQ(0, nyx_usermanager_getOwnerName(um_, "bob_cam", buffer, &size));
  EXPECT_STREQ("", buffer);
  size = sizeof(buffer);
  EXPECT_EQ(1008, nyx_usermanager_getOwnerName(um_, "cam", buffer, &size));
}

struct SelfCase {
  const char* selfId;
  const char* device;
  int own;
};

TEST_F(UserManagerCapiTest, SelfDeviceComparesTheOwnerWithTheOwnId) {
  const SelfCase cases[] = {
      {"alice", "alice_1", 1}, {"alice", "bob_1", 0}, {"alice", "cam", 0},
      {"", "cam", 1},          {"", "alice_1", 0},    {"a_b", "a_b_c", 1},
  };
  for (const SelfCase& c : cases) {
    um_->selfId = c.selfId;
    EXPECT_EQ(c.own, nyx_usermanager_isSelfDevice(um_, c.device))
        << c.selfId << " " << c.device;
  }
  um_->selfId = "alice";
  EXPECT_EQ(1, nyx_usermanager_isSelfUser(um_, "alice"));
  EXPECT_EQ(0, nyx_usermanager_isSelfUser(um_, "alice_1"));
  EXPECT_EQ(0, nyx_usermanager_isSelfUser(um_, nullptr));
  EXPECT_EQ(0, nyx_usermanager_isSelfDevice(um_, nullptr));
  EXPECT_EQ(0, nyx_usermanager_isSelfUser(nullptr, "alice"));
  EXPECT_EQ(0, nyx_usermanager_hasUser(nullptr, "alice"));
  EXPECT_EQ(1008, nyx_usermanager_hasUser(um_, nullptr));
}

TEST_F(UserManagerCapiTest,
       OwnTextsAreTerminatedAnd1019WhenTheTerminatorDoesNotFit) {
  um_->selfId = "alice";
  char buffer[8];
  memset(buffer, 'x', sizeof(buffer));
  unsigned int size = 6;
  EXPECT_EQ(0, nyx_usermanager_getSelfUserId(um_, buffer, &size));
  EXPECT_STREQ("alice", buffer);
  EXPECT_EQ(5u, size);
  // The characters alone fit, the terminator does not.
  size = 5;
  memset(buffer, 'x', sizeof(buffer));
  EXPECT_EQ(1019, nyx_usermanager_getSelfUserId(um_, buffer, &size));
  EXPECT_STREQ("alic", buffer);
  EXPECT_EQ(4u, size);

  um_->selfData = std::string("d\0e", 3);
  size = 8;
  EXPECT_EQ(0, nyx_usermanager_getSelfUserData(um_, buffer, &size));
  EXPECT_EQ(0, memcmp(um_->selfData.data(), buffer, 3));
  EXPECT_EQ('\0', buffer[3]);
  EXPECT_EQ(3u, size);
  EXPECT_EQ(1008, nyx_usermanager_getSelfUserData(um_, buffer, nullptr));
}

TEST_F(UserManagerCapiTest, ParticipantsSnapshotAndPages) {
  um_->users = {U("a"), U("b"), U("c")};
  NYXUser user;
  EXPECT_EQ(0, nyx_usermanager_getParticipantsCount(um_)) << "no adapter";
  EXPECT_EQ(1008, nyx_usermanager_getParticipant(um_, 0, &user));
  init(nullptr);
  EXPECT_EQ(1008, nyx_usermanager_getParticipant(um_, 0, &user))
      << "before any count";
  EXPECT_EQ(3, nyx_usermanager_getParticipantsCount(um_));
  EXPECT_EQ(0, nyx_usermanager_getParticipant(um_, 2, &user));
  EXPECT_STREQ("c", user.userId);
  EXPECT_EQ(1008, nyx_usermanager_getParticipant(um_, 3, &user));

  NYXUser page[5];
  NYXUser* items = page;
  unsigned int count = 5;
  EXPECT_EQ(0, nyx_usermanager_getParticipants(um_, 1, &count, &items));
  EXPECT_EQ(2u, count);
  EXPECT_STREQ("b", page[0].userId);
  EXPECT_STREQ("c", page[1].userId);
  count = 1;
  EXPECT_EQ(0, nyx_usermanager_getParticipants(um_, 0, &count, &items));
  EXPECT_EQ(1u, count);
  EXPECT_STREQ("a", page[0].userId);
  items = nullptr;
  count = 1;
  EXPECT_EQ(1008, nyx_usermanager_getParticipants(um_, 0, &count, &items));
}

TEST_F(UserManagerCapiTest, ParticipantsAreCountedTwice) {
  init(nullptr);
  um_->users = {U("a")};
  um_->growPerCount = 1;
  // The snapshot holds the users of the first question, the answer is the
  // second question's.
  EXPECT_EQ(3, nyx_usermanager_getParticipantsCount(um_));
  NYXUser user;
  EXPECT_EQ(0, nyx_usermanager_getParticipant(um_, 1, &user));
  EXPECT_EQ(1008, nyx_usermanager_getParticipant(um_, 2, &user));
}

TEST_F(UserManagerCapiTest, UsersGoThroughTheRecord) {
  vexo::nyx::User host = U("h", "Host");
  host.status = vexo::nyx::UserStatus(5);
  um_->host = host;
  um_->users = {U("alice", "Alice")};
  um_->selfId = "alice";
  NYXUser user;
  EXPECT_EQ(0, nyx_usermanager_getHost(um_, &user));
  EXPECT_STREQ("Host", user.userName);
  EXPECT_EQ(5u, user.status);
  EXPECT_EQ(0, nyx_usermanager_getSelfUser(um_, &user));
  EXPECT_STREQ("Alice", user.userName);
  EXPECT_EQ(0, nyx_usermanager_getUser(um_, "nobody", &user));
  EXPECT_STREQ("", user.userId);
  EXPECT_EQ(1, nyx_usermanager_hasUser(um_, "alice"));
  EXPECT_EQ(1008, nyx_usermanager_getUser(um_, "alice", nullptr));

  memset(&user, 0, sizeof(user));
  strcpy(user.userId, "bob");
  memset(user.userName, 'n', sizeof(user.userName));  // no terminator
  user.status = 3;
  EXPECT_EQ(0, nyx_usermanager_updateUser(um_, &user));
  EXPECT_EQ("bob", um_->updated.userId);
  EXPECT_EQ(std::string(sizeof(user.userName), 'n'), um_->updated.userName);
  EXPECT_EQ(3u, um_->updated.status.value());
  EXPECT_EQ(0, nyx_usermanager_updateUserName(um_, "bob", "Bobby"));
  EXPECT_EQ("bob=Bobby", um_->renamed);
  EXPECT_EQ(0, nyx_usermanager_updateSelfUserData(um_, "data"));
  EXPECT_EQ("data", um_->selfData);
  EXPECT_EQ(0, nyx_usermanager_updateSelfUserStatus(um_, 9));
  EXPECT_EQ(9u, um_->selfStatus);
  um_->result = 1001;
  EXPECT_EQ(1001, nyx_usermanager_updateSelfUserStatus(um_, 1));
}

TEST_F(UserManagerCapiTest, CallbacksReachTheFirstTable) {
  const NYXUserManagerCallback first = {
      [](NYXHandle, const NYXUser* u) {
        g_heard.push_back(std::string("join ") + u->userId);
      },
      [](NYXHandle, const NYXUser* u) {
        g_heard.push_back(std::string("leave ") + u->userId);
      },
      nullptr,
      [](NYXHandle, int status, const char* id) {
        g_heard.push_back("status " + std::to_string(status) + " " + id);
      },
      [](NYXHandle, const char* data, int length, const char* id) {
        g_heard.push_back("data " + std::string(data, length) + " " + id);
      }};
  const NYXUserManagerCallback second = {
      [](NYXHandle, const NYXUser*) { g_heard.push_back("second"); },
      nullptr, nullptr, nullptr, nullptr};
  FakeUserManager* um = init(&first);
  EXPECT_EQ(um_, um);
  EXPECT_EQ(um, init(&second));
  EXPECT_EQ(1, um->listenerSets);
  um->listener->onUserJoinNotify(U("a"));
  um->listener->onUserLeaveNotify(4, U("b"));
  um->listener->onUserLeaveNotify(U("b"));
  um->listener->onUserUpdateNotify(U("c"));
  um->listener->onUserStatusNotify(vexo::nyx::UserStatus(6), "d");
  um->listener->onUserDataNotify(std::string("ab\0c", 4), "e");
  EXPECT_EQ((std::vector<std::string>{"join a", "leave b", "status 6 d",
                                      std::string("data ab\0c e", 11)}),
            g_heard);
}

TEST_F(UserManagerCapiTest, UninitForgetsTheAdapter) {
  FakeUserManager* um = init(nullptr);
  FakeEngine::Current()->working = false;
  EXPECT_EQ(1015, nyx_usermanager_uninit(um));
  EXPECT_NE(nullptr, um->listener);
  FakeEngine::Current()->working = true;
  EXPECT_EQ(0, nyx_usermanager_uninit(um));
  EXPECT_EQ(nullptr, um->listener);
  EXPECT_EQ(0, nyx_usermanager_getParticipantsCount(um));
  EXPECT_EQ(1008, nyx_usermanager_uninit(nullptr));
  EXPECT_EQ(nullptr, nyx_usermanager_gethandle(nullptr));
  NYXHandle handle = nullptr;
  EXPECT_EQ(1008, nyx_usermanager_init(nullptr, nullptr, &handle));
}

TEST_F(UserManagerCapiTest, RoomUninitEndsTheUserManager) {
  FakeUserManager* um = init(nullptr);
  EXPECT_EQ(0, nyx_room_uninit(room_));
  EXPECT_EQ(nullptr, um->listener);
  EXPECT_EQ(0, nyx_room_init(RoomName(), nullptr, &room_));
}

}  // namespace
