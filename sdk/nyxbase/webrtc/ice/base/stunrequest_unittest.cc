#include "webrtc/ice/base/stunrequest.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "webrtc/base/bytebuffer.h"
#include "webrtc/base/testing/fake_clock.h"
#include "webrtc/base/testing/log_capture.h"
#include "webrtc/base/testing/scoped_current_thread.h"
#include "webrtc/base/testing/virtualsocketserver.h"
#include "webrtc/base/thread.h"
#include "webrtc/base/timeutils.h"

namespace cricket {
namespace {

struct Outcome {
  int responses = 0;
  int errors = 0;
  int timeouts = 0;
  uint32_t timeout_at = 0;
  bool deleted = false;
};

class TestRequest : public StunRequest {
 public:
  TestRequest(Outcome* outcome, int type = STUN_BINDING_REQUEST)
      : outcome_(outcome), type_(type) {}
  ~TestRequest() override { outcome_->deleted = true; }
  void Prepare(StunMessage* request) override {
    ++prepares;
    request->SetType(type_);
  }
  void OnResponse(StunMessage*) override { ++outcome_->responses; }
  void OnErrorResponse(StunMessage*) override { ++outcome_->errors; }
  void OnTimeout() override {
    ++outcome_->timeouts;
    outcome_->timeout_at = rtc::Time();
  }
  int prepares = 0;

 private:
  Outcome* outcome_;
  int type_;
};

class StunRequestTest : public ::testing::Test, public sigslot::has_slots<> {
 protected:
  StunRequestTest()
      : clock_(0xFFFFF000u),  // a run that crosses the 32-bit wrap
        vss_(&clock_),
        thread_(&vss_),
        current_(&thread_),
        manager_(&thread_) {
    manager_.SignalSendPacket.connect(this, &StunRequestTest::OnSendPacket);
    start_ = rtc::Time();
  }

  void OnSendPacket(const void* data, size_t size, StunRequest*) {
    send_offsets_.push_back(rtc::TimeDiff(rtc::Time(), start_));
    last_packet_.assign(static_cast<const char*>(data), size);
  }

  std::string Response(const StunRequest& request, int type) {
    StunMessage msg;
    msg.SetType(type);
    msg.SetTransactionID(request.id());
    rtc::ByteBuffer buf;
    msg.Write(&buf);
    return std::string(buf.Data(), buf.Length());
  }

