// Two sessions over the fake media engines and virtual sockets under a fake
// clock: offers and answers through SDP text, channels, DTLS, ICE states and
// candidates, and the session's answers to bad input.

#include "talk/app/webrtc/webrtcsession.h"

#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "talk/app/webrtc/audiotrack.h"
#include "talk/app/webrtc/fakeconstraints.h"
#include "talk/app/webrtc/mediastream.h"
#include "talk/app/webrtc/metricsobserverinterface.h"
#include "talk/app/webrtc/testing/sdp_offer_fixture.h"
#include "talk/app/webrtc/testing/session_side.h"
#include "talk/app/webrtc/webrtcsdp.h"
#include "talk/session/media/channel.h"
#include "talk/session/media/datachannel.h"
#include "talk/session/media/mediasession.h"
#include "webrtc/base/testing/fake_clock.h"
#include "webrtc/base/testing/log_capture.h"
#include "webrtc/base/testing/scoped_current_thread.h"
#include "webrtc/base/testing/virtualsocketserver.h"
#include "webrtc/ice/base/basicpacketsocketfactory.h"

namespace webrtc {
namespace {

using testing::DescriptionResult;
using testing::SessionSide;
using testing::ThroughText;

// Keeps what a session reports to its metrics observer in order of arrival, so a test can compare
// whole vectors and notice a report made twice.
class RecordingMetrics : public MetricsObserverInterface {
 public:
  void IncrementCounter(int counter) override { counters.push_back(counter); }
  void AddHistogramSample(int histogram, const std::string& value) override {
    // Number and value are joined into one text, so histogram 5 with a cipher name gives "5 "
    // followed by that name.
    samples.push_back(std::to_string(histogram) + " " + value);
  }
  std::vector<int> counters;
  std::vector<std::string> samples;
};

// Exposes the transport events the base session raises.
class EventSession : public WebRtcSession {
 public:
  using WebRtcSession::WebRtcSession;
  using WebRtcSession::OnTransportFailed;
  using WebRtcSession::OnTransportWritable;
  using WebRtcSession::OnCandidatesAllocationDone;
  using WebRtcSession::OnTransportCompleted;
  using WebRtcSession::OnTransportReceiving;
};

// Makes a remote description with no session behind it. Callers hand it over with release(), so
// they must not use the pointer once the session has been given it.
std::unique_ptr<SessionDescriptionInterface> FixtureRemote(
    const testing::OfferShape& shape) {
  return std::unique_ptr<SessionDescriptionInterface>(
      testing::BuildFixtureDescription(shape).release());
}

// Builds an 80-byte packet, a 12-byte RTP header and 68 bytes of payload; the timestamp stays
// zero. Only the highest and lowest bytes of |ssrc| are written, so the value must have zeros in
// its two middle bytes, as 0xA0 and 0xA1 do.
std::string Rtp(int pt, uint16_t seq, uint32_t ssrc) {
  std::string p(80, '\0');
  // RTP version 2 in the top two bits, with no padding, no extension and no contributing sources.
  p[0] = static_cast<char>(0x80);
  p[1] = static_cast<char>(pt);
  // Network byte order: sequence number 9 becomes the bytes 0 and 9.
  p[2] = static_cast<char>(seq >> 8);
  p[3] = static_cast<char>(seq);
  p[8] = static_cast<char>(ssrc >> 24);
  p[11] = static_cast<char>(ssrc);
  // The payload depends on the position and the sequence number, so packets with different numbers
  // differ beyond the header. Byte 12 is 13 for sequence number 1 and 5 for sequence number 9.
  for (size_t i = 12; i < p.size(); ++i)
    p[i] = static_cast<char>(i ^ seq);
  return p;
}

// One thread, a virtual network and a fake clock serve every side of a test. Posted work moves on
// only while the thread is pumped, which the helpers do through Run() and RunUntil(), so checks
// placed between two of those calls see a stable state.
class WebRtcSessionTest : public ::testing::Test {
 protected:
  WebRtcSessionTest()
      : clock_(1000),
        vss_(&clock_),
        thread_(&vss_),
        current_(&thread_),
        socket_factory_(&thread_) {}

  // Adds a side on the shared thread and network; port 0 leaves the choice of port open. Sides
  // live on the heap, so the returned pointer stays valid when |sides_| grows and until the vector
  // is cleared. Constraints, options and configuration are given later, through the side's
  // Initialize().
  SessionSide* MakeSide(const char* ip, int data_type = cricket::DCT_SCTP) {
    sides_.emplace_back(new SessionSide(&thread_, &socket_factory_,
                                        rtc::SocketAddress(ip, 0), data_type));
    return sides_.back().get();
  }
  void MakeCallerAndCallee() {
    caller_ = MakeSide("10.0.0.1");
    callee_ = MakeSide("10.0.0.2");
  }

  // Pumps the thread in steps of 10 ms and rounds up: 25 ms takes three steps.
  void Run(int ms) {
    for (int t = 0; t < ms; t += 10)
      thread_.ProcessMessages(10);
  }
  // Tests |done| before each step, so a condition that already holds costs no time, and once more
  // at the end, so one met in the last step still counts. The default limit is 1000 steps of 10
  // ms. |done| is called repeatedly, even after it first held, so it has to tolerate that.
  bool RunUntil(const std::function<bool()>& done, int ms = 10000) {
    for (int t = 0; t < ms && !done(); t += 10)
      thread_.ProcessMessages(10);
    return done();
  }

  // Requests an offer and pumps the thread until it arrives. Failures are recorded with EXPECT and
  // do not end the test, so the returned pointer can be null; Negotiate() asserts on it for that
  // reason.
  std::unique_ptr<SessionDescriptionInterface> Offer(
      SessionSide* side,
      const OfferAnswerOptions& options = ReceiveBoth()) {
    // The result arrives after CreateOffer() has returned, so the observer is reference counted
    // and can be shared between this function and the pending request.
    rtc::scoped_refptr<DescriptionResult> result(
        new rtc::RefCountedObject<DescriptionResult>());
    side->session->CreateOffer(result, options);
    EXPECT_FALSE(result->done);  // never inline
    EXPECT_TRUE(RunUntil([&] { return result->done; }));
    EXPECT_EQ("", result->error);
    return std::move(result->description);
  }
  // Works like Offer(), but needs a remote offer to be applied on |side| first, since an answer is
  // made for that offer. The null argument means that no constraints are given.
  std::unique_ptr<SessionDescriptionInterface> Answer(SessionSide* side) {
    rtc::scoped_refptr<DescriptionResult> result(
        new rtc::RefCountedObject<DescriptionResult>());
    side->session->CreateAnswer(result, nullptr);
    EXPECT_TRUE(RunUntil([&] { return result->done; }));
    EXPECT_EQ("", result->error);
    return std::move(result->description);
  }
  // Asks for both media kinds even when the side has no tracks of its own. Tests that attach no
  // stream still get audio and video contents this way, and with them the channels they look at.
  static OfferAnswerOptions ReceiveBoth() {
    OfferAnswerOptions options;
    options.offerToReceiveAudio = 1;
    options.offerToReceiveVideo = 1;
    return options;
  }

  // Offer from |a|, answer from |b|, each applied on both sides through
  // its SDP text.
  void Negotiate(SessionSide* a,
                 SessionSide* b,
                 const OfferAnswerOptions& options = ReceiveBoth()) {
    // The steps depend on their order: each description is applied locally by its maker before the
    // other side gets it. A fatal assertion leaves only this function, so callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE to stop as well.
    std::string error;
    std::unique_ptr<SessionDescriptionInterface> offer = Offer(a, options);
    ASSERT_TRUE(offer);
    // The copy for the other side must be made before release() below, after which |offer| is
    // empty and the original is in the session's hands.
    SessionDescriptionInterface* offer_text = ThroughText(offer.get());
    ASSERT_TRUE(a->session->SetLocalDescription(offer.release(), &error))
        << error;
    ASSERT_TRUE(b->session->SetRemoteDescription(offer_text, &error)) << error;
    std::unique_ptr<SessionDescriptionInterface> answer = Answer(b);
    ASSERT_TRUE(answer);
    SessionDescriptionInterface* answer_text = ThroughText(answer.get());
    ASSERT_TRUE(b->session->SetLocalDescription(answer.release(), &error))
        << error;
    ASSERT_TRUE(a->session->SetRemoteDescription(answer_text, &error))
        << error;
  }

