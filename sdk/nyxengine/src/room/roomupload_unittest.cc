/*
 * Tests the room's statistics and log uploads against fake sessions that record what is sent and
 * called. A test scripts the stream's statistics, sets the upload configuration, joins, brings the
 * media connection and the upload channel up, and then moves the fake clock or writes log lines.
 * The helpers filter the sent records by their five-byte prefix, decode them and separate the
 * test's own log lines from those the room writes itself. The configuration has to be set before
 * the media connection, which opens the channels, but several tests change it later to switch the
 * report mode of a running room.
 */
#include <stdlib.h>
#include <sys/utsname.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "nyx/nyx_chat.h"
#include "nyx_os/testing/outside_tool.h"
#include "room_cmd_2.1.0.pb.h"
#include "statistic.pb.h"
#include "statistic_log.pb.h"
#include "src/chat/chatimp.h"
#include "src/room/testing/joined_room.h"

namespace rtcimp {
namespace {

using rtcbase::SignalChannel;
using Lines = std::vector<std::string>;

// Serialized statistics as the fake stream hands them out: count entries of one type, numbered
// from 0.
std::string MediaInfos(int count, statistic_pdu::EventType type) {
  statistic_pdu::StatisticDataInfo info;
  for (int i = 0; i < count; ++i) {
    statistic_pdu::StatisticMediaInfo* entry = info.add_data_infos();
    entry->set_event_type(type);
    entry->set_seq_num(i);
    // The candidate gets a timestamp but no local address, which is the kind that onStaticWorker
    // withholds when it is alone in a record.
    if (type == statistic_pdu::candidate)
      entry->mutable_candidate()->set_timestamp(1);
  }
  return info.SerializePartialAsString();
}

// The records of |kind| that |sent| holds, without their prefix.
Lines Uploads(const Lines& sent, char kind) {
  Lines bodies;
  for (const std::string& record : sent) {
    // The length is tested first, so a short record is skipped before its prefix is read. Kind 2
    // selects statistics and kind 3 log records.
    if (record.size() >= 5 && record[0] == 1 && record[1] == 0 &&
        record[2] == 1 && record[3] == kind && record[4] == 0)
      bodies.push_back(record.substr(5));
  }
  return bodies;
}

std::string SchemaDir(const char* below) {
  // The schema folder is found relative to the fixtures folder, which the environment may name;
  // the fallback expects the test to run from the folder above tests.
  const char* fixtures = getenv("NYX_FIXTURES_DIR");
  return std::string(fixtures ? fixtures : "tests/fixtures") + "/../../" +
         below;
}

// The log records among |records| whose content this test wrote: the
// join itself records what it found (the device loads, for one), and those
// records travel in the same batches.
std::vector<statistic_log_pdu::StatisticLogInfo> OwnLogEntries(
    const statistic_log_pdu::StatisticLogDataInfo& record) {
  std::vector<statistic_log_pdu::StatisticLogInfo> own;
  for (const auto& entry : record.log_infos()) {
    // rfind with position 0 tests for a prefix: lines that begin with "rtcimp::" come from the
    // modules, so a test that counts its own lines must not use that beginning.
    if (entry.log_content().rfind("rtcimp::", 0) != 0)
      own.push_back(entry);
  }
  return own;
}

// How many of |records| carry an entry whose text is |text|: the modules
// of a joined room record their own lines at their own pace.
size_t RecordsWithEntry(const Lines& records, const std::string& text) {
  size_t n = 0;
  for (const std::string& r : records) {
    statistic_log_pdu::StatisticLogDataInfo record;
    if (!record.ParseFromString(r))
      continue;
    for (const auto& entry : record.log_infos()) {
      if (entry.log_content() == text) {
        // Counts records, not entries: the break leaves a record after its first match, so a text
        // repeated within one batch counts once.
        ++n;
        break;
      }
    }
  }
  return n;
}

// The contents of the entries this test wrote, per log record of
// |records| that carries any, in the order the records went out: the
// modules' own "rtcimp::" lines may travel in batches of their own, in
// these batches or between them.
std::vector<Lines> OwnContents(const Lines& records) {
  std::vector<Lines> own;
  for (const std::string& r : records) {
    statistic_log_pdu::StatisticLogDataInfo record;
    if (!record.ParseFromString(r))
      continue;
    Lines texts;
    for (const auto& entry : OwnLogEntries(record))
      texts.push_back(entry.log_content());
    // Records that hold nothing but module lines leave no empty group behind, so the result can be
    // compared directly with the expected batches.
    if (!texts.empty())
      own.push_back(texts);
  }
  return own;
}

// Every entry of every log record of |records|, for a failure's message.
std::string Describe(const Lines& records) {
  std::string text;
  for (const std::string& r : records) {
    statistic_log_pdu::StatisticLogDataInfo record;
    text += "record:";
    if (record.ParseFromString(r)) {
      for (const auto& entry : record.log_infos())
        text += " [" + entry.log_content() + "]";
    } else {
      text += " (does not decode)";
    }
    text += "\n";
  }
  return text;
}

// Fixture on top of JoinedRoom that gives the caches a private folder and offers a one-call way to
// a joined room with its upload channel connected.
class RoomUploadTest : public testing::JoinedRoom {
 protected:
  // The caches lie under the engine's temporary folder, named by room and
  // user: in the shared one, the test processes that CI runs at once took
  // and emptied each other's caches. Each test has a folder of its own.
  RoomUploadTest() {
    std::string templ = ::testing::TempDir() + "room_upload_XXXXXX";
    // mkdtemp replaces the X characters in place, hence the writable string. If it fails, tempDir_
    // stays empty, and the destructor then removes nothing.
    if (mkdtemp(&templ[0]))
      tempDir_ = templ;
    engine_.engine()->setTempDir(tempDir_);
  }
  ~RoomUploadTest() override {
    if (!tempDir_.empty())
      (void)system(("rm -rf '" + tempDir_ + "'").c_str());
  }
  // Joined with both channels on one session, connected.
  void UploadsUp(int openStatistic,
                 const std::string& statisticsMode,
                 int openLogger,
                 const std::string& logMode,
                 const std::string& logLevel = "") {
    // The sampling rate is fixed at 5 seconds here, which the tests rely on when they advance the
    // clock by 5000.
    ConfigureUploads(openStatistic, statisticsMode, openLogger, logMode, "5",
                     logLevel);
    JoinRoom();
    MediaConnected();
    UploadState(SignalChannel::SS_CONNECTED);
  }
  // What the most recently created upload session has sent. It needs at least one such session,
  // and after a new join it refers to the new one, so a test that compares both keeps the old
  // session itself.
  Lines Sent() { return uploads().back()->Sent(); }

