// The room read by an application thread while the worker joins and
// leaves it, round after round: what it tells about itself (its ids in the
// upload records, the room record), the calls that reach its stream
// session, and its modules' bindings to it. The thread checker sees the
// room's writes meet these reads; the values read are whole.

#include <stdint.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "gtest/gtest.h"
#include "room_cmd_2.1.0.pb.h"
#include "statistic_log.pb.h"
#include "src/chat/chatimp.h"
#include "src/room/testing/joined_room.h"
#include "src/usermanager/usermanagerimp.h"

namespace rtcimp {
namespace {

constexpr int kRounds = 8;

// True when |text| is empty or one of the names the rounds give,
// |prefix| followed by a round's number.
bool WholeName(const std::string& text, const std::string& prefix) {
  if (text.empty())
    return true;
  if (text.compare(0, prefix.size(), prefix) != 0)
    return false;
  const std::string number = text.substr(prefix.size());
  return !number.empty() &&
         number.find_first_not_of("0123456789") == std::string::npos &&
         atoi(number.c_str()) < kRounds;
}

class RoomThreadsTest : public testing::JoinedRoom {
 protected:
  // Joins as "Una-<n>" the room the server names "real-<n>" and leaves it,
  // for n up to kRounds, while |read| runs over and over on an application
  // thread; |read| answers what it found wrong, or "". The first wrong
  // reading, or "".
  std::string JoinAndLeaveWhileReading(
      const std::function<std::string()>& read) {
    std::atomic<bool> stop{false};
    std::atomic<int> reads{0};
    std::string wrong;
    std::thread reader([&] {
      do {
        const std::string found = read();
        if (!found.empty() && wrong.empty())
          wrong = found;
        ++reads;
      } while (!stop);
    });
    while (reads == 0)
      std::this_thread::yield();
    for (int round = 0; round < kRounds; ++round) {
      listener_.Clear();
      const std::string n = std::to_string(round);
      EXPECT_EQ(0, Join("u1", "Una-" + n));
      OpenMainChannel();
      Reply(ReplyBody(0, room_pdu::p2pfree, 11, "real-" + n));
      EXPECT_TRUE(PumpUntilEvents(1)) << "round " << n;
      EXPECT_EQ((std::vector<std::string>{"join 0"}), listener_.events());
      EXPECT_EQ(0, room_->leave(0));
    }
    stop = true;
    reader.join();
    return wrong;
  }
};

TEST_F(RoomThreadsTest, AnApplicationThreadReadsTheRoomWhileJoinsRewriteIt) {
  const struct Case {
    const char* name;
    std::function<std::string(RoomImp*)> read;
  } cases[] = {
      {"ids of the upload records",
       [](RoomImp* room) {
         statistic_log_pdu::StatisticLogDataInfo record;
         room->FillLogDataInfo(record);
         if (!WholeName(record.user_name(), "Una-"))
           return "user name " + record.user_name();
         if (record.room_id() != "r1" && !WholeName(record.room_id(), "real-"))
           return "room id " + record.room_id();
         if (record.user_id() != "u1")
           return "user id " + record.user_id();
         return std::string();
       }},
      {"room record",
       [](RoomImp* room) {
         const vexo::nyx::RoomInfo& info = room->getRoomInfo();
         const std::string topic = info.topic;
         const std::string name = room->getRoomName();
         const std::string app = room->getAppRoomId();
         const std::string again = room->getRoomTopic();
         room->getRoomStatus();
         // The replies name the topic only, which is the room's name too.
         for (const std::string& text : {topic, again, name})
           if (!text.empty() && text != "t")
             return "topic or name " + text;
         if (!app.empty())
           return "application room id " + app;
         return std::string();
       }},
      {"stream session calls",
       [](RoomImp* room) {
         room->getRoomStats();
         room->getAudioStats();
         room->getVideoStats();
         room->getMediaStats("u2_cam");
         int32_t sessions = 0;
         const int got = room->getOption(12, &sessions);
         if (got != 0 && got != 1015)
           return "getOption " + std::to_string(got);
         const int set = room->setOption(6, "OPUS");
         if (set != 0)
           return "setOption " + std::to_string(set);
         return std::string();
       }},
      {"modules' bindings",
       [](RoomImp* room) {
         RoomModuleInternal<vexo::nyx::IMChat>* chat = room->getChatImp();
         vexo::nyx::IRoom* bound = chat->getRoom();
         if (bound && bound != room)
           return std::string("another room");
         chat->getUserManager();
         const int working = chat->isRoomWorking();
         if (working != 0 && working != 1005 && working != 1015)
           return "isRoomWorking " + std::to_string(working);
         const std::string self = chat->getSelfUserId();
         if (!self.empty() && self != "u1")
           return "self " + self;
         chat->isSelfUser("u1");
         chat->getSelfNodeId();
         chat->getUserName("u2");
         return std::string();
       }},
  };
  // Made before the rounds, so that the readers find them.
  ASSERT_NE(nullptr, room_->getChatImp());
  ASSERT_NE(nullptr, room_->getUserManagerImp());
  for (const Case& c : cases) {
    RoomImp* room = room_.get();
    EXPECT_EQ("", JoinAndLeaveWhileReading([&] { return c.read(room); }))
        << c.name;
  }
}

}  // namespace
}  // namespace rtcimp