  rtc::ScopedFakeClock clock_;
  rtc::VirtualSocketServer vss_;
  rtc::Thread thread_;
  rtc::ScopedCurrentThread current_;
  StunRequestManager manager_;
  uint32_t start_;
  std::vector<int> send_offsets_;
  std::string last_packet_;
};

TEST_F(StunRequestTest, RetransmitsOnScheduleAndTimesOut) {
  Outcome outcome;
  TestRequest* request = new TestRequest(&outcome);
  manager_.Send(request);
  // Delay 0 on the owner thread: sent before Send returns.
  ASSERT_EQ(1u, send_offsets_.size());
  EXPECT_EQ(1, request->count());
  thread_.ProcessMessages(12000);
  EXPECT_EQ((std::vector<int>{0, 100, 300, 700, 1500, 3100, 4700, 6300, 7900}),
            send_offsets_);
  EXPECT_EQ(1, outcome.timeouts);
  EXPECT_EQ(9500, rtc::TimeDiff(outcome.timeout_at, start_));
  EXPECT_TRUE(outcome.deleted);
  EXPECT_TRUE(manager_.empty());
}

TEST_F(StunRequestTest, DelayedStartPostsTheFirstTransmission) {
  Outcome outcome;
  manager_.SendDelayed(new TestRequest(&outcome), 50);
  EXPECT_TRUE(send_offsets_.empty());
  thread_.ProcessMessages(60);
  EXPECT_EQ(std::vector<int>{50}, send_offsets_);
  // The request reports to |outcome|, which ends with this test body.
  manager_.Clear();
  EXPECT_TRUE(outcome.deleted);
}

TEST_F(StunRequestTest, ResponsesMatchByIdAndClass) {
  struct Case {
    const char* name;
    int request_type;
    int response_type;
    bool matches;
    int responses;
    int errors;
  } cases[] = {
      {"success", STUN_BINDING_REQUEST, STUN_BINDING_RESPONSE, true, 1, 0},
      {"error", STUN_BINDING_REQUEST, STUN_BINDING_ERROR_RESPONSE, true, 0, 1},
      {"wrong type", 0x0003, STUN_BINDING_RESPONSE, false, 0, 0},
      {"a request is no response", STUN_BINDING_REQUEST, STUN_BINDING_REQUEST,
       false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rtc::LogCapture log(rtc::LS_ERROR);
    Outcome outcome;
    TestRequest* request = new TestRequest(&outcome, c.request_type);
    manager_.Send(request);
    std::string bytes = Response(*request, c.response_type);
    EXPECT_EQ(c.matches, manager_.MatchResponse(bytes.data(), bytes.size()));
    EXPECT_EQ(c.responses, outcome.responses);
    EXPECT_EQ(c.errors, outcome.errors);
    EXPECT_EQ(c.matches, outcome.deleted);
    if (!c.matches) {
      EXPECT_TRUE(log.Contains("Received response with wrong type: "));
      // Still running.
      size_t sends = send_offsets_.size();
      thread_.ProcessMessages(150);
      EXPECT_GT(send_offsets_.size(), sends);
      manager_.Clear();
      EXPECT_TRUE(outcome.deleted);
      EXPECT_EQ(0, outcome.timeouts);
    }
    EXPECT_TRUE(manager_.empty());
  }
}

TEST_F(StunRequestTest, UnknownShortAndLateResponsesDoNotMatch) {
  Outcome outcome;
  TestRequest* request = new TestRequest(&outcome);
  manager_.Send(request);
  std::string ok = Response(*request, STUN_BINDING_RESPONSE);
  EXPECT_FALSE(manager_.MatchResponse(ok.data(), 19));
  std::string other = ok;
  other[10] ^= 1;
  EXPECT_FALSE(manager_.MatchResponse(other.data(), other.size()));
  // Known id, unparsable bytes.
  rtc::LogCapture log(rtc::LS_WARNING);
  std::string broken = ok + "xx";
  EXPECT_FALSE(manager_.MatchResponse(broken.data(), broken.size()));
  EXPECT_TRUE(log.Contains("Failed to read STUN response "));
  thread_.ProcessMessages(10000);
  ASSERT_EQ(1, outcome.timeouts);
  EXPECT_FALSE(manager_.MatchResponse(ok.data(), ok.size()));
  EXPECT_EQ(0, outcome.responses);
}

TEST_F(StunRequestTest, OriginIsAddedOnlyToUnpreparedMessages) {
  manager_.set_origin("x");
  Outcome fresh_outcome;
  TestRequest* fresh = new TestRequest(&fresh_outcome);
  manager_.Send(fresh);
  EXPECT_EQ(1, fresh->prepares);
  ASSERT_NE(nullptr, fresh->msg()->GetByteString(STUN_ATTR_ORIGIN));
  EXPECT_EQ("x", fresh->msg()->GetByteString(STUN_ATTR_ORIGIN)->GetString());
  EXPECT_EQ("x", fresh->origin());

  StunMessage* prepared = new StunMessage();
  prepared->SetType(STUN_BINDING_REQUEST);
  StunRequest* ready = new StunRequest(prepared);
  manager_.Send(ready);
  EXPECT_EQ(nullptr, ready->msg()->GetByteString(STUN_ATTR_ORIGIN));
  // The transmitted bytes are the message with its fresh 12-byte id.
  EXPECT_EQ(12u, ready->id().size());
  EXPECT_EQ(ready->id(), last_packet_.substr(8, 12));
  manager_.Clear();
}

TEST_F(StunRequestTest, DestroyingTheManagerEndsRequestsSilently) {
  Outcome outcome;
  {
    StunRequestManager manager(&thread_);
    manager.Send(new TestRequest(&outcome));
  }
  EXPECT_TRUE(outcome.deleted);
  thread_.ProcessMessages(10000);
  EXPECT_EQ(0, outcome.timeouts);
}

}  // namespace
}  // namespace cricket
