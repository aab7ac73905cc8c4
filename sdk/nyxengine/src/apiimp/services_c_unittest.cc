#include <string.h>

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "nyx/nyx_capi_outgoing.h"
#include "nyx/nyx_capi_record.h"
#include "src/apiimp/testing/fake_engine.h"
#include "src/apiimp/testing/fake_services.h"

namespace {

using rtcimp::testing::FakeEngine;
using rtcimp::testing::FakeOutgoing;
using rtcimp::testing::FakeRecord;

std::vector<std::string> g_heard;

std::string Urls(const NYXRecordInfo* info) {
  std::string out = std::string(info->id) + "[";
  for (uint32_t i = 0; i < info->urlCount; ++i)
    out += std::string(i ? "," : "") + info->urls[i];
  return out + "]";
}

vexo::nyx::RecordInfo Rec(const std::string& id,
                          std::vector<std::string> urls) {
  vexo::nyx::RecordInfo info;
  info.id = id;
  info.urls = std::move(urls);
  return info;
}

class ServicesCapiTest : public ::testing::Test {
 protected:
  ServicesCapiTest() {
    g_heard.clear();
    FakeEngine::Current()->working = true;
  }
  ~ServicesCapiTest() override {
    nyx_record_uninit();
    nyx_outgoing_uninit();
    FakeEngine::Current()->working = false;
  }
  FakeRecord* record_ = FakeRecord::Get();
  FakeOutgoing* outgoing_ = FakeOutgoing::Get();
};

const NYXRecordCallback kRecordTable = {
    [](unsigned int id, int rv, const NYXRecordInfo* info) {
      g_heard.push_back("create " + std::to_string(id) + " " +
                        std::to_string(rv) + " " + Urls(info));
    },
    [](unsigned int id, int rv, const char* a, const char* b) {
      g_heard.push_back("select " + std::to_string(id) + " " +
                        std::to_string(rv) + " " + a + " " + b);
    },
    [](unsigned int id, int, const NYXRecordInfo* info) {
      g_heard.push_back("user " + std::to_string(id) + " " + Urls(info));
    },
    [](unsigned int id, int, const char* recordId) {
      g_heard.push_back("stop " + std::to_string(id) + " " + recordId);
    },
    [](unsigned int id, int, const NYXRecordInfo* info) {
      g_heard.push_back("info " + std::to_string(id) + " " + Urls(info));
    },
    [](unsigned int id, int, unsigned int begin, unsigned int total,
       NYXRecordInfo** infos, unsigned int count) {
      std::string line = "infos " + std::to_string(id) + " " +
                         std::to_string(begin) + "/" + std::to_string(total);
      for (unsigned int i = 0; i < count; ++i)
        line += " " + Urls(&(*infos)[i]);
      g_heard.push_back(line);
    },
    [](unsigned int id, int, const char* recordId) {
      g_heard.push_back("delete " + std::to_string(id) + " " + recordId);
    }};

TEST_F(ServicesCapiTest, RecordEventsReachTheirSevenEntries) {
  ASSERT_EQ(0, nyx_record_init(&kRecordTable));
  vexo::nyx::INYXRecord::IListener* l = record_->listener;
  ASSERT_NE(nullptr, l);
  l->onWorkingRooms(1, 0, 1, 0, {"r"});
  l->onPublishedVideos(1, 0, "r", {"v"});
  l->onCreateRecord(1, 2, Rec("c", {}));
  l->onSelectMedia(2, 0, "rec", "media");
  l->onCreateUserRecord(3, 0, Rec("u", {"x"}));
  l->onStopRecord(4, 0, "s");
  l->onRecordInfo(5, 0, Rec("i", {"a", "b", std::string(300, 'z')}));
  l->onRecordInfos(6, 0, 9, 2, {Rec("p", {"1"}), Rec("q", {"2", "3"})});
  l->onRecordInfos(7, 0, 9, 4, {});
  l->onDeleteRecord(8, 0, "d");
  EXPECT_EQ((std::vector<std::string>{
                "create 1 2 c[]", "select 2 0 rec media", "user 3 u[x]",
                "stop 4 s", "info 5 i[a,b," + std::string(255, 'z') + "]",
                "infos 6 2/9 p[1] q[2,3]", "infos 7 4/9", "delete 8 d"}),
            g_heard);
}

TEST_F(ServicesCapiTest, RecordRequestsCarryTheirCallIds) {
  NYXRecordInfo info;
  NYXRecordInfoInit(&info);
  strcpy(info.id, "r1");
  memset(info.name, 'n', sizeof(info.name));  // no terminator
  char url[] = "rtmp://a";
  char* urls[] = {url};
  info.urls = urls;
  info.urlCount = 1;
  unsigned int callId = 0;
  EXPECT_EQ(1004, nyx_record_createRecord(&callId, &info));
  EXPECT_EQ(1004, nyx_record_selectMedia4Record(&callId, "r1", "a", "v"));
  EXPECT_EQ(0, nyx_record_createUserRecord(&callId, &info));
  EXPECT_EQ(std::string(sizeof(info.name), 'n'), record_->sent.name);
  EXPECT_EQ(std::vector<std::string>{"rtmp://a"}, record_->sent.urls);
  const unsigned int given = callId;
  EXPECT_NE(0u, given);
  EXPECT_EQ(0, nyx_record_stopRecord(&callId, "r1"));
  EXPECT_EQ(given, callId) << "a given id stays";
  callId = 0;
  EXPECT_EQ(0, nyx_record_getRecordInfo(&callId, "r2"));
  EXPECT_EQ(given + 1, callId);
  callId = 7;
  EXPECT_EQ(0, nyx_record_findRecordInfos(&callId, 2, 5, "f"));
  EXPECT_EQ(0, nyx_record_deleteRecord(&callId, "r3"));
  const std::vector<std::string> tail(record_->calls.end() - 5,
                                      record_->calls.end());
  EXPECT_EQ((std::vector<std::string>{
                "createUserRecord #" + std::to_string(given),
                "stopRecord r1 #" + std::to_string(given),
                "getRecordInfo r2 #" + std::to_string(given + 1),
                "findRecordInfos 2 5 f #7", "deleteRecord r3 #7"}),
            tail);
  record_->result = 1015;
  EXPECT_EQ(1015, nyx_record_stopRecord(&callId, "r1"));
  record_->result = 0;

  EXPECT_EQ(1008, nyx_record_createRecord(nullptr, &info));
  EXPECT_EQ(1008, nyx_record_createUserRecord(&callId, nullptr));
  EXPECT_EQ(1008, nyx_record_selectMedia4Record(&callId, "r", nullptr, "v"));
  EXPECT_EQ(1008, nyx_record_stopRecord(&callId, nullptr));
  EXPECT_EQ(1008, nyx_record_getRecordInfo(nullptr, "r"));
  EXPECT_EQ(1008, nyx_record_findRecordInfos(&callId, 0, 1, nullptr));
  EXPECT_EQ(1008, nyx_record_deleteRecord(&callId, nullptr));
}

TEST_F(ServicesCapiTest, InitReplacesAndUninitDetaches) {
  EXPECT_EQ(0, nyx_record_uninit()) << "without init";
  EXPECT_EQ(0, nyx_record_init(nullptr));
  vexo::nyx::INYXRecord::IListener* first = record_->listener;
  first->onStopRecord(1, 0, "dropped");
  EXPECT_EQ(0, nyx_record_init(&kRecordTable));
  EXPECT_NE(first, record_->listener);
  record_->listener->onStopRecord(2, 0, "heard");
  EXPECT_EQ(std::vector<std::string>{"stop 2 heard"}, g_heard);
  EXPECT_EQ(0, nyx_record_uninit());
  EXPECT_EQ(nullptr, record_->listener);
  // A delivery queued before the replacement still finds its adapter
  // (AddressSanitizer would see a deleted one).
  first->onStopRecord(3, 0, "late");
  EXPECT_EQ(1u, g_heard.size());
  EXPECT_EQ(0, nyx_record_uninit());

  EXPECT_EQ(0, nyx_outgoing_uninit()) << "without init";
  EXPECT_EQ(0, nyx_outgoing_init(nullptr));
  EXPECT_NE(nullptr, outgoing_->listener);
  EXPECT_EQ(0, nyx_outgoing_uninit());
  EXPECT_EQ(nullptr, outgoing_->listener);

  FakeEngine::Current()->working = false;
  unsigned int callId = 0;
  EXPECT_EQ(1015, nyx_record_init(&kRecordTable));
  EXPECT_EQ(1015, nyx_record_getRecordInfo(&callId, "r"));
  EXPECT_EQ(1015, nyx_outgoing_init(nullptr));
  EXPECT_EQ(1015, nyx_outgoing_getOutgoingUsers(&callId, "r"));
}

const NYXOutgoingCallback kOutgoingTable = {
    [](const unsigned int* id, int rv, const char* room, const char* user,
       const char* address) {
      g_heard.push_back("create " + std::to_string(*id) + " " +
                        std::to_string(rv) + " " + room + " " + user + " " +
                        address);
    },
    [](const unsigned int* id, int, const char* room, const char* user,
       const char* address) {
      g_heard.push_back("destory " + std::to_string(*id) + " " + room + " " +
                        user + " " + address);
    },
    [](const unsigned int* id, int, const char* room, NYXUser** users,
       unsigned int count) {
      std::string line = "list " + std::to_string(*id) + " " + room;
      for (unsigned int i = 0; i < count; ++i)
        line += std::string(" ") + (*users)[i].userId + "/" +
                (*users)[i].userName;
      g_heard.push_back(line);
    }};

TEST_F(ServicesCapiTest, OutgoingCallIdsComeByAddress) {
  ASSERT_EQ(0, nyx_outgoing_init(&kOutgoingTable));
  NYXUser user;
  memset(&user, 0, sizeof(user));
  strcpy(user.userId, "sip1");
  strcpy(user.userName, "Phone");
  unsigned int callId = 0;
  EXPECT_EQ(0, nyx_outgoing_createOutgoingUser(&callId, "room", &user,
                                               "sip:1@h", "login", "pw", ""));
  EXPECT_NE(0u, callId);
  EXPECT_EQ("Phone", outgoing_->sentUser.userName);
  EXPECT_EQ("create room sip1 sip:1@h login pw  #" + std::to_string(callId),
            outgoing_->calls.back());
  vexo::nyx::INYXOutgoing::IListener* l = outgoing_->listener;
  l->onCreateOutgoingUser(callId, 0, "room", "sip1", "sip:1@h");
  unsigned int second = 0;
  EXPECT_EQ(0, nyx_outgoing_destoryOutgoingUser(&second, "room", "sip1",
                                                "sip:1@h"));
  l->onDestoryOutgoingUser(second, 1, "room", "sip1", "sip:1@h");
  vexo::nyx::User a, b;
  a.userId = "sip1";
  a.userName = "A";
  b.userId = "sip2";
  b.userName = "B";
  l->onGetOutgoingUsers(9, 0, "room", {a, b});
  l->onGetOutgoingUsers(10, 0, "empty", {});
  EXPECT_EQ((std::vector<std::string>{
                "create " + std::to_string(callId) + " 0 room sip1 sip:1@h",
                "destory " + std::to_string(second) + " room sip1 sip:1@h",
                "list 9 room sip1/A sip2/B", "list 10 empty"}),
            g_heard);

  EXPECT_EQ(1008, nyx_outgoing_createOutgoingUser(&callId, nullptr, &user,
                                                  "a", "l", "p", ""));
  EXPECT_EQ(1008, nyx_outgoing_createOutgoingUser(&callId, "r", nullptr,
                                                  "a", "l", "p", ""));
  EXPECT_EQ(1008, nyx_outgoing_createOutgoingUser(&callId, "r", &user, "a",
                                                  nullptr, "p", ""));
  EXPECT_EQ(1008, nyx_outgoing_destoryOutgoingUser(&callId, "r", nullptr, ""));
  EXPECT_EQ(1008, nyx_outgoing_getOutgoingUsers(nullptr, "r"));
  EXPECT_EQ(1008, nyx_outgoing_getOutgoingUsers(&callId, nullptr));
}

}  // namespace