  std::string tempDir_;
};

// Decodes the record with protoc and the schema file instead of the generated classes, so that the
// bytes are checked independently of the code that wrote them.
TEST_F(RoomUploadTest, AStatisticsRecordDecodesWithTheSchemaAfterItsPrefix) {
  NYX_REQUIRE_TOOL(nyx_os::test_tools::OnPath("/usr/bin/protoc"), "protoc");
  stream()->SetStatistics(MediaInfos(2, statistic_pdu::send_video));
  UploadsUp(1, "0", 0, "0");
  const Lines records = Uploads(Sent(), 2);
  // The change to connected takes one sample at once, so exactly one record is there before the
  // clock has moved.
  ASSERT_EQ(1u, records.size());
  bool ok = false;
  const std::string text =
      testing::ProtocDecode(SchemaDir("sdk/nyxbase/src/pdu"), "statistic.proto",
                            "statistic_pdu.StatisticDataInfo", records[0], &ok);
  ASSERT_TRUE(ok) << text;
  // The expected user agent is taken from the running system, since GetOsName puts together the
  // system name and the release.
  struct utsname name;
  ASSERT_EQ(0, uname(&name));
  for (const std::string& field :
       {std::string("app_id: \"stats-app\""), std::string("user_id: \"u1\""),
        std::string("room_id: \"r1\""), std::string("user_name: \"Una\""),
        std::string("client_type: win_pc"),
        std::string("trace_id: \"stats-trace\""),
        "user_agent: \"" + std::string(name.sysname) + " " + name.release +
            "\"",
        std::string("event_type: send_video")}) {
    EXPECT_NE(std::string::npos, text.find(field)) << field << "\n" << text;
  }
  EXPECT_EQ(RoomImp::GetOsName(),
            std::string(name.sysname) + " " + name.release);
}

TEST_F(RoomUploadTest, TicksFollowTheSamplingRateInOneChainWhateverTheStarts) {
  stream()->SetStatistics(MediaInfos(1, statistic_pdu::recv_audio));
  UploadsUp(1, "0", 0, "0");
  EXPECT_EQ(5000, room_->statisticsInterval());
  ASSERT_EQ(1u, Uploads(Sent(), 2).size());
  // Two more state changes start the worker twice more, each with a tick
  // at once; still one chain waits.
  UploadState(SignalChannel::SS_CONNECTED);
  UploadState(SignalChannel::SS_CONNECTED);
  ASSERT_EQ(3u, Uploads(Sent(), 2).size());
  // The last state change restarted the 5000 ms wait. At 4990 nothing is due; the next 20 reach
  // 5010 and release one tick, which shows that the earlier starts left no ticks of their own.
  Advance(4990);
  EXPECT_EQ(3u, Uploads(Sent(), 2).size());
  Advance(20);
  EXPECT_EQ(4u, Uploads(Sent(), 2).size());
  // Three more intervals add three records, 4 + 3 = 7; a second chain would have added more.
  for (int i = 0; i < 3; ++i) {
    Advance(5000);
  }
  EXPECT_EQ(7u, Uploads(Sent(), 2).size());
}

TEST_F(RoomUploadTest, AnUnusedCandidateAloneIsNotSentAndTheChainGoesOn) {
  stream()->SetStatistics(MediaInfos(1, statistic_pdu::candidate));
  UploadsUp(1, "0", 0, "0");
  EXPECT_TRUE(Uploads(Sent(), 2).empty());
  // The same entry with a local address counts as used. That it is sent after 5000 ms also proves
  // that the withheld record did not stop the chain.
  statistic_pdu::StatisticDataInfo used;
  used.ParsePartialFromString(MediaInfos(1, statistic_pdu::candidate));
  used.mutable_data_infos(0)->mutable_candidate()->set_googlocaladdress(
      "10.0.0.1:5000");
  stream()->SetStatistics(used.SerializePartialAsString());
  Advance(5000);
  EXPECT_EQ(1u, Uploads(Sent(), 2).size());
}

TEST_F(RoomUploadTest, SamplingRatesThatAreNoPositiveNumberKeepTheInterval) {
  // The rates "5" and "7s" have leading digits and become 5000 and 7000; the others give no
  // positive number, and the room stays at the 3000 it starts with.
  struct Case {
    const char* rate;
    int32_t interval;
  } cases[] = {{"5", 5000}, {"0", 3000}, {"", 3000}, {"-2", 3000},
               {"7s", 7000}, {"x", 3000}};
  for (const Case& c : cases) {
    ConfigureUploads(1, "0", 0, "0", c.rate);
    // A new room for each case: a refused rate keeps the interval in use, so one left by an
    // earlier case would hide the starting value.
    rtcbase::scoped_refptr<RoomImp> room =
        new rtcbase::RefCountedObject<RoomImp>(nullptr, "rs", "u1");
    room->startStatisticWorker();
    EXPECT_EQ(c.interval, room->statisticsInterval()) << c.rate;
  }
}

TEST_F(RoomUploadTest, MergeLimitsDifferBetweenStatisticsAndLogs) {
  struct Case {
    const char* name;
    // For statistics a record as large as the limit is refused and reported as full, and one entry
    // less is merged without being full, with the online limit of 200 as with the offline limit of
    // 3.
    int entries;
    int limit;
    bool full;
    bool merged;
  } statistics[] = {{"200 of 200", 200, 200, true, false},
                    {"199 of 200", 199, 200, false, true},
                    {"3 offline", 3, 3, true, false},
                    {"2 offline", 2, 3, false, true}};
  for (const Case& c : statistics) {
    statistic_pdu::StatisticDataInfo batch, record;
    record.ParsePartialFromString(MediaInfos(c.entries, statistic_pdu::send_audio));
    bool full = false, merged = false;
    EXPECT_EQ(0, RoomImp::CombineMediaInfo(batch, record, c.limit, &full,
                                           &merged));
    EXPECT_EQ(c.full, full) << c.name;
    EXPECT_EQ(c.merged, merged) << c.name;
    // A refused record leaves no entries behind, because it is taken whole or not at all.
    EXPECT_EQ(c.merged ? c.entries : 0, batch.data_infos_size()) << c.name;
  }
  statistic_pdu::StatisticDataInfo batch, record;
  bool full, merged;
  // A limit of 0 is an error, 1000, rather than a full batch.
  EXPECT_EQ(1000, RoomImp::CombineMediaInfo(batch, record, 0, &full, &merged));

  // Logs differ at the border: a record that exactly fills the batch is both merged and full, as
  // 150 + 50 = 200 shows, while 150 + 51 is full and not merged.
  struct LogCase {
    const char* name;
    int inBatch;
    int entries;
    bool full;
    bool merged;
  } logs[] = {{"200 into empty", 0, 200, true, true},
              {"199 into empty", 0, 199, false, true},
              {"exactly the rest", 150, 50, true, true},
              {"one too many", 150, 51, true, false}};
  for (const LogCase& c : logs) {
    statistic_log_pdu::StatisticLogDataInfo batch, record;
    for (int i = 0; i < c.inBatch; ++i)
      batch.add_log_infos()->set_log_content("b");
    for (int i = 0; i < c.entries; ++i)
      record.add_log_infos()->set_log_content("r");
    bool full = false, merged = false;
    EXPECT_EQ(0, room_->CombineLogStaticInfo(batch, record, 200, &full,
                                             &merged));
    EXPECT_EQ(c.full, full) << c.name;
    EXPECT_EQ(c.merged, merged) << c.name;
  }
}

TEST_F(RoomUploadTest, LogLevelsDecideWhatIsUploaded) {
  // An empty level means a threshold of 1, "3" lets 3 and above through, and "x" reads as 0, so
  // that even level 0 is sent.
  struct Case {
    const char* logLevel;
    int level;
    bool sent;
  } cases[] = {{"", 1, true},  {"", 0, false}, {"3", 2, false},
               {"3", 3, true}, {"3", 4, true}, {"x", 0, true}};
  for (const Case& c : cases) {
    ConfigureUploads(0, "0", 1, "0", "5", c.logLevel);
    // The room joins once, in the first case. Later cases only change the configuration, which
    // createLogPduMsg reads anew for every line.
    if (!room_->isWorking()) {
      JoinRoom();
      MediaConnected();
      UploadState(SignalChannel::SS_CONNECTED);
    }
    // Counted before and after, since earlier cases have already sent records with the same text.
    const size_t before = RecordsWithEntry(Uploads(Sent(), 3), "level case");
    room_->createLogPduMsg("level case", c.level, 1000);
    const Lines after = Uploads(Sent(), 3);
    ASSERT_EQ(before + (c.sent ? 1 : 0), RecordsWithEntry(after, "level case"))
        << "log_level \"" << c.logLevel << "\" level " << c.level;
    if (!c.sent)
      continue;
    statistic_log_pdu::StatisticLogDataInfo record;
    // Searches from the newest record back, so that the entry found belongs to this case and not
    // to an earlier one with another level.
    for (auto r = after.rbegin(); r != after.rend(); ++r) {
      ASSERT_TRUE(record.ParseFromString(*r));
      if (RecordsWithEntry({*r}, "level case"))
        break;
    }
    int index = 0;
    // The line may share its record with others, so its position has to be looked up before its
    // fields are compared.
    while (index < record.log_infos_size() &&
           record.log_infos(index).log_content() != "level case")
      ++index;
    ASSERT_LT(index, record.log_infos_size());
    // The 1000 seconds passed in arrive as milliseconds.
    EXPECT_EQ(1000000, record.log_infos(index).timestamp());
    EXPECT_EQ(c.level, record.log_infos(index).log_level());
    EXPECT_EQ("log-app", record.app_id());
    EXPECT_EQ("log-trace", record.trace_id());
    EXPECT_EQ(statistic_log_pdu::win_pc, record.client_type());
  }
}

TEST_F(RoomUploadTest, ALogRecordDecodesWithTheSchemaAndCarriesTheTimeNow) {
  NYX_REQUIRE_TOOL(nyx_os::test_tools::OnPath("/usr/bin/protoc"), "protoc");
  UploadsUp(0, "0", 1, "0");
  // The time is read on both sides of the call, as a time argument of 0 takes the clock's current
  // second. The stored value then lies between the two, whichever second the call falls in.
  const int64_t before = CRtTimeValue::GetTimeOfDay().GetSec();
  room_->createLogPduMsg("rtcimp::Test:now", 2, 0);
  const int64_t after = CRtTimeValue::GetTimeOfDay().GetSec();
  const Lines records = Uploads(Sent(), 3);
  ASSERT_FALSE(records.empty());
  bool ok = false;
  const std::string text = testing::ProtocDecode(
      SchemaDir("sdk/nyxengine/src/pdu"), "statistic_log.proto",
      "statistic_log_pdu.StatisticLogDataInfo", records.back(), &ok);
  ASSERT_TRUE(ok) << text;
  EXPECT_NE(std::string::npos, text.find("log_content: \"rtcimp::Test:now\""))
      << text;
  statistic_log_pdu::StatisticLogDataInfo record;
  ASSERT_TRUE(record.ParseFromString(records.back()));
  EXPECT_GE(record.log_infos(0).timestamp(), before * 1000);
  EXPECT_LE(record.log_infos(0).timestamp(), after * 1000);
}

TEST_F(RoomUploadTest, CachedLogRecordsGoOutInBatchesBeforeTheNewOne) {
  UploadsUp(0, "0", 1, "1");  // cached, not sent
  for (int i = 0; i < 5; ++i)
    room_->createLogPduMsg("cached " + std::to_string(i), 2, 1);
  EXPECT_TRUE(Uploads(Sent(), 3).empty());
  // Switching the mode sends nothing by itself; the cache is emptied by the next line that is
  // written while the channel is connected.
  ConfigureUploads(0, "0", 1, "0");
  room_->createLogPduMsg("fresh", 2, 2);
  // The first record sent after the switch takes the cache along, in one
  // batch, and the new record follows alone; a module's own line sent
  // after the switch may do the taking, so which record carries the batch
  // is not fixed, only that it comes before the new one.
  const Lines records = Uploads(Sent(), 3);
  const Lines expected = {"cached 0", "cached 1", "cached 2", "cached 3",
                          "cached 4"};
  EXPECT_EQ((std::vector<Lines>{expected, {"fresh"}}), OwnContents(records))
      << Describe(records);
  // The cache was emptied: the next record goes out alone.
  room_->createLogPduMsg("next", 2, 3);
  // The earlier groups are still in the list because the session keeps everything sent. A cache
  // that was not emptied would show up as a repeated group in front of "next".
  const Lines after = Uploads(Sent(), 3);
  EXPECT_EQ((std::vector<Lines>{expected, {"fresh"}, {"next"}}),
            OwnContents(after))
      << Describe(after);
}

// The join's steps, its result, the media connection and the leave write
// their log lines to the upload log too: those of the join wait in the
// cache until the log channel is up.
TEST_F(RoomUploadTest, TheJoinAndTheLeaveWriteTheirStepsToTheUploadLog) {
  UploadsUp(0, "0", 1, "0");
  room_->createLogPduMsg("joined", 2, 1);  // takes the cache along
  ASSERT_EQ(0, room_->leave(7));
  // The entries of all records are put in one list: how the lines are spread over batches does not
  // matter here, their order does.
  Lines texts;
  for (const std::string& r : Uploads(Sent(), 3)) {
    statistic_log_pdu::StatisticLogDataInfo record;
    ASSERT_TRUE(record.ParseFromString(r));
    for (const auto& entry : record.log_infos())
      texts.push_back(entry.log_content());
  }
  // Taken from the enum, so that the expected text of the leave line follows the value of the
  // state.
  const std::string joined = std::to_string(RoomImp::cs_joinComplete);
  const Lines expected = {
      "rtcimp::RoomImp::joinOnWorker:stats time join begin... roomId=r1,",
      "rtcimp::RoomImp::Connect2SignalServer:mcu=h:8443/path",
      "rtcimp::RoomImp::joinOnWorker:join time out",
      "rtcimp::RoomImp::SendInviteRequest:roomId= r1,realroomid = r1",
      "rtcimp::RoomImp::HandleInviteResponse:Invite Success. roominfo:",
      "rtcimp::RoomImp::CallBack_onJoinResult:roomId=r1,realroomid=r1,",
      "rtcimp::RoomImp::onStateChange:stream session connect success.",
      "joined",
      "rtcimp::RoomImp::leave:ready, reason=7,m_clientState=" + joined,
      "rtcimp::RoomImp::leave:roomId=r1,realRoomId=r1,userId=u1",
      "rtcimp::RoomImp::leave:begin, reason=7",
  };
  // In this order, among the modules' own lines.
  auto at = texts.begin();
  // Each search starts behind the previous match. Other lines may lie in between, but a line out
  // of order is not found and fails the test with the full list.
  for (const std::string& prefix : expected) {
    at = std::find_if(at, texts.end(), [&](const std::string& text) {
      return text.rfind(prefix, 0) == 0;
    });
    ASSERT_NE(texts.end(), at) << prefix << "\n" << Describe(Uploads(Sent(), 3));
    ++at;
  }
}

TEST_F(RoomUploadTest, BatchedStatisticsReachTheCacheAndLeaveOnRequest) {
  stream()->SetStatistics(MediaInfos(1, statistic_pdu::send_audio));
  UploadsUp(1, "1", 0, "0");
  // Connected in mode "1" the first sample goes into the memory batch, so nothing is on the wire
  // yet.
  EXPECT_TRUE(Uploads(Sent(), 2).empty());
  // Offline the batch holds two single records; the third starts a new
  // batch after the full one went to the cache.
  UploadState(SignalChannel::SS_RECONNECTING);
  for (int i = 0; i < 4; ++i) {
    Advance(5000);
  }
  UploadState(SignalChannel::SS_CONNECTED);
  EXPECT_EQ(0, room_->SendMeiaDataOnce());
  const Lines records = Uploads(Sent(), 2);
  ASSERT_FALSE(records.empty());
  int entries = 0;
  for (const std::string& r : records) {
    statistic_pdu::StatisticDataInfo info;
    ASSERT_TRUE(info.ParseFromString(r));
    // Batches flushed while the channel was down stay within the offline limit, here with two
    // entries each.
    EXPECT_LE(info.data_infos_size(), 3);
    entries += info.data_infos_size();
  }
  // The tick at connect and the one at reconnecting put two entries in the batch. The first and
  // third of the four intervals each flush two entries to the cache, so four are sent here; later
  // ones are still in memory.
  EXPECT_GE(entries, 4);
  // Read and deleted: a second request sends nothing more.
  const size_t sent = Uploads(Sent(), 2).size();
  EXPECT_EQ(0, room_->SendMeiaDataOnce());
  EXPECT_EQ(sent, Uploads(Sent(), 2).size());
}

TEST_F(RoomUploadTest, ReportModesOtherThanOneKeepNoCache) {
  // Another mode gives 0 without sending. The last case has statistics off, which is tested before
  // the mode and therefore gives 1000 although the mode is "1".
  struct Case {
    int open;
    const char* mode;
    int result;
  } cases[] = {{1, "2", 0}, {1, "0", 0}, {0, "1", 1000}};
  for (const Case& c : cases) {
    ConfigureUploads(c.open, c.mode, 0, "0");
    if (!room_->isWorking()) {
      stream()->SetStatistics(MediaInfos(1, statistic_pdu::send_audio));
      JoinRoom();
      MediaConnected();
      UploadState(SignalChannel::SS_CONNECTED);
    }
    const size_t before = Sent().size();
    EXPECT_EQ(c.result, room_->SendMeiaDataOnce()) << c.mode;
    // Compares everything sent, not just statistics, so that an upload of any kind would be
    // noticed.
    EXPECT_EQ(before, Sent().size()) << c.mode;
  }
}

TEST_F(RoomUploadTest, UploadsCarryNoChatTextAndNoAppDataValue) {
  UploadsUp(0, "0", 1, "0");
  // The second member is announced first, so that the messages sent below under 22 come from
  // someone the room knows.
  Announce({{"u2", 22}});
  ChatImp* chat = room_->getChatImp();
  ASSERT_EQ(0, chat->sendPublicMessage("secret-chat-out"));
  room_pdu::TextMsg text;
  text.set_content("secret-chat-in");
  text.set_timestamp(5);
  Send(room_pdu::PUBLIC_TEXT_MSG, room_pdu::SerializeBody(text), 22);
  room_pdu::RoomDataInfo data;
  data.set_room_id("r1");
  room_pdu::RoomKV* kv = data.add_kvs();
  kv->set_key("topic");
  kv->set_value("secret-value");
  Send(room_pdu::ROOM_DATA_INFO, room_pdu::SerializeBody(data), 22);
  ASSERT_EQ(0, room_->updateAppData("k", "secret-own"));
  const Lines records = Uploads(Sent(), 3);
  ASSERT_FALSE(records.empty());
  bool sawRelay = false;
  for (const std::string& record : records) {
    // Covers chat text in both directions, room data received and set, and the room token; none of
    // these values may appear anywhere in the raw bytes of a log record.
    for (const char* secret : {"secret-chat-out", "secret-chat-in",
                               "secret-value", "secret-own", "room-token"})
      EXPECT_EQ(std::string::npos, record.find(secret)) << secret;
    // Guards against a test that passes for lack of log lines: the relay of the received message
    // has to be recorded, just without its text.
    sawRelay |= record.find("CallBack_onPublicMessage") != std::string::npos;
  }
  EXPECT_TRUE(sawRelay);
}

TEST_F(RoomUploadTest, AStatisticsRecordOfOneAndTwoReconnectsTheChannel) {
  UploadsUp(1, "0", 0, "0");
  auto session = uploads().back();
  // Four bytes are too short, the second case has 1 and 2 in bytes 3 and 4, and the third has 2
  // and 1 there. The lengths are given explicitly because the strings contain zero bytes.
  struct Case {
    std::string bytes;
    bool reconnects;
  } cases[] = {{std::string("\x01\x00\x01\x01", 4), false},
               {std::string("\x00\x00\x00\x01\x02", 5), true},
               {std::string("\x01\x00\x01\x02\x01", 5), false}};
  for (const Case& c : cases) {
    const size_t before = session->Calls().size();
    session->Deliver(c.bytes);
    // Lets the worker finish before the calls are read, so that a reconnect made there is not
    // overlooked.
    SyncWorker();
    const Lines calls = session->Calls();
    // The growth of the call list is checked too: in the third case the last call may still be the
    // ReConnect of the second.
    EXPECT_EQ(c.reconnects, calls.size() > before && calls.back() == "ReConnect")
        << testing::RecordingRoomListener::Hex(c.bytes.data(),
                                               c.bytes.size());
  }
}

TEST_F(RoomUploadTest, SeparateLogChannelIsConnectedOnItsOwnAddress) {
  // The last argument gives the log a server address of its own, so the two uploads no longer
  // share a session.
  ConfigureUploads(1, "0", 1, "0", "5", "", "127.0.0.1:9100");
  JoinRoom();
  const size_t before = uploads().size();
  MediaConnected();
  const auto sessions = uploads();
  // Exactly two new sessions, statistics first and log second, in the order in which
  // BringUpUploadChannels connects them.
  ASSERT_EQ(before + 2, sessions.size());
  // The order of the calls is part of the check: the reconnect settings have to be made before
  // Connect.
  EXPECT_EQ((Lines{"SetReconnectMaxTimes 2", "SetReconnectDelay 2000",
                   "Connect 127.0.0.1:9000"}),
            sessions[before]->Calls());
  EXPECT_EQ((Lines{"SetReconnectMaxTimes 2", "SetReconnectDelay 2000",
                   "Connect 127.0.0.1:9100"}),
            sessions[before + 1]->Calls());
  // A second media connection finds both channels connecting.
  MediaConnected();
  EXPECT_EQ(before + 2, uploads().size());
}

TEST_F(RoomUploadTest, AfterLeavingTheNextJoinConnectsTheUploadsAgain) {
  stream()->SetStatistics(MediaInfos(1, statistic_pdu::send_audio));
  UploadsUp(1, "0", 1, "0");
  auto first = uploads().back();
  ASSERT_EQ(1u, Uploads(first->Sent(), 2).size());
  room_->leave(0);
  JoinRoom();
  MediaConnected();
  auto second = uploads().back();
  // A new session rather than the old one reconnected: leaving has to reset the channel status,
  // otherwise the next join would take the channel for busy and connect nothing.
  ASSERT_NE(first.get(), second.get());
  EXPECT_EQ("Connect 127.0.0.1:9000", second->Calls().back());
  UploadState(SignalChannel::SS_CONNECTED);
  // The new session starts with its own sample at connect, so it holds one statistics record,
  // independent of the one on the first session.
  EXPECT_EQ(1u, Uploads(second->Sent(), 2).size());
  room_->createLogPduMsg("again", 2, 1);
  const Lines logs = Uploads(second->Sent(), 3);
  ASSERT_FALSE(logs.empty());
  EXPECT_NE(std::string::npos, logs.back().find("again"));
}

TEST_F(RoomUploadTest, LogRecordsFromFourThreadsDuringAnUploadAllArrive) {
  UploadsUp(0, "0", 1, "1");
  // These lines fill the cache in mode "1", so that the first line after the switch has something
  // to flush while the other threads write.
  for (int i = 0; i < 20; ++i)
    room_->createLogPduMsg("cached", 2, 1);
  ConfigureUploads(0, "0", 1, "0");
  constexpr int kThreads = 4;
  constexpr int kEach = 50;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // The threads write without any coordination; the module lock in sendLogData has to keep batch
    // and cache whole.
    threads.emplace_back([this, t] {
      for (int i = 0; i < kEach; ++i)
        room_->createLogPduMsg("t" + std::to_string(t), 2, 1);
    });
  }
  // The flush of the cache runs meanwhile on this thread too.
  room_->createLogPduMsg("main", 2, 1);
  // All writers must have ended before the sent records are counted.
  for (std::thread& thread : threads)
    thread.join();
  int entries = 0;
  for (const std::string& r : Uploads(Sent(), 3)) {
    statistic_log_pdu::StatisticLogDataInfo record;
    ASSERT_TRUE(record.ParseFromString(r));
    entries += static_cast<int>(OwnLogEntries(record).size());
  }
  // 20 cached lines, 4 times 50 from the threads and one from this thread make 221. A lost line
  // would lower the sum, and a cache entry sent twice would raise it.
  EXPECT_EQ(20 + kThreads * kEach + 1, entries);
}

}  // namespace
}  // namespace rtcimp
