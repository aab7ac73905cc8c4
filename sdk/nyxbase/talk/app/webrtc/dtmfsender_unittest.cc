/*
 * Drives DtmfSender on a fake clock and a hand-run message queue, so the time of each tone can be
 * checked to the millisecond. A fake provider records the events sent for the one track it knows,
 * and an observer records the tones reported. The tests insert a string, let time pass with Run
 * and compare the two records, then make the provider refuse, vanish or lose its sender while
 * tones are pending.
 */
#include "talk/app/webrtc/dtmfsender.h"

#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "talk/app/webrtc/audiotrack.h"
#include "talk/app/webrtc/testing/fakedtmfprovider.h"
#include "webrtc/base/testing/fake_clock.h"
#include "webrtc/base/testing/log_capture.h"
#include "webrtc/base/testing/test_thread.h"

namespace webrtc {
namespace {

// Keeps the reports in order, including the empty string that marks the end.
class RecordingToneObserver : public ToneObserver {
 public:
  void OnTonePlayed(const std::string& tone) override {
    tones.push_back(tone);
  }
  std::vector<std::string> tones;
};

class DtmfSenderTest : public testing::Test {
 protected:
  DtmfSenderTest()
      : clock_(10000),
        track_(AudioTrack::Create("audio_label", nullptr)),
        provider_(new FakeDtmfProvider()) {
    // The fake provider accepts only tracks added to it, which the test with an unknown track
    // relies on.
    provider_->AddTrack("audio_label");
    sender_ = DtmfSender::Create(track_, thread_.thread(), provider_.get());
    sender_->SetObserver(&observer_);
  }

  // Moves the fake clock in 1 ms steps, running what falls due, so every
  // event is sent at its exact time.
  void Run(uint32_t ms) {
    // Runs what is due already, so Run(0) plays the first tone without moving the clock.
    thread_.thread()->ProcessMessages(0);
    for (uint32_t i = 0; i < ms; ++i) {
      clock_.AdvanceMs(1);
      thread_.thread()->ProcessMessages(0);
    }
  }

  std::vector<int> Codes() const {
    std::vector<int> codes;
    for (const auto& e : provider_->events())
      codes.push_back(e.code);
    return codes;
  }

