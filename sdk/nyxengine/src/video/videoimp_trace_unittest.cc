// The trace records the video module's events leave on the room's log
// upload: one record for each event, in the order raised, carrying the line
// the event logs, whether a listener is set or not.

#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "statistic_log.pb.h"
#include "src/nyxbase/testing/sdk_main_thread_pump.h"
#include "src/room/testing/joined_room.h"
#include "src/video/videoimp.h"

namespace rtcimp {
namespace {

using rtcbase::SignalChannel;
using vexo::nyx::Camera;

// Counts the events that reach it.
class CountingListener : public vexo::nyx::IMVideo::IListener {
 public:
  void onCameraStatusNotify(vexo::nyx::DeviceStatus,
                            const std::string&) override {
    Add();
  }
  void onCameraDataNotify(int, const std::string&, const std::string&) override {
    Add();
  }
  void onPublishCameraNotify(const Camera&) override { Add(); }
  void onUnpublishCameraNotify(const Camera&) override { Add(); }
  void onSubscribeResult(int, const std::string&) override { Add(); }
  void onUnsubscribeResult(int, const std::string&) override { Add(); }
  void onPublishLocalResult(int, const std::string&) override { Add(); }
  void onUnpublishLocalResult(int, const std::string&) override { Add(); }

  int count() {
    std::lock_guard<std::mutex> lock(mutex_);
    return count_;
  }

 private:
  void Add() {
    std::lock_guard<std::mutex> lock(mutex_);
    ++count_;
  }
  std::mutex mutex_;
  int count_ = 0;
};

class VideoTraceTest : public testing::JoinedRoom {
 protected:
  ~VideoTraceTest() override {
    if (room_)
      video()->setListener(nullptr);
  }
  VideoImp* video() { return room_->getVideoImp(); }

  // Joined, with the log channel up and every record sent at once.
  void LogUploadsUp() {
    ConfigureUploads(0, "0", 1, "0");
    JoinRoom();
    MediaConnected();
    UploadState(SignalChannel::SS_CONNECTED);
  }

  // The module's records sent on the log channel so far, oldest first.
  std::vector<statistic_log_pdu::StatisticLogInfo> VideoRecords() {
    std::vector<statistic_log_pdu::StatisticLogInfo> own;
    for (const std::string& sent : uploads().back()->Sent()) {
      // A log record: the five-byte prefix of kind 3, then the body.
      if (sent.size() < 5 || sent[0] != 1 || sent[1] != 0 || sent[2] != 1 ||
          sent[3] != 3 || sent[4] != 0)
        continue;
      statistic_log_pdu::StatisticLogDataInfo record;
      EXPECT_TRUE(record.ParseFromString(sent.substr(5)));
      for (const auto& entry : record.log_infos()) {
        if (entry.log_content().rfind("rtcimp::VideoImp::", 0) == 0)
          own.push_back(entry);
      }
    }
    return own;
  }
};

std::string PointerText(const void* p) {
  std::ostringstream text;
  text << p;
  return text.str();
}

TEST_F(VideoTraceTest, EveryEventLeavesOneRecordOfItsLineInTheOrderRaised) {
  LogUploadsUp();
  Camera camera;
  camera.id = "u1_b";
  camera.status = vexo::nyx::ds_published;
  // |expected| is the whole record, or its start where the record ends in
  // the time a result took (|prefix|); %s stands for the listener.
  struct Case {
    std::function<void(VideoImp*)> raise;
    const char* expected;
    bool prefix;
  };
  const Case cases[] = {
      {[](VideoImp* v) {
         v->CallBack_onCameraStatusNotify(vexo::nyx::ds_ready, "u1_a");
       },
       "CallBack_onCameraStatusNotify:m_listener = %s, deviceId = u1_a, "
       "status = ready",
       false},
      {[](VideoImp* v) {
         v->CallBack_onCameraStatusNotify(
             static_cast<vexo::nyx::DeviceStatus>(7), "u1_a");
       },
       "CallBack_onCameraStatusNotify:m_listener = %s, deviceId = u1_a, "
       "status = err",
       false},
      {[](VideoImp* v) { v->CallBack_onCameraDataNotify(3, "desk", "u2_c"); },
       "CallBack_onCameraDataNotify:m_listener = %s, deviceId = u2_c, "
       "level = 3",
       false},
      {[&camera](VideoImp* v) { v->CallBack_onPublishCameraNotify(camera); },
       "CallBack_onPublishCameraNotify:m_listener = %s, camera = Camera: [",
       true},
      {[&camera](VideoImp* v) { v->CallBack_onUnpublishCameraNotify(camera); },
       "CallBack_onUnpublishCameraNotify:m_listener = %s, camera = Camera: [",
       true},
      {[](VideoImp* v) { v->CallBack_onSubscribeResult(0, "u2_c"); },
       "CallBack_onSubscribeResult:m_listener = %s, result = 0, "
       "deviceId =u2_c, stats time: ",
       true},
      {[](VideoImp* v) { v->CallBack_onUnsubscribeResult(1011, "u2_c"); },
       "CallBack_onUnsubscribeResult:m_listener = %s, result = 1011, "
       "deviceId =u2_c",
       false},
      {[](VideoImp* v) { v->CallBack_onPublishLocalResult(0, "u1_b"); },
       "CallBack_onPublishLocalResult:m_listener = %s, result = 0, "
       "deviceId =u1_b, stats time: ",
       true},
      {[](VideoImp* v) { v->CallBack_onUnpublishLocalResult(1015, "u1_b"); },
       "CallBack_onUnpublishLocalResult:m_listener = %s, result = 1015, "
       "deviceId =u1_b",
       false},
  };
  const int count = static_cast<int>(sizeof(cases) / sizeof(cases[0]));

  CountingListener listener;
  // Without a listener, then with one: the records are the same but for
  // the listener they name.
  for (CountingListener* set : {static_cast<CountingListener*>(nullptr),
                                &listener}) {
    ASSERT_EQ(0, video()->setListener(set));
    const size_t before = VideoRecords().size();
    for (const Case& c : cases)
      c.raise(video());
    const auto records = VideoRecords();
    ASSERT_EQ(before + count, records.size())
        << (set ? "with" : "without") << " a listener";
    const std::string self = set ? PointerText(set) : "0";
    for (int i = 0; i < count; ++i) {
      std::string expected =
          std::string("rtcimp::VideoImp::") + cases[i].expected;
      expected.replace(expected.find("%s"), 2, self);
      const auto& record = records[before + i];
      if (cases[i].prefix) {
        EXPECT_EQ(0u, record.log_content().rfind(expected, 0))
            << record.log_content();
        // The time a result took, in whole milliseconds.
        if (expected.back() == ' ') {
          const std::string rest = record.log_content().substr(expected.size());
          EXPECT_FALSE(rest.empty());
          EXPECT_EQ(std::string::npos, rest.find_first_not_of("0123456789"))
              << record.log_content();
        }
      } else {
        EXPECT_EQ(expected, record.log_content());
      }
      EXPECT_EQ(2, record.log_level()) << record.log_content();
      EXPECT_GT(record.timestamp(), 0) << record.log_content();
    }
  }
  EXPECT_TRUE(rtcbase::testing::PumpMainThreadUntil(
      [&] { return listener.count() == count; }));
}

}  // namespace
}  // namespace rtcimp