  static bool Completed(SessionSide* s) {
    return s->session->ice_connection_state() ==
           WebRtcSession::kIceConnectionCompleted;
  }
  // Accepts "completed" too, because a side can pass through "connected" between two checks of
  // RunUntil().
  static bool Connected(SessionSide* s) {
    const int state = s->session->ice_connection_state();
    return state == WebRtcSession::kIceConnectionConnected ||
           state == WebRtcSession::kIceConnectionCompleted;
  }
  // Returns the last voice channel in the side's fake engine, or null when the list is empty. A
  // test that makes a second channel on the same engine would get the newer one.
  cricket::FakeVoiceMediaChannel* VoiceMedia(SessionSide* s) {
    return s->engine->voice()->channels().empty()
               ? nullptr
               : s->engine->voice()->channels().back();
  }

  // The order of these members matters. The network takes the clock, the thread takes the network
  // and the socket factory takes the thread. Destruction runs in reverse, so the sides go before
  // the thread and network they were built on.
  rtc::ScopedFakeClock clock_;
  rtc::VirtualSocketServer vss_;
  rtc::Thread thread_;
  rtc::ScopedCurrentThread current_;
  rtc::BasicPacketSocketFactory socket_factory_;
  // Owns the sides. |caller_| and |callee_| only point to them and must not be used after the
  // vector has been cleared.
  std::vector<std::unique_ptr<SessionSide>> sides_;
  SessionSide* caller_ = nullptr;
  SessionSide* callee_ = nullptr;
  rtc::scoped_refptr<RecordingMetrics> metrics_{
      new rtc::RefCountedObject<RecordingMetrics>()};
};

// Walks the whole path: negotiation, ICE, DTLS and one media packet. The waits follow that order,
// because the SSL roles are read once ICE has connected and the packet is sent only after both
// voice channels report DTLS security.
TEST_F(WebRtcSessionTest, OfferAndAnswerConnectWithDtlsAndCarryMedia) {
  MakeCallerAndCallee();
  caller_->Initialize(nullptr, 0);
  callee_->Initialize(nullptr, 1);
  // Linking the two observers lets each side's candidates reach the other while they are being
  // gathered. It is done before the negotiation so that none is missed.
  caller_->ice.peer = callee_;
  callee_->ice.peer = caller_;
  // Observing starts before the negotiation because the report is made on a state change. Only the
  // caller is observed, so the vectors checked below hold one side's report.
  caller_->session->SetMetricsObserver(metrics_);
  // Opened before the negotiation, so that the password check near the end covers everything
  // logged during it.
  rtc::LogCapture log;
  ASSERT_NO_FATAL_FAILURE(Negotiate(caller_, callee_));

  for (SessionSide* s : {caller_, callee_}) {
    ASSERT_TRUE(s->session->voice_channel());
    ASSERT_TRUE(s->session->video_channel());
    EXPECT_TRUE(s->session->voice_channel()->enabled());
  }
  EXPECT_TRUE(caller_->session->initiator());
  EXPECT_FALSE(callee_->session->initiator());
  // The answer moved the caller's ICE state to checking at once.
  EXPECT_EQ(WebRtcSession::kIceConnectionChecking,
            caller_->ice.connection_states.front());

  // Only the caller has to reach "completed", where its metrics are due; "connected" is enough for
  // the callee.
  ASSERT_TRUE(RunUntil([&] { return Completed(caller_) && Connected(callee_); }));
  int caller_role = -1, callee_role = -1;
  ASSERT_TRUE(caller_->session->GetSslRole(&caller_role));
  ASSERT_TRUE(callee_->session->GetSslRole(&callee_role));
  // DTLS needs one client and one server, so the roles must differ. Which side gets which is left
  // open.
  EXPECT_NE(caller_role, callee_role);
  // A connected ICE transport does not mean that the DTLS handshake is over, so it gets its own
  // wait.
  ASSERT_TRUE(RunUntil([&] {
    return caller_->session->voice_channel()->secure_dtls() &&
           callee_->session->voice_channel()->secure_dtls();
  }));
  for (SessionSide* s : {caller_, callee_}) {
    // Only the first gathering state is compared, and it must be 1; others may have followed by
    // now.
    EXPECT_EQ(std::vector<int>({1}), std::vector<int>(
        s->ice.gathering_states.begin(), s->ice.gathering_states.begin() + 1));
    for (bool accepted : s->ice.trickle_results)
      EXPECT_TRUE(accepted);
  }

  // Counted once, on the caller's move into "completed": IPv4, and the
  // ciphers of the bundled transport named after its first content.
  EXPECT_EQ(std::vector<int>({2}), metrics_->counters);
  ASSERT_EQ(2u, metrics_->samples.size());
  // A position of 0 means that the sample starts with this text. The rest of the cipher's name is
  // left open, so the test does not depend on the exact suite chosen.
  EXPECT_EQ(0u, metrics_->samples[0].find("5 AES_CM_128_HMAC_SHA1_"));
  EXPECT_EQ(0u, metrics_->samples[1].find("6 TLS_"));
  // Local candidates went into the stored local description too.
  ASSERT_TRUE(caller_->session->local_description()->candidates(0));
  EXPECT_LT(0u, caller_->session->local_description()->candidates(0)->count());

  // No ICE password reaches the log, whatever the severity.
  for (SessionSide* s : {caller_, callee_}) {
    for (const cricket::TransportInfo& info :
         s->session->local_description()->description()->transport_infos()) {
      // An empty text counts as contained in any text, so an empty password would fail the next
      // check for the wrong reason.
      ASSERT_FALSE(info.description.ice_pwd.empty());
      EXPECT_FALSE(log.Contains(info.description.ice_pwd));
    }
  }

  // Both contents were bundled onto one transport; a packet crosses it.
  const std::string packet = Rtp(111, 1, 0xA0);
  ASSERT_TRUE(VoiceMedia(caller_)->SendRtp(packet.data(), packet.size()));
  ASSERT_TRUE(RunUntil([&] { return !VoiceMedia(callee_)->rtp_packets().empty(); }));
  // All 80 bytes have to match, so whatever protection the packet had on its way must have been
  // removed without a trace.
  EXPECT_EQ(packet, VoiceMedia(callee_)->rtp_packets()[0]);
}


// One row of inputs and expected results. |dtls| and |data_type| are the results; the type is 0
// for no data channels, 1 for RTP and 2 for SCTP.
struct DtlsCase {
  const char* name;
  bool disable_encryption;
  bool disable_sctp;
  // False reaches Initialize() as -1, which leaves the side without an identity service.
  bool service;
  const char* dtls_constraint;  // null: absent
  const char* rtp_data;         // null: absent
  bool dtls;
  int data_type;
};

// The rows show what takes precedence. Disabled encryption beats a "true" constraint, while an
// absent or unreadable constraint leaves DTLS on. SCTP data needs DTLS and RTP data does not, so
// "switched off" ends with type 0 but "rtp data without dtls" with type 1.
TEST_F(WebRtcSessionTest, DtlsAndDataChannelTypeFollowOptionsThenConstraints) {
  const DtlsCase cases[] = {
      {"defaults", false, false, true, nullptr, nullptr, true, 2},
      // Without a service the factory makes the identity itself.
      {"no service", false, false, false, nullptr, nullptr, true, 2},
      {"switched off", false, false, true, "false", nullptr, false, 0},
      {"off without service", false, false, false, "false", nullptr, false, 0},
      {"encryption disabled wins", true, false, true, "true", nullptr, false,
       0},
      {"unreadable value", false, false, true, "yes", nullptr, true, 2},
      {"rtp data wins over sctp", false, false, true, nullptr, "true", true, 1},
      {"rtp data false is absent", false, false, true, nullptr, "false", true,
       2},
      {"rtp data without dtls", true, false, true, nullptr, "true", false, 1},
      {"sctp disabled", false, true, true, nullptr, nullptr, true, 0},
  };
  for (const DtlsCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new side for each row, because constraints and options are handed over once, in
    // Initialize().
    SessionSide* side = MakeSide("10.0.0.1");
    FakeConstraints constraints;
    if (c.dtls_constraint)
      constraints.AddMandatory("DtlsSrtpKeyAgreement", c.dtls_constraint);
    if (c.rtp_data)
      constraints.AddOptional("RtpDataChannels", c.rtp_data);
    WebRtcSessionFactoryOptions options;
    options.disable_encryption = c.disable_encryption;
    options.disable_sctp_data_channels = c.disable_sctp;
    // Opened before Initialize(), which makes the choices whose messages are checked below.
    rtc::LogCapture log;
    side->Initialize(&constraints, c.service ? 0 : -1, options);
    EXPECT_EQ(c.dtls, side->session->dtls_enabled());
    EXPECT_EQ(c.data_type, side->session->data_channel_type());
    // The test has not pumped the thread since Initialize(), so a requested identity is still
    // awaited here. With DTLS off none is needed.
    EXPECT_EQ(c.dtls ? WebRtcSessionDescriptionFactory::kIdentityWaiting
                     : WebRtcSessionDescriptionFactory::kIdentityNotNeeded,
              side->session->description_factory()->identity_request_state());
    EXPECT_EQ(!c.dtls, log.Contains("media of this session is not encrypted"));
    EXPECT_EQ(c.data_type == 1, log.Contains("Allowing RTP data engine."));
    EXPECT_EQ(c.data_type == 2, log.Contains("Allowing SCTP data engine."));
    // The data channel factory is installed only with a type.
    EXPECT_EQ(c.data_type != 0,
              side->session->CreateDataChannel("x", nullptr) != nullptr);
  }
}

// Checks which options each constraint ends up in. The dscp, drop_receive_media and use_srtp
// settings are read back from both the audio and the video options; the cpu, screencast and
// bitrate ones from video, and the combined bandwidth estimate from audio.
TEST_F(WebRtcSessionTest, ConstraintsBecomeAudioAndVideoOptions) {
  SessionSide* side = MakeSide("10.0.0.1");
  FakeConstraints constraints;
  // Given as mandatory while the other boolean keys are optional, which shows that booleans are
  // found in either list.
  constraints.AddMandatory("googDscp", "true");
  constraints.AddOptional("dropReceiveMedia", "false");
  constraints.AddOptional("useSrtp", "true");
  constraints.AddOptional("googSuspendBelowMinBitrate", "true");
  constraints.AddOptional("googScreencastMinBitrate", "300");
  constraints.AddOptional("googCpuUnderuseThreshold", "55");
  constraints.AddOptional("googCpuOveruseThreshold", "85");
  constraints.AddOptional("googCpuOveruseDetection", "true");
  constraints.AddOptional("googCpuOveruseEncodeUsage", "false");
  constraints.AddOptional("googCpuUnderuseEncodeRsdThreshold", "10");
  constraints.AddOptional("googCpuOveruseEncodeRsdThreshold", "20");
  constraints.AddOptional("googHighStartBitrate", "1200");
  constraints.AddOptional("googVeryHighBitrate", "false");
  constraints.AddOptional("googHighBitrate", "true");
  constraints.AddOptional("googCombinedAudioVideoBwe", "true");
  // Integers are read from the optional list only.
  constraints.AddMandatory("googNumUnsignalledRecvStreams", "5");
  // These two settings come from the session configuration instead of the constraints, yet they
  // land in the same audio options.
  WebRtcSessionConfiguration config;
  config.audio_jitter_buffer_max_packets = 80;
  config.audio_jitter_buffer_fast_accelerate = true;
  side->Initialize(&constraints, 0, WebRtcSessionFactoryOptions(), config);

  const cricket::AudioOptions& audio = side->session->audio_options();
  const cricket::VideoOptions& video = side->session->video_options();
  // Get() returns false for an option that is unset. The checks with !b therefore demand an option
  // that was set to false, not one that is merely absent.
  bool b = false;
  int32_t i = 0;
  EXPECT_TRUE(audio.dscp.Get(&b) && b);
  EXPECT_TRUE(video.dscp.Get(&b) && b);
  EXPECT_TRUE(audio.drop_receive_media.Get(&b) && !b);
  EXPECT_TRUE(video.drop_receive_media.Get(&b) && !b);
  EXPECT_TRUE(audio.use_srtp.Get(&b) && b);
  EXPECT_TRUE(video.use_srtp.Get(&b) && b);
  EXPECT_TRUE(video.suspend_below_min_bitrate.Get(&b) && b);
  EXPECT_TRUE(video.screencast_min_bitrate.Get(&i) && i == 300);
  EXPECT_TRUE(video.cpu_underuse_threshold.Get(&i) && i == 55);
  EXPECT_TRUE(video.cpu_overuse_threshold.Get(&i) && i == 85);
  EXPECT_TRUE(video.cpu_overuse_detection.Get(&b) && b);
  EXPECT_TRUE(video.cpu_overuse_encode_usage.Get(&b) && !b);
  EXPECT_TRUE(video.cpu_underuse_encode_rsd_threshold.Get(&i) && i == 10);
  EXPECT_TRUE(video.cpu_overuse_encode_rsd_threshold.Get(&i) && i == 20);
  EXPECT_TRUE(video.start_bitrate.Get(&i) && i == 1200);
  // "Very high" is present (its value is not read) and wins over "high".
  EXPECT_TRUE(video.highest_video_bitrate.Get(&i) && i == 2);
  EXPECT_TRUE(audio.combined_audio_video_bwe.Get(&b) && b);
  // Passes when the option is unset or holds another number; what must not happen is that the
  // mandatory 5 gets through.
  EXPECT_FALSE(video.num_channels_for_early_receive.Get(&i) && i == 5);
  EXPECT_TRUE(audio.audio_jitter_buffer_max_packets.Get(&i) && i == 80);
  EXPECT_TRUE(audio.audio_jitter_buffer_fast_accelerate.Get(&b) && b);

  // The default encoder configuration reached the engine: VP8 in 4K at 30.
  bool found = false;
  for (const cricket::VideoCodec& codec : side->engine->video()->codecs()) {
    if (codec.name == "VP8") {
      found = true;
      EXPECT_EQ(3840, codec.width);
      EXPECT_EQ(2160, codec.height);
      EXPECT_EQ(30, codec.framerate);
    }
  }
  // Without this check the loop would pass silently if the engine listed no VP8 at all.
  EXPECT_TRUE(found);
}

// Each row sets one optional constraint on a new session. The early-receive count is held between
// 0 and 20: 50 becomes 20, -3 becomes 0, and 7 and 20 pass unchanged. A readable "false" for
// googHighBitrate still sets a value, 1, whereas "maybe" leaves the option unset.
TEST_F(WebRtcSessionTest, ConstraintEdgesLeaveOrBoundOptions) {
  struct Case {
    const char* key;
    const char* value;
    int expected;  // -1: unset
  } cases[] = {
      {"googNumUnsignalledRecvStreams", "50", 20},
      {"googNumUnsignalledRecvStreams", "-3", 0},
      {"googNumUnsignalledRecvStreams", "7", 7},
      {"googNumUnsignalledRecvStreams", "20", 20},
      // Unreadable: the early-receive count keeps its own default, 0.
      {"googNumUnsignalledRecvStreams", "7x", 0},
      {"googHighBitrate", "false", 1},
      {"googHighBitrate", "maybe", -1},
      {"googHighStartBitrate", "", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + "=" + c.value);
    SessionSide* side = MakeSide("10.0.0.1");
    FakeConstraints constraints;
    constraints.AddOptional(c.key, c.value);
    side->Initialize(&constraints, 0);
    const cricket::VideoOptions& video = side->session->video_options();
    // Picks the option that belongs to the row's key. A row with a new key needs its own branch
    // here, or start_bitrate is read for it.
    const cricket::Settable<int32_t>& option =
        std::string(c.key) == "googNumUnsignalledRecvStreams"
            ? video.num_channels_for_early_receive
        : std::string(c.key) == "googHighBitrate" ? video.highest_video_bitrate
                                                  : video.start_bitrate;
    // Get() does not touch |value| when the option is unset, so the -1 survives and matches the
    // rows that expect no setting.
    int32_t value = -1;
    option.Get(&value);
    EXPECT_EQ(c.expected, value);
  }
  // Absent: the early-receive count keeps its own default.
  SessionSide* side = MakeSide("10.0.0.1");
  // Read before Initialize() to serve as the reference: without constraints the option must come
  // out as it went in.
  const int32_t before =
      side->session->video_options().num_channels_for_early_receive
          .GetWithDefaultIfUnset(-1);
  side->Initialize(nullptr, 0);
  EXPECT_EQ(before, side->session->video_options()
                        .num_channels_for_early_receive.GetWithDefaultIfUnset(
                            -1));
}

// Applies each type twice, through the configuration and through SetIceTransports(), and expects
// the same filter. Types 0 to 3 give 0, 4, 6 and 7, so each step adds bits to the filter before
// it. Type 9 lies outside that range and gives 0, as type 0 does.
TEST_F(WebRtcSessionTest, IceTransportsTypeSetsTheCandidateFilter) {
  const struct {
    int type;
    uint32_t filter;
  } cases[] = {{0, 0}, {1, 4}, {2, 6}, {3, 7}, {9, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    SessionSide* side = MakeSide("10.0.0.1");
    WebRtcSessionConfiguration config;
    config.ice_transports_type = c.type;
    side->Initialize(nullptr, 0, WebRtcSessionFactoryOptions(), config);
    EXPECT_EQ(c.filter, side->allocator->candidate_filter());
    // None of the types gives 99, so the check that follows can pass only if SetIceTransports()
    // wrote the filter again.
    side->allocator->set_candidate_filter(99);
    EXPECT_TRUE(side->session->SetIceTransports(c.type));
    EXPECT_EQ(c.filter, side->allocator->candidate_filter());
  }
}

// The largest signed 64-bit number, 9223372036854775807, has 19 digits, and the digits-only check
// rules out a minus sign. The loop repeats this over twenty sessions, since ids can differ in
// value and length.
TEST_F(WebRtcSessionTest, SessionIdsAreNonNegativeDecimalsOfAtMost19Digits) {
  for (int n = 0; n < 20; ++n) {
    SessionSide* side = MakeSide("10.0.0.1");
    // The id is there from construction on; Initialize() is not called in this test.
    const std::string id = side->session->id();
    ASSERT_FALSE(id.empty());
    EXPECT_LE(id.size(), 19u) << id;
    EXPECT_EQ(std::string::npos, id.find_first_not_of("0123456789")) << id;
    sides_.clear();
  }
}

// Besides the texts, this shows that a refusal leaves the session untouched. After four refused
// descriptions it is still in STATE_INIT, with no local description and no voice channel.
TEST_F(WebRtcSessionTest, RefusalsCarryTheExactTexts) {
  MakeCallerAndCallee();
  caller_->Initialize(nullptr, 0);
  std::string error;
  testing::OfferShape answer_shape;
  answer_shape.type = SessionDescriptionInterface::kAnswer;
  EXPECT_FALSE(caller_->session->SetRemoteDescription(
      FixtureRemote(answer_shape).release(), &error));
  EXPECT_EQ("Failed to set remote answer sdp: Called in wrong state: "
            "STATE_INIT",
            error);
  EXPECT_FALSE(caller_->session->SetLocalDescription(nullptr, &error));
  EXPECT_EQ("Failed to set local  sdp: Invalid session description.", error);
  // A null error text is allowed.
  EXPECT_FALSE(caller_->session->SetLocalDescription(nullptr, nullptr));
  EXPECT_EQ(nullptr, caller_->session->local_description());

  // A description without fingerprints while DTLS is on.
  testing::OfferShape sdes;
  // Builds an offer without fingerprints, while the session keeps DTLS on by default. The state
  // would allow the offer, so the missing fingerprint decides.
  sdes.dtls = false;
  EXPECT_FALSE(caller_->session->SetRemoteDescription(
      FixtureRemote(sdes).release(), &error));
  EXPECT_EQ("Failed to set remote offer sdp: Called with SDP without DTLS "
            "fingerprint.",
            error);
  EXPECT_EQ(cricket::BaseSession::STATE_INIT, caller_->session->state());
  EXPECT_FALSE(caller_->session->voice_channel());
}

// Takes one callee through three remote offers: video rejected, video accepted, and audio alone. A
// channel appears when an offer with its accepted content is applied and goes when a later offer
// lacks that content. |destroyed| records the removals in order.
TEST_F(WebRtcSessionTest, ChannelsFollowAcceptedAndRejectedContents) {
  MakeCallerAndCallee();
  callee_->Initialize(nullptr, 0);
  std::vector<std::string> destroyed;
  // has_slots<> disconnects when it is destroyed. The session outlives this local object, and
  // without that it would later signal into freed memory.
  struct Listener : public sigslot::has_slots<> {
    std::vector<std::string>* log;
    void Voice() { log->push_back("voice"); }
    void Video() { log->push_back("video"); }
    void Data() { log->push_back("data"); }
  } listener;
  listener.log = &destroyed;
  callee_->session->SignalVoiceChannelDestroyed.connect(&listener,
                                                        &Listener::Voice);
  callee_->session->SignalVideoChannelDestroyed.connect(&listener,
                                                        &Listener::Video);
  callee_->session->SignalDataChannelDestroyed.connect(&listener,
                                                       &Listener::Data);
  std::string error;
  testing::OfferShape shape;
  // The video m-line stays in the offer but is rejected, which is why no video channel is made
  // while voice and data get theirs.
  shape.reject_video = true;
  ASSERT_TRUE(callee_->session->SetRemoteDescription(
      FixtureRemote(shape).release(), &error))
      << error;
  EXPECT_TRUE(callee_->session->voice_channel());
  EXPECT_FALSE(callee_->session->video_channel());
  EXPECT_TRUE(callee_->session->data_channel());
  EXPECT_EQ(cricket::BaseSession::STATE_RECEIVEDINITIATE,
            callee_->session->state());
  // An offer stays in the ICE state "new".
  EXPECT_EQ(WebRtcSession::kIceConnectionNew,
            callee_->session->ice_connection_state());
  // Applying the local answer completes the exchange, and only then is the voice channel expected
  // to be enabled.
  ASSERT_TRUE(callee_->session->SetLocalDescription(Answer(callee_).release(),
                                                    &error))
      << error;
  EXPECT_TRUE(callee_->session->voice_channel()->enabled());

  // A re-offer accepting video creates its channel then.
  shape.reject_video = false;
  ASSERT_TRUE(callee_->session->SetRemoteDescription(
      FixtureRemote(shape).release(), &error))
      << error;
  ASSERT_TRUE(callee_->session->video_channel());
  // Adding the video channel must not have torn down and rebuilt the existing ones.
  EXPECT_TRUE(destroyed.empty());
  ASSERT_TRUE(callee_->session->SetLocalDescription(Answer(callee_).release(),
                                                    &error))
      << error;

  // Without video and data contents their channels and transports go.
  shape.video = false;
  shape.data = 0;
  ASSERT_TRUE(callee_->session->SetRemoteDescription(
      FixtureRemote(shape).release(), &error))
      << error;
  EXPECT_FALSE(callee_->session->video_channel());
  EXPECT_FALSE(callee_->session->data_channel());
  EXPECT_TRUE(callee_->session->voice_channel());
  EXPECT_EQ(std::vector<std::string>({"video", "data"}), destroyed);
  // A transport proxy goes with its content. The one for audio stays, since the last offer still
  // has that content.
  EXPECT_FALSE(callee_->session->GetTransportProxy("video"));
  EXPECT_TRUE(callee_->session->GetTransportProxy("audio"));

  // Terminate removes the rest; no data channel can be made afterwards.
  callee_->session->Terminate();
  // The third offer has not been answered, so the session is terminated while an offer is pending.
  EXPECT_EQ(cricket::BaseSession::STATE_RECEIVEDTERMINATE,
            callee_->session->state());
  EXPECT_FALSE(callee_->session->voice_channel());
  EXPECT_EQ(std::vector<std::string>({"video", "data", "voice"}), destroyed);
  rtc::LogCapture log;
  EXPECT_FALSE(callee_->session->CreateDataChannel("late", nullptr));
  // The refusal after Terminate() is silent: a null result and no log line that names the call.
  EXPECT_FALSE(log.Contains("CreateDataChannel"));
}

// Compares the destructor's own order of removal, with the three channels present and the offer
// still unanswered. Voice goes before data here.
TEST_F(WebRtcSessionTest, DestructionRemovesVideoThenVoiceThenData) {
  MakeCallerAndCallee();
  callee_->Initialize(nullptr, 0);
  std::string error;
  ASSERT_TRUE(callee_->session->SetRemoteDescription(
      FixtureRemote(testing::OfferShape()).release(), &error))
      << error;
  std::vector<std::string> destroyed;
  struct Listener : public sigslot::has_slots<> {
    std::vector<std::string>* log;
    void Voice() { log->push_back("voice"); }
    void Video() { log->push_back("video"); }
    void Data() { log->push_back("data"); }
  } listener;
  listener.log = &destroyed;
  callee_->session->SignalVoiceChannelDestroyed.connect(&listener,
                                                        &Listener::Voice);
  callee_->session->SignalVideoChannelDestroyed.connect(&listener,
                                                        &Listener::Video);
  callee_->session->SignalDataChannelDestroyed.connect(&listener,
                                                       &Listener::Data);
  rtc::LogCapture log;
  // The session is destroyed while the listener and the log are still alive, so that signals and
  // messages raised inside the destructor are recorded.
  callee_->session.reset();
  EXPECT_EQ(std::vector<std::string>({"video", "voice", "data"}), destroyed);
  EXPECT_TRUE(log.Contains("webrtc::WebRtcSession::~WebRtcSession begin..."));
  EXPECT_TRUE(log.Contains("webrtc::WebRtcSession::~WebRtcSession end."));
}

// Uses a separate side for each configuration, because the policies are handed over in
// Initialize(). The caller requires rtcp-mux, the callee demands max-bundle from an offer without
// a group, and the third side gets the same policy with a bundled offer.
TEST_F(WebRtcSessionTest, RtcpMuxAndMaxBundlePolicies) {
  MakeCallerAndCallee();
  WebRtcSessionConfiguration require_mux;
  require_mux.rtcp_mux_policy = 1;
  caller_->Initialize(nullptr, 0, WebRtcSessionFactoryOptions(), require_mux);
  std::string error;
  ASSERT_TRUE(caller_->session->SetLocalDescription(Offer(caller_).release(),
                                                    &error))
      << error;
  // Active before any answer.
  EXPECT_TRUE(caller_->session->voice_channel()->rtcp_mux_active());
  EXPECT_TRUE(caller_->session->video_channel()->rtcp_mux_active());

  WebRtcSessionConfiguration max_bundle;
  max_bundle.bundle_policy = 1;
  callee_->Initialize(nullptr, 0, WebRtcSessionFactoryOptions(), max_bundle);
  testing::OfferShape unbundled;
  unbundled.bundle = false;
  rtc::LogCapture log;
  // Validation does not object to contents without a BUNDLE group. The refusal comes later, while
  // the channels are set up, so the text is about creating channels.
  EXPECT_FALSE(callee_->session->SetRemoteDescription(
      FixtureRemote(unbundled).release(), &error));
  EXPECT_EQ("Failed to set remote offer sdp: Failed to create channels.",
            error);
  EXPECT_TRUE(log.Contains("max-bundle specified without BUNDLE specified"));
  // The channels themselves were made before the policy failed.
  EXPECT_TRUE(callee_->session->voice_channel());
  EXPECT_TRUE(callee_->session->video_channel());

  // With the group, every content shares the first content's transport.
  SessionSide* bundled = MakeSide("10.0.0.3");
  bundled->Initialize(nullptr, 0, WebRtcSessionFactoryOptions(), max_bundle);
  ASSERT_TRUE(bundled->session->SetRemoteDescription(
      FixtureRemote(testing::OfferShape()).release(), &error))
      << error;
  // The proxies have different names but must share one transport object, hence the comparison of
  // pointers.
  EXPECT_EQ(bundled->session->GetTransportProxy("audio")->impl(),
            bundled->session->GetTransportProxy("video")->impl());
  SessionStats stats;
  ASSERT_TRUE(bundled->session->GetTransportStats(&stats));
  // Three proxies map to one transport that is keyed by the first content, "audio". Statistics
  // therefore exist once, not once per content.
  EXPECT_EQ(3u, stats.proxy_to_transport.size());
  EXPECT_EQ("audio", stats.proxy_to_transport["video"]);
  EXPECT_EQ("audio", stats.proxy_to_transport["data"]);
  EXPECT_EQ(1u, stats.transport_stats.size());
}

// Raises the channels' failure signal by hand in place of a failed handshake. The flag tells which
// part failed: true names the RTCP channel in the error text, false the RTP channel.
TEST_F(WebRtcSessionTest, DtlsSetupFailureIsATransportError) {
  MakeCallerAndCallee();
  callee_->Initialize(nullptr, 0);
  std::string error;
  ASSERT_TRUE(callee_->session->SetRemoteDescription(
      FixtureRemote(testing::OfferShape()).release(), &error))
      << error;
  callee_->session->video_channel()->SignalDtlsSetupFailure(
      callee_->session->video_channel(), true);
  EXPECT_EQ(cricket::BaseSession::ERROR_TRANSPORT, callee_->session->error());
  EXPECT_EQ("Couldn't set up DTLS-SRTP on RTCP channel.",
            callee_->session->error_desc());
  // Clears the first failure, so that the description read next can come only from the second
  // signal.
  callee_->session->SetError(cricket::BaseSession::ERROR_NONE, "");
  callee_->session->voice_channel()->SignalDtlsSetupFailure(
      callee_->session->voice_channel(), false);
  EXPECT_EQ("Couldn't set up DTLS-SRTP on RTP channel.",
            callee_->session->error_desc());
}

// No description has been applied, so the session has no channels. Each of these calls has to cope
// with that by returning, or by answering false, and most leave a text in the log that the list
// below looks for.
TEST_F(WebRtcSessionTest, ProvidersWithoutChannelsOnlyLog) {
  SessionSide* side = MakeSide("10.0.0.1");
  side->Initialize(nullptr, 0);
  WebRtcSession* s = side->session.get();
  rtc::LogCapture log;
  s->SetAudioPlayout(1, true, nullptr);
  s->SetAudioSend(1, true, cricket::AudioOptions(), nullptr);
  s->SetAudioPlayoutVolume(1, 0.5);
  // The text expected for this call, "Video not used in this call.", does not name the method as
  // the others do.
  EXPECT_FALSE(s->SetCaptureDevice(1, nullptr));
  s->SetVideoPlayout(1, true, nullptr);
  s->SetVideoSend(1, true, nullptr);
  EXPECT_FALSE(s->CanInsertDtmf("a1"));
  EXPECT_FALSE(s->InsertDtmf("a1", 1, 100));
  SendOutcome outcome;
  EXPECT_FALSE(s->SendData(SendParams(), rtc::Buffer(), &outcome));
  EXPECT_FALSE(s->ConnectDataChannel(nullptr));
  s->DisconnectDataChannel(nullptr);
  s->AddDataChannelStreams(3);
  EXPECT_FALSE(s->ReadyToSendData());
  for (const char* text :
       {"SetAudioPlayout: No audio channel exists.",
        "SetAudioSend: No audio channel exists.",
        "SetAudioPlayoutVolume: No audio channel exists.",
        "Video not used in this call.",
        "SetVideoPlayout: No video channel exists.",
        "SetVideoSend: No video channel exists.",
        "CanInsertDtmf: No audio channel exists.",
        "InsertDtmf: No audio channel exists.",
        "SendData called when data_channel_ is NULL.",
        "ConnectDataChannel called when data_channel_ is NULL.",
        "DisconnectDataChannel called when data_channel_ is NULL.",
        "AddDataChannelStreams called when data_channel_ is NULL."}) {
    EXPECT_TRUE(log.Contains(text)) << text;
  }
  // Removing the streams forgets the id even without a data channel.
  DataChannelInit init;
  init.id = 5;
  DataChannelConfig config(init);
  // Making a data channel with an explicit id reserves that id in the signaling object, even
  // though no transport for it exists yet.
  ASSERT_TRUE(s->CreateDataChannel("five", &config));
  EXPECT_FALSE(side->signaling.IsSidFree(5));
  s->RemoveDataChannelStreams(5);
  EXPECT_TRUE(side->signaling.IsSidFree(5));
  EXPECT_TRUE(
      log.Contains("RemoveDataChannelStreams called when data_channel_ is NULL."));
}

// In SCTP data channels the DTLS role decides the parity of the ids a side may choose, so that
// both sides can open channels without a clash. An id can therefore be assigned automatically only
// once the role is known; an explicit one does not have to wait.
TEST_F(WebRtcSessionTest, SctpDataChannelIdsAreReservedByRole) {
  MakeCallerAndCallee();
  caller_->Initialize(nullptr, 0);
  callee_->Initialize(nullptr, 1);
  // Before the role is known the id waits.
  rtc::scoped_refptr<DataChannel> early =
      caller_->session->CreateDataChannel("early", nullptr);
  ASSERT_TRUE(early);
  // A negative id means that none has been assigned so far.
  EXPECT_GT(0, early->id());
  DataChannelInit init;
  init.id = 8;
  DataChannelConfig taken(init);
  ASSERT_TRUE(caller_->session->CreateDataChannel("eight", &taken));
  rtc::LogCapture log;
  // The channel made above still holds id 8, so a second request for it has to fail. Its pointer
  // was not kept, yet the id remains reserved.
  EXPECT_FALSE(caller_->session->CreateDataChannel("again", &taken));
  EXPECT_TRUE(log.Contains("Failed to create a SCTP data channel because the "
                           "id is already in use or out of range."));

  caller_->ice.peer = callee_;
  callee_->ice.peer = caller_;
  ASSERT_NO_FATAL_FAILURE(Negotiate(caller_, callee_));
  ASSERT_TRUE(RunUntil([&] { return Connected(caller_) && Connected(callee_); }));
  int role = -1;
  ASSERT_TRUE(caller_->session->GetSslRole(&role));
  // The waiting channel got an id of its side's parity once the role was
  // known; new ones too.
  ASSERT_LE(0, early->id());
  // Role 0 takes even ids and the other role odd ones. The sign is checked first because a
  // negative id could pass for an even one: -2 % 2 is 0.
  EXPECT_EQ(role == 0 ? 0 : 1, early->id() % 2);
  rtc::scoped_refptr<DataChannel> later =
      caller_->session->CreateDataChannel("later", nullptr);
  ASSERT_TRUE(later);
  EXPECT_EQ(role == 0 ? 0 : 1, later->id() % 2);
  // Both ids have the same parity, so this makes sure that the second channel got a number of its
  // own.
  EXPECT_NE(early->id(), later->id());
  ASSERT_TRUE(caller_->session->data_channel());

  // Streams of an id are opened on the data channel in both directions.
  cricket::FakeDataMediaChannel* media =
      caller_->data_engine->channels().back();
  caller_->session->AddDataChannelStreams(42);
  // The stream id serves as the SSRC of the streams opened for it, so a search for SSRC 42 finds
  // them in either direction.
  auto has = [](const cricket::StreamParamsVec& streams) {
    for (const cricket::StreamParams& sp : streams) {
      if (sp.has_ssrc(42))
        return true;
    }
    return false;
  };
  EXPECT_TRUE(has(media->recv_streams()));
  EXPECT_TRUE(has(media->send_streams()));
  caller_->session->RemoveDataChannelStreams(42);
  EXPECT_FALSE(has(media->recv_streams()));
  EXPECT_FALSE(has(media->send_streams()));
}

// DTMF is addressed by track id, and the session looks up the SSRC that its local description
// gives the track. The track must therefore be attached before the offer is made, and the offer
// applied before any tone is inserted.
TEST_F(WebRtcSessionTest, DtmfGoesToTheLocalTracksSendSsrc) {
  MakeCallerAndCallee();
  caller_->Initialize(nullptr, 0);
  rtc::scoped_refptr<MediaStream> stream = MediaStream::Create("s1");
  stream->AddTrack(AudioTrack::Create("a1", nullptr));
  // Attached ahead of the offer, so that the offer carries a stream with the id "a1" and an SSRC
  // for it.
  ASSERT_TRUE(caller_->signaling.AttachLocalStream(stream));
  std::string error;
  ASSERT_TRUE(caller_->session->SetLocalDescription(Offer(caller_).release(),
                                                    &error))
      << error;
  rtc::LogCapture log;
  EXPECT_FALSE(caller_->session->InsertDtmf("nope", 1, 100));
  EXPECT_TRUE(log.Contains("InsertDtmf: Track does not exist: nope"));
  EXPECT_FALSE(caller_->session->CanInsertDtmf("nope"));
  EXPECT_TRUE(log.Contains("CanInsertDtmf: Track does not exist: nope"));

  uint32_t ssrc = 0;
  const cricket::ContentInfo* audio = cricket::GetFirstAudioContent(
      caller_->session->local_description()->description());
  ASSERT_TRUE(audio);
  // Finds the expected SSRC independently of the session's own lookup, by reading it from the
  // description that was applied.
  for (const cricket::StreamParams& sp :
       static_cast<const cricket::MediaContentDescription*>(audio->description)
           ->streams()) {
    if (sp.id == "a1")
      ssrc = sp.first_ssrc();
  }
  // A zero would mean that no stream with the id "a1" was found, and the checks below would then
  // prove nothing.
  ASSERT_NE(0u, ssrc);
  std::string track;
  EXPECT_TRUE(caller_->session->GetLocalTrackIdBySsrc(ssrc, &track));
  EXPECT_EQ("a1", track);
  EXPECT_FALSE(caller_->session->GetLocalTrackIdBySsrc(ssrc + 1, &track));
  // No remote description has been applied yet, so even a known local SSRC belongs to no remote
  // track.
  EXPECT_FALSE(caller_->session->GetRemoteTrackIdBySsrc(ssrc, &track));

  cricket::FakeVoiceMediaChannel* media = VoiceMedia(caller_);
  // The fake engine has no telephone-event codec to send with.
  EXPECT_FALSE(caller_->session->CanInsertDtmf("a1"));
  // Before the answer the voice channel is not enabled and refuses.
  EXPECT_FALSE(caller_->session->InsertDtmf("a1", 5, 120));
  EXPECT_TRUE(log.Contains("Failed to insert DTMF to channel."));
  callee_->Initialize(nullptr, 1);
  // Goes through text, so the callee gets an object of its own and the caller keeps the
  // description that it has already applied.
  ASSERT_TRUE(callee_->session->SetRemoteDescription(
      ThroughText(caller_->session->local_description()), &error));
  // The callee does not apply its own answer. The caller's channel needs only the remote answer to
  // become enabled, and no connection is required for this test.
  ASSERT_TRUE(caller_->session->SetRemoteDescription(
      ThroughText(Answer(callee_).get()), &error))
      << error;
  EXPECT_TRUE(caller_->session->InsertDtmf("a1", 5, 120));
  // Exactly one entry: the refused attempt before the answer must not have reached the media
  // channel.
  ASSERT_EQ(1u, media->dtmf().size());
  // The entry begins with the SSRC found above, followed by the tone code and the duration as they
  // were passed to InsertDtmf().
  EXPECT_EQ((std::vector<int>{static_cast<int>(ssrc), 5, 120, 2}),
            media->dtmf()[0]);
}

// Shows the three outcomes for a remote candidate. It is refused without any description or with a
// bad index, saved while the remote description is still awaited, and used directly once both
// descriptions are applied.
TEST_F(WebRtcSessionTest, RemoteCandidatesAreRefusedSavedOrUsed) {
  MakeCallerAndCallee();
  caller_->Initialize(nullptr, 0);
  callee_->Initialize(nullptr, 1);
  // A well-formed candidate, reused further down with a bad index or component, so that a single
  // thing is wrong each time.
  const cricket::Candidate host = testing::FixtureCandidate(
      cricket::LOCAL_PORT_TYPE, "10.0.0.2", 5000, 1, "1");
  JsepIceCandidate candidate("audio", 0, host);
  rtc::LogCapture log;
  EXPECT_FALSE(caller_->session->ProcessIceMessage(&candidate));
  EXPECT_TRUE(log.Contains("ProcessIceMessage: ICE candidates can't be added "
                           "without any offer (local or remote) session "
                           "description."));

  std::string error;
  std::unique_ptr<SessionDescriptionInterface> offer = Offer(caller_);
  SessionDescriptionInterface* offer_text = ThroughText(offer.get());
  ASSERT_TRUE(caller_->session->SetLocalDescription(offer.release(), &error));
  EXPECT_FALSE(caller_->session->ProcessIceMessage(nullptr));
  EXPECT_TRUE(log.Contains("ProcessIceMessage: Candidate is NULL"));

  // The callee answers but its candidates reach the caller before the
  // answer does: they are saved, then used as soon as the answer is applied.
  ASSERT_TRUE(callee_->session->SetRemoteDescription(offer_text, &error));
  std::unique_ptr<SessionDescriptionInterface> answer = Answer(callee_);
  SessionDescriptionInterface* answer_text = ThroughText(answer.get());
  ASSERT_TRUE(callee_->session->SetLocalDescription(answer.release(), &error));
  // Unlinks the callee, so its candidates stay in its own list and the test can deliver them by
  // hand at the moment it wants.
  callee_->ice.peer = nullptr;
  caller_->ice.peer = callee_;
  ASSERT_TRUE(RunUntil([&] { return !callee_->ice.candidates.empty(); }));
  // No remote description yet on the caller: any index is valid then.
  for (const auto& c : callee_->ice.candidates)
    EXPECT_TRUE(caller_->session->ProcessIceMessage(c.get()));
  // ProcessIceMessage() answered true for candidates that were only saved, so its result does not
  // mean that a candidate is already in use.
  EXPECT_EQ(callee_->ice.candidates.size(),
            caller_->session->saved_candidate_count());

  ASSERT_TRUE(caller_->session->SetRemoteDescription(answer_text, &error))
      << error;
  EXPECT_EQ(0u, caller_->session->saved_candidate_count());
  // Sums over all media sections, since the candidates can belong to different ones. The total
  // must equal what the callee sent, which rules out both lost and doubled candidates.
  size_t stored = 0;
  for (size_t m = 0;
       m < caller_->session->remote_description()->number_of_mediasections();
       ++m)
    stored += caller_->session->remote_description()->candidates(m)->count();
  EXPECT_EQ(callee_->ice.candidates.size(), stored);
  // Connected without any further local description.
  ASSERT_TRUE(RunUntil([&] { return Connected(caller_) && Connected(callee_); }));

  // An index beyond the contents is refused and not saved.
  const size_t contents = caller_->session->remote_description()
                              ->description()->contents().size();
  // Valid indexes end at contents - 1, so the size itself is the first one beyond. With two
  // contents, for instance, that is index 2.
  JsepIceCandidate beyond("x", static_cast<int>(contents), host);
  EXPECT_FALSE(caller_->session->ProcessIceMessage(&beyond));
  EXPECT_TRUE(log.Contains(
      "ReadyToUseRemoteCandidate: Invalid candidate media index."));
  EXPECT_EQ(0u, caller_->session->saved_candidate_count());

  // A candidate the transports refuse (a component they do not have)
  // answers false.
  cricket::Candidate odd = host;
  // The index is valid this time, so the candidate gets past the index check and only its
  // component is wrong.
  odd.set_component(7);
  JsepIceCandidate refused("audio", 0, odd);
  EXPECT_FALSE(caller_->session->ProcessIceMessage(&refused));
}

// The mirror image of the test above. Here the remote description is present and the local one is
// missing, so candidates wait until the callee applies its own answer.
TEST_F(WebRtcSessionTest, AnsweringSideUsesCandidatesSavedBeforeItsAnswer) {
  MakeCallerAndCallee();
  caller_->Initialize(nullptr, 0);
  callee_->Initialize(nullptr, 1);
  std::string error;
  std::unique_ptr<SessionDescriptionInterface> offer = Offer(caller_);
  SessionDescriptionInterface* offer_text = ThroughText(offer.get());
  ASSERT_TRUE(caller_->session->SetLocalDescription(offer.release(), &error));
  ASSERT_TRUE(callee_->session->SetRemoteDescription(offer_text, &error));
  // The caller has no peer linked in this test. Its candidates collect in its own list, and the
  // loop below passes them on.
  ASSERT_TRUE(RunUntil([&] { return !caller_->ice.candidates.empty(); }));
  for (const auto& c : caller_->ice.candidates)
    EXPECT_TRUE(callee_->session->ProcessIceMessage(c.get()));
  EXPECT_EQ(caller_->ice.candidates.size(),
            callee_->session->saved_candidate_count());
  // Linked before the callee applies its answer, so that the candidates it gathers from then on
  // reach the caller.
  callee_->ice.peer = caller_;
  std::unique_ptr<SessionDescriptionInterface> answer = Answer(callee_);
  SessionDescriptionInterface* answer_text = ThroughText(answer.get());
  ASSERT_TRUE(callee_->session->SetLocalDescription(answer.release(), &error));
  // The thread is not pumped between the two lines, so the saved candidates must have been used
  // inside SetLocalDescription() itself.
  EXPECT_EQ(0u, callee_->session->saved_candidate_count());
  ASSERT_TRUE(caller_->session->SetRemoteDescription(answer_text, &error));
  ASSERT_TRUE(RunUntil([&] { return Connected(caller_) && Connected(callee_); }));

  // Discarding forgets the remote description's candidates.
  callee_->session->DiscardSavedCandidates();
  EXPECT_EQ(0u, callee_->session->remote_description()->candidates(0)->count());
}

// Raises transport events by hand, without a peer, and follows the state they lead to. In the
// recorded lists 1 is "checking", 3 is "completed" and 4 is "failed".
TEST_F(WebRtcSessionTest, TransportEventsDriveTheIceConnectionState) {
  SessionSide* side = MakeSide("10.0.0.1");
  EventSession* session = new EventSession(
      side->manager.get(), &thread_, &thread_, side->allocator.get(),
      &side->signaling);
  // The side takes ownership of the new session and destroys the one that MakeSide() gave it.
  // |session| remains as a typed pointer to the object for calling the exposed events.
  side->session.reset(session);
  // The replacement session has no observer yet. Registering before Initialize() makes sure that
  // no state change goes unrecorded.
  session->RegisterIceObserver(&side->ice);
  side->Initialize(nullptr, 0);
  std::string error;
  ASSERT_TRUE(session->SetRemoteDescription(
      FixtureRemote(testing::OfferShape()).release(), &error));
  ASSERT_TRUE(session->SetLocalDescription(Answer(side).release(), &error));
  cricket::Transport* transport = session->GetTransportProxy("audio")->impl();

  session->OnTransportFailed(transport);
  session->OnTransportFailed(transport);  // unchanged: not reported twice
  EXPECT_EQ(WebRtcSession::kIceConnectionFailed,
            session->ice_connection_state());
  // A failed session checks again when a new remote candidate is taken.
  JsepIceCandidate candidate(
      "audio", 0,
      testing::FixtureCandidate(cricket::LOCAL_PORT_TYPE, "10.0.0.9", 6000, 1,
                                "9"));
  EXPECT_TRUE(session->ProcessIceMessage(&candidate));
  EXPECT_EQ(WebRtcSession::kIceConnectionChecking,
            session->ice_connection_state());
  // Losing writability while checking is not "disconnected".
  session->OnTransportWritable(transport);
  // The state stays at "checking", and the list of reported states compared next must not grow
  // through this event either.
  EXPECT_EQ(WebRtcSession::kIceConnectionChecking,
            session->ice_connection_state());
  // The first "checking" came with the offer's candidates.
  EXPECT_EQ(std::vector<int>({1, 4, 1}), side->ice.connection_states);

  // Nothing has been received on a transport that never connected.
  session->OnTransportReceiving(transport);
  EXPECT_FALSE(session->ice_connection_receiving());
  EXPECT_EQ(std::vector<bool>({false}), side->ice.receiving_changes);
  // The value is still false, so this second event must not add a report.
  session->OnTransportReceiving(transport);
  EXPECT_EQ(1u, side->ice.receiving_changes.size());

  // "completed" is reported once per entry, and the report with it.
  session->SetMetricsObserver(metrics_);
  session->OnTransportCompleted(transport);
  session->OnTransportCompleted(transport);
  // Two events but a single 3 at the end: the second one found the session already in "completed".
  EXPECT_EQ(std::vector<int>({1, 4, 1, 3}), side->ice.connection_states);

  session->OnCandidatesAllocationDone();
  // The end of candidate allocation is announced in two ways, as the last gathering state, 2, and
  // through one completion call.
  EXPECT_EQ(2, side->ice.gathering_states.back());
  EXPECT_EQ(1, side->ice.complete);
}

// Runs two independent sides: one applies a provisional answer and then the final one, the other
// receives an offer with an unfamiliar type text.
TEST_F(WebRtcSessionTest, ProvisionalAnswersAndUnknownTypes) {
  SessionSide* side = MakeSide("10.0.0.1");
  side->Initialize(nullptr, 0);
  std::string error;
  ASSERT_TRUE(side->session->SetRemoteDescription(
      FixtureRemote(testing::OfferShape()).release(), &error));
  std::unique_ptr<SessionDescriptionInterface> answer = Answer(side);
  std::string sdp;
  // The text is taken while |answer| still holds the object. The same answer is applied twice,
  // first parsed from this text as "pranswer" and then itself as the final one.
  ASSERT_TRUE(answer->ToString(&sdp));
  ASSERT_TRUE(side->session->SetLocalDescription(
      CreateSessionDescription("pranswer", sdp), &error))
      << error;
  EXPECT_EQ(cricket::BaseSession::STATE_SENTPRACCEPT, side->session->state());
  // A provisional answer is enough to enable the voice channel; the final answer is still accepted
  // afterwards and moves the state on.
  EXPECT_TRUE(side->session->voice_channel()->enabled());
  ASSERT_TRUE(side->session->SetLocalDescription(answer.release(), &error))
      << error;
  EXPECT_EQ(cricket::BaseSession::STATE_SENTACCEPT, side->session->state());

  // A type text that is none of the three acts as an offer; being no
  // "offer", a remote one starts the ICE checks.
  SessionSide* other = MakeSide("10.0.0.2");
  other->Initialize(nullptr, 0);
  testing::OfferShape odd;
  odd.type = "bogus";
  ASSERT_TRUE(other->session->SetRemoteDescription(
      FixtureRemote(odd).release(), &error))
      << error;
  EXPECT_EQ(cricket::BaseSession::STATE_RECEIVEDINITIATE,
            other->session->state());
  EXPECT_TRUE(other->session->voice_channel());
  EXPECT_EQ(WebRtcSession::kIceConnectionChecking,
            other->session->ice_connection_state());
  // The original type text is kept, even though the session treated the description as an offer.
  EXPECT_EQ("bogus", other->session->remote_description()->type());
}

// The callee notes the restart when it applies the offer with new credentials and forgets it when
// its answer is made. Applying that answer is not needed for the reset, as the check placed
// between the two steps shows.
TEST_F(WebRtcSessionTest, RemoteIceRestartIsLatchedUntilTheAnswer) {
  MakeCallerAndCallee();
  caller_->Initialize(nullptr, 0);
  callee_->Initialize(nullptr, 1);
  caller_->ice.peer = callee_;
  callee_->ice.peer = caller_;
  ASSERT_NO_FATAL_FAILURE(Negotiate(caller_, callee_));
  ASSERT_TRUE(RunUntil([&] { return Connected(caller_) && Connected(callee_); }));
  // The first negotiation had no earlier remote description to differ from, so it must not count
  // as a restart.
  EXPECT_FALSE(callee_->session->IceRestartPending());

  OfferAnswerOptions restart = ReceiveBoth();
  // Makes the next offer carry fresh ICE credentials, which is what the callee compares with those
  // of the offer it applied before.
  restart.iceRestart = true;
  std::string error;
  std::unique_ptr<SessionDescriptionInterface> offer = Offer(caller_, restart);
  SessionDescriptionInterface* offer_text = ThroughText(offer.get());
  ASSERT_TRUE(caller_->session->SetLocalDescription(offer.release(), &error))
      << error;
  ASSERT_TRUE(callee_->session->SetRemoteDescription(offer_text, &error))
      << error;
  EXPECT_TRUE(callee_->session->IceRestartPending());
  std::unique_ptr<SessionDescriptionInterface> answer = Answer(callee_);
  EXPECT_FALSE(callee_->session->IceRestartPending());
  ASSERT_TRUE(answer);
  SessionDescriptionInterface* answer_text = ThroughText(answer.get());
  ASSERT_TRUE(callee_->session->SetLocalDescription(answer.release(), &error))
      << error;
  ASSERT_TRUE(caller_->session->SetRemoteDescription(answer_text, &error))
      << error;
  // Media still crosses after the restart.
  const std::string packet = Rtp(111, 9, 0xA1);
  // Sends the packet again on each check, since one sent while the transport is changing over may
  // be lost. Run(20) adds to the 10 ms step of RunUntil(), so one round takes 30 ms and the wait
  // can last about 30 seconds instead of 10.
  ASSERT_TRUE(RunUntil([&] {
    VoiceMedia(caller_)->SendRtp(packet.data(), packet.size());
    Run(20);
    return !VoiceMedia(callee_)->rtp_packets().empty() &&
           VoiceMedia(callee_)->rtp_packets().back() == packet;
  }));
}

// The bitrate range of the video track rewrites the bitrate parameters that
// both applied descriptions carry, and leaves other codecs' lines alone.
TEST_F(WebRtcSessionTest, VideoBitrateRangeRewritesBothDescriptions) {
  // No ICE peers are linked: the test reads only descriptions, so the sides need not connect.
  MakeCallerAndCallee();
  caller_->Initialize(nullptr, 0);
  callee_->Initialize(nullptr, 1);
  ASSERT_NO_FATAL_FAILURE(Negotiate(caller_, callee_));
  // These pointers are taken before the change and read again after it, so the test relies on the
  // session altering its descriptions in place instead of replacing them.
  const SessionDescriptionInterface* descriptions[] = {
      caller_->session->local_description(),
      caller_->session->remote_description()};
  for (const SessionDescriptionInterface* d : descriptions) {
    ASSERT_TRUE(d);
    // The session hands out its descriptions as const. The cast lets the test plant parameters in
    // the applied objects themselves, where a changed copy would go unnoticed by the session.
    auto* video = static_cast<cricket::VideoContentDescription*>(
        const_cast<cricket::SessionDescription*>(d->description())
            ->GetContentDescriptionByName(cricket::CN_VIDEO));
    ASSERT_TRUE(video);
    ASSERT_FALSE(video->codecs().empty());
    std::vector<cricket::VideoCodec> codecs = video->codecs();
    // Plants 30 and 2000 on the first codec. Both differ from the 150 and 900 set below, so the
    // text shows whether they were rewritten.
    codecs[0].SetParam("x-google-min-bitrate", "30");
    codecs[0].SetParam("x-google-max-bitrate", "2000");
    video->set_codecs(codecs);
  }

  // The lower bound comes first: 150 must replace the minimum and 900 the maximum.
  caller_->session->SetVideoBitrateParams(150, 900);

  for (const SessionDescriptionInterface* d : descriptions) {
    const std::string text = SerializeSessionDescription(
        *static_cast<const SdpSessionDescription*>(d));
    EXPECT_NE(std::string::npos, text.find("x-google-max-bitrate=900")) << text;
    EXPECT_NE(std::string::npos, text.find("x-google-min-bitrate=150")) << text;
    // Finding the new maximum is not enough, because a second parameter added beside the old one
    // would pass that check too.
    EXPECT_EQ(std::string::npos, text.find("x-google-max-bitrate=2000"));
  }
  // The other side's descriptions are its own.
  const std::string callee_text = SerializeSessionDescription(
      *static_cast<const SdpSessionDescription*>(
          callee_->session->local_description()));
  // The caller's remote description came from this one through text. If the two shared any state,
  // the new maximum would show up here.
  EXPECT_EQ(std::string::npos, callee_text.find("x-google-max-bitrate=900"));
}

}  // namespace
}  // namespace webrtc