  // The clock comes first so that the thread lives entirely on fake time. The sender comes last
  // and is destroyed first, while the provider and the thread its destructor uses still exist.
  rtc::ScopedFakeClock clock_;
  rtc::TestThread thread_;
  rtc::scoped_refptr<AudioTrack> track_;
  std::unique_ptr<FakeDtmfProvider> provider_;
  RecordingToneObserver observer_;
  rtc::scoped_refptr<DtmfSender> sender_;
};

TEST(DtmfSenderCodes, ToneTable) {
  const char kTones[] = "0123456789*#ABCDabcd,";
  const int kCodes[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9, 10,
                        11, 12, 13, 14, 15, 12, 13, 14, 15, -1};
  for (size_t i = 0; i < sizeof(kCodes) / sizeof(kCodes[0]); ++i) {
    // Starts at a value that no tone has, so a code left unwritten is noticed.
    int code = 99;
    EXPECT_TRUE(DtmfSender::GetDtmfCode(kTones[i], &code)) << kTones[i];
    EXPECT_EQ(kCodes[i], code) << kTones[i];
  }
  int code = 0;
  // The explicit length keeps the '\0' in the string as a sixth character to try. E is the first
  // letter past the valid A to D.
  for (char c : std::string("xE e-\0", 6))
    EXPECT_FALSE(DtmfSender::GetDtmfCode(c, &code)) << static_cast<int>(c);
}

// Only the track and the thread are required. A sender without a provider is created but can never
// send.
TEST_F(DtmfSenderTest, CreateNeedsTrackAndThread) {
  EXPECT_FALSE(DtmfSender::Create(nullptr, thread_.thread(), provider_.get()));
  EXPECT_FALSE(DtmfSender::Create(track_, nullptr, provider_.get()));
  rtc::scoped_refptr<DtmfSender> no_provider =
      DtmfSender::Create(track_, thread_.thread(), nullptr);
  ASSERT_TRUE(no_provider);
  EXPECT_FALSE(no_provider->CanInsertDtmf());
  EXPECT_EQ(100, sender_->duration());
  EXPECT_EQ(50, sender_->interToneGap());
  EXPECT_EQ(track_.get(), sender_->track());
}

// Tries each limit and the value just outside it: 69 and 70, 6000 and 6001, 49 and 50. The gap has
// no upper limit, so 5000 passes.
TEST_F(DtmfSenderTest, DurationAndGapLimits) {
  struct {
    int duration;
    int gap;
    bool ok;
  } cases[] = {{69, 50, false}, {6001, 50, false}, {100, 49, false},
               {70, 50, true},  {6000, 50, true},  {100, 5000, true}};
  for (const auto& c : cases) {
    rtc::LogCapture log(rtc::LS_ERROR);
    EXPECT_EQ(c.ok, sender_->InsertDtmf("1", c.duration, c.gap))
        << c.duration << "/" << c.gap;
    if (!c.ok) {
      EXPECT_TRUE(log.Contains(
          "InsertDtmf is called with invalid duration or tones gap. The "
          "duration cannot be more than 6000ms or less than 70ms. The gap "
          "between tones must be at least 50ms."))
          << log.Text();
    }
  }
}

TEST_F(DtmfSenderTest, PlaysTonesWithDurationsGapsAndCommaPause) {
  ASSERT_TRUE(sender_->InsertDtmf("1,2", 100, 60));
  // The insert only posts a message, so the first tone goes out when Run begins, at this very
  // time.
  const uint32_t start = rtc::Time();
  // Long enough for the end as well: 2 plays at 2160 ms and the empty string follows at 2320 ms.
  Run(3000);
  ASSERT_EQ(2u, provider_->events().size());
  EXPECT_EQ(1, provider_->events()[0].code);
  EXPECT_EQ(100, provider_->events()[0].duration);
  EXPECT_EQ("audio_label", provider_->events()[0].track_id);
  EXPECT_EQ(start, provider_->events()[0].at_ms);
  // The comma waits its 2000 ms after the first tone's 100 + 60.
  EXPECT_EQ(start + 160 + 2000, provider_->events()[1].at_ms);
  EXPECT_EQ(2, provider_->events()[1].code);
  EXPECT_EQ((std::vector<std::string>{"1", ",", "2", ""}), observer_.tones);
  EXPECT_EQ("", sender_->tones());
}

TEST_F(DtmfSenderTest, UnknownCharactersDropAndLowerCaseIsReportedAsGiven) {
  ASSERT_TRUE(sender_->InsertDtmf("x1a#", 70, 50));
  EXPECT_EQ("x1a#", sender_->tones());
  Run(0);
  EXPECT_EQ("a#", sender_->tones());  // the x went with the 1
  // Tones are 70 + 50 = 120 ms apart, so a plays at 120, # at 240 and the end is reported at 360.
  Run(500);
  EXPECT_EQ((std::vector<int>{1, 12, 11}), Codes());
  EXPECT_EQ(120u, provider_->events()[1].at_ms - provider_->events()[0].at_ms);
  EXPECT_EQ((std::vector<std::string>{"1", "a", "#", ""}), observer_.tones);

  observer_.tones.clear();
  // With no playable character at all, the end is reported straight away and nothing is sent.
  ASSERT_TRUE(sender_->InsertDtmf("xyz", 100, 50));
  Run(0);
  EXPECT_EQ("", sender_->tones());
  EXPECT_EQ((std::vector<std::string>{""}), observer_.tones);
}

// The message for 2 was due at 150 ms. The second insert at 10 ms removes it, so 2 and 3 are never
// played.
TEST_F(DtmfSenderTest, SecondInsertReplacesPendingTones) {
  ASSERT_TRUE(sender_->InsertDtmf("123", 100, 50));
  Run(10);  // 1 sent, 2 pending
  ASSERT_TRUE(sender_->InsertDtmf("9", 200, 50));
  EXPECT_EQ(200, sender_->duration());
  Run(1000);
  EXPECT_EQ((std::vector<int>{1, 9}), Codes());
  // The replacement started at once, not after the old tone's delay.
  EXPECT_EQ(10u, provider_->events()[1].at_ms - provider_->events()[0].at_ms);
}

TEST_F(DtmfSenderTest, ProviderFailureStopsAndKeepsTheRest) {
  ASSERT_TRUE(sender_->InsertDtmf("12", 100, 50));
  Run(0);
  // The first tone is out already; the refusal meets the second one at 150 ms.
  provider_->set_fail_insert(true);
  rtc::LogCapture log(rtc::LS_ERROR);
  Run(1000);
  EXPECT_TRUE(log.Contains("The DtmfProvider can no longer send DTMF."));
  EXPECT_EQ("2", sender_->tones());
  EXPECT_EQ((std::vector<std::string>{"1"}), observer_.tones);
  // An empty queue shows that the failed tone is not tried again.
  EXPECT_TRUE(thread_.thread()->empty());
}

TEST_F(DtmfSenderTest, ProviderGoneClearsQueueAndRefusesNewTones) {
  ASSERT_TRUE(sender_->InsertDtmf("12", 100, 50));
  Run(0);
  {
    // The log is captured in its own scope, around the destruction that triggers the message.
    rtc::LogCapture log(rtc::LS_INFO);
    provider_.reset();  // the voice channel goes
    EXPECT_TRUE(
        log.Contains("The Dtmf provider is deleted. Clear the sending queue."));
  }
  EXPECT_TRUE(thread_.thread()->empty());
  // The unplayed tone can still be read although nothing will send it.
  EXPECT_EQ("2", sender_->tones());
  EXPECT_FALSE(sender_->CanInsertDtmf());
  rtc::LogCapture log(rtc::LS_ERROR);
  EXPECT_FALSE(sender_->InsertDtmf("3", 100, 50));
  EXPECT_TRUE(
      log.Contains("InsertDtmf is called on DtmfSender that can't send DTMF."));
}

TEST_F(DtmfSenderTest, UnknownTrackCannotSendAndDestructionClearsQueue) {
  rtc::scoped_refptr<DtmfSender> other = DtmfSender::Create(
      AudioTrack::Create("other", nullptr), thread_.thread(), provider_.get());
  EXPECT_FALSE(other->CanInsertDtmf());
  EXPECT_FALSE(other->InsertDtmf("1", 100, 50));

  ASSERT_TRUE(sender_->InsertDtmf("123", 100, 50));
  Run(0);
  EXPECT_FALSE(thread_.thread()->empty());
  // Drops the last reference. A message left in the queue would point to a deleted sender.
  sender_ = nullptr;
  EXPECT_TRUE(thread_.thread()->empty());
}

}  // namespace
}  // namespace webrtc
