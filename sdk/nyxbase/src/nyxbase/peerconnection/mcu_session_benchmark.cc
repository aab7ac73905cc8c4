// How long a publication takes to show at a subscriber through the media
// server: from A's publish request to the first frame B's renderer gets,
// both sessions already connected to the test media server on 127.0.0.1
// and the room relayed by the benchmark. The reference is the sum of the
// round trips that exchange rests on, made on the same loopback in the same
// run with our own STUN, DTLS and room-message code: an ICE check, a DTLS
// handshake (to keyed SRTP) and one room message answered.
//
//   mcu_session_benchmark --benchmark_repetitions=5
// With NYX_BENCHMARK_LOG=<file> the SDK's log, with millisecond times, goes
// to that file: where a publication spent its time.

#include <poll.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "dtls_srtp_endpoint.h"
#include "ice_check.h"
#include "media_server.h"
#include "src/nyxbase/capture/capturefactory.h"
#include "src/nyxbase/peerconnection/testing/mcu_session_pair.h"
#include "src/nyxbase/peerconnection/testing/round_trip_client.h"
#include "src/nyxbase/rtlogmessage.h"
#include "talk/app/webrtc/testing/aiortc_call.h"
#include "webrtc/base/asyncpacketsocket.h"
#include "webrtc/base/asyncudpsocket.h"
#include "webrtc/base/sslidentity.h"
#include "webrtc/base/testing/benchmark_medians.h"
#include "webrtc/base/testing/test_thread.h"

namespace rtcimp {
namespace {

using testing::McuRoom;
using testing::Participant;
using testing::RoundTripClient;
using Clock = std::chrono::steady_clock;

constexpr int kWaitMs = 20000;
constexpr double kToneHz = 1000;

double Seconds(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

// Takes the time of the first frame where it is handed over.
class FirstFrameRenderer : public webrtc::testing::CountingRenderer {
 public:
  bool RenderFrame(const cricket::VideoFrame* frame) override {
    {
      std::lock_guard<std::mutex> lock(first_mutex_);
      if (first_ == Clock::time_point())
        first_ = Clock::now();
    }
    return CountingRenderer::RenderFrame(frame);
  }
  Clock::time_point first() {
    std::lock_guard<std::mutex> lock(first_mutex_);
    return first_;
  }

 private:
  std::mutex first_mutex_;
  Clock::time_point first_;
};

// The camera both sessions see, found once the devices are in place.
std::string g_camera;

// A's camera published, B subscribed by the room's notice, until B's
// renderer has its first frame. Join and connection (ICE, DTLS) come before
// the clock starts; each iteration has a fresh server and sessions.
//
// The counters: where the time went, in ms from the publish request, on
// average over the iterations (each taken when the polling loop first sees
// it, so to about a millisecond).
void BM_PublishToFirstFrame(benchmark::State& state) {
  double announced = 0, notified = 0, result = 0, attached = 0;
  for (auto _ : state) {
    media_server::MediaServer server;
    if (!server.Start()) {
      state.SkipWithError("media server did not start");
      return;
    }
    const media_server::Credentials credsA = server.credentials();
    const media_server::Credentials credsB = {"serverUfragB",
                                              "serverPasswordB0123456789"};
    server.AddClient(credsB.ufrag, credsB.pwd);
    McuRoom room(&server);
    FirstFrameRenderer renderer;
    rtc::scoped_refptr<webrtc::VideoTrackInterface> track;
    bool ok = false;
    const char* error = nullptr;
    {
      Participant a("ua", 1);
      Participant b("ub", 2);
      room.Join(&a, credsA);
      room.Join(&b, credsB);
      const bool connected = webrtc::testing::WaitFor(
          [&] {
            media_server::ClientCounters ca, cb;
            return server.GetCounters(credsA.ufrag, &ca) && ca.dtls_connected &&
                   server.GetCounters(credsB.ufrag, &cb) && cb.dtls_connected &&
                   McuRoom::OnSdk([&] {
                     return a.session->m_iceConnected &&
                            b.session->m_iceConnected;
                   });
          },
          kWaitMs);
      if (!connected) {
        error = "sessions did not connect to the media server";
      } else {
        const MediaId cam("ua", g_camera, MediaId::kVideo);
        vexo::nyx::PublishVideoOptions publish;
        publish.setStreamOptions(vexo::nyx::stream_main,
                                 vexo::nyx::CameraCapability(320, 240, 30),
                                 vexo::nyx::codec_vp8);
        const Clock::time_point start = Clock::now();
        McuRoom::OnSdk([&] { return a.session->publishMedia(cam, publish); });
        bool subscribed = false;
        Clock::time_point sent, notice, answered, rendering;
        auto stamp = [](Clock::time_point* at, bool now) {
          if (now && *at == Clock::time_point())
            *at = Clock::now();
        };
        const Clock::time_point end =
            start + std::chrono::milliseconds(kWaitMs);
        while (renderer.Frames() == 0 && Clock::now() < end) {
          stamp(&sent, !a.channel->Sent().empty());
          room.Relay(&a, credsA, &b);
          room.Relay(&b, credsB, &a);
          if (!subscribed &&
              McuRoom::Has(b.video.calls(),
                           "onPublishVideoNotify ua " + g_camera)) {
            subscribed = true;
            stamp(&notice, true);
            McuRoom::OnSdk([&] {
              return b.session->subscribeMedia(cam, vexo::nyx::stream_main,
                                               vexo::nyx::quality_high);
            });
          }
          if (subscribed && !track) {
            track = McuRoom::OnSdk(
                [&]() -> rtc::scoped_refptr<webrtc::VideoTrackInterface> {
                  auto r = b.session->m_resourceManager->GetStreamResource(cam);
                  return r ? r->getVideoTrack() : nullptr;
                });
            if (track) {
              stamp(&rendering, true);
              track->AddRenderer(&renderer);
            }
          }
          stamp(&answered,
                McuRoom::Has(b.video.calls(),
                             "onSubscriptionVideoResult 0 ua " + g_camera));
          poll(nullptr, 0, 1);
        }
        ok = renderer.Frames() > 0 && room.faults().empty();
        if (ok) {
          state.SetIterationTime(Seconds(start, renderer.first()));
          announced += Seconds(start, sent);
          notified += Seconds(start, notice);
          attached += Seconds(start, rendering);
          // Seen only once the frame is in when it comes with it.
          result += Seconds(
              start, answered == Clock::time_point() ? Clock::now() : answered);
        } else
          error = room.faults().empty() ? "no frame at the subscriber"
                                        : room.faults().front().c_str();
      }
      if (track)
        track->RemoveRenderer(&renderer);
      track = nullptr;
      McuRoom::OnSdk([&] {
        for (Participant* p : {&a, &b}) {
          p->session->closeConnect();
          p->session->uninitlize();
        }
        return 0;
      });
    }
    server.Stop();
    if (!ok) {
      state.SkipWithError(error);
      return;
    }
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["announced_ms"] = 1000 * announced / n;
  state.counters["notified_ms"] = 1000 * notified / n;
  state.counters["track_ms"] = 1000 * attached / n;
  state.counters["result_ms"] = 1000 * result / n;
}
BENCHMARK(BM_PublishToFirstFrame)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// One room message and its answer over loopback UDP: the publication as the
// session announces it, read and answered as the room does.
class SignallingHop : public sigslot::has_slots<> {
 public:
  explicit SignallingHop(rtc::TestThread* thread)
      : thread_(thread),
        session_(
            rtc::AsyncUDPSocket::Create(thread->ss(),
                                        rtc::SocketAddress("127.0.0.1", 0))),
        room_(rtc::AsyncUDPSocket::Create(thread->ss(),
                                          rtc::SocketAddress("127.0.0.1", 0))) {
    session_->SignalReadPacket.connect(this, &SignallingHop::OnAnswer);
    room_->SignalReadPacket.connect(this, &SignallingHop::OnRequest);
  }

  bool RoundTrip(double* seconds) {
    room_pdu::PubRoomResourceMsg msg;
    msg.set_id(7);
    msg.mutable_info()->mutable_stream()->set_sdp(
        "a=ssrc:1234567890 cname:ua\r\na=ssrc:1234567890 msid:ua-cam "
        "ua-cam-v\r\n"
        "a=ssrc:1234567891 cname:ua\r\na=ssrc:1234567891 msid:ua-cam "
        "ua-cam-v\r\n");
    const std::string frame =
        room_pdu::SerializeEnvelope(room_pdu::PUB_ROOM_RESOURCE_MSG, 0, 0, 1,
                                    msg.SerializePartialAsString());
    answered_ = Clock::time_point();
    const Clock::time_point start = Clock::now();
    session_->SendTo(frame.data(), frame.size(), room_->GetLocalAddress(),
                     rtc::PacketOptions());
    if (!thread_->PumpUntil(
            [this] { return answered_ != Clock::time_point(); }))
      return false;
    *seconds = Seconds(start, answered_);
    return true;
  }

 private:
  void OnRequest(rtc::AsyncPacketSocket*,
                 const char* data,
                 size_t size,
                 const rtc::SocketAddress& from,
                 const rtc::PacketTime&) {
    room_pdu::Packet packet;
    room_pdu::PubRoomResourceMsg msg;
    if (!room_pdu::ParseCleanEnvelope(data, size, &packet) ||
        !msg.ParsePartialFromString(packet.body()))
      return;
    room_pdu::PubRoomResourceMsgRep rep;
    rep.set_id(msg.id());
    rep.set_result(0);
    const std::string frame =
        room_pdu::SerializeEnvelope(room_pdu::PUB_ROOM_RESOURCE_MSG_REP, 0, 0,
                                    1, rep.SerializePartialAsString());
    room_->SendTo(frame.data(), frame.size(), from, rtc::PacketOptions());
  }
  void OnAnswer(rtc::AsyncPacketSocket*,
                const char* data,
                size_t size,
                const rtc::SocketAddress&,
                const rtc::PacketTime&) {
    room_pdu::Packet packet;
    if (room_pdu::ParseCleanEnvelope(data, size, &packet) &&
        packet.type() == room_pdu::PUB_ROOM_RESOURCE_MSG_REP)
      answered_ = Clock::now();
  }

  rtc::TestThread* thread_;
  std::unique_ptr<rtc::AsyncPacketSocket> session_;
  std::unique_ptr<rtc::AsyncPacketSocket> room_;
  Clock::time_point answered_;
};

void BM_RoundTrips(benchmark::State& state) {
  double ice = 0, dtls = 0, hop = 0;
  for (auto _ : state) {
    media_server::MediaServer server;
    if (!server.Start()) {
      state.SkipWithError("media server did not start");
      return;
    }
    double total = 0;
    {
      rtc::TestThread thread;
      RoundTripClient client(&thread, server);
      SignallingHop signalling(&thread);
      double check = 0, handshake = 0, message = 0;
      if (!client.Check(&check) || !client.Handshake(&handshake) ||
          !signalling.RoundTrip(&message)) {
        state.SkipWithError("a reference round trip failed");
        return;
      }
      ice += check;
      dtls += handshake;
      hop += message;
      total = check + handshake + message;
    }
    server.Stop();
    state.SetIterationTime(total);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["ice_ms"] = 1000 * ice / n;
  state.counters["dtls_ms"] = 1000 * dtls / n;
  state.counters["hop_ms"] = 1000 * hop / n;
}
BENCHMARK(BM_RoundTrips)
    ->UseManualTime()
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace rtcimp

int main(int argc, char** argv) {
  if (const char* log = getenv("NYX_BENCHMARK_LOG"))
    rtcbase::RtLogMessage::setLogFile("info", log);
  benchmark::Initialize(&argc, argv);
  int status = 0;
  {
    // The devices go in before the factory that opens them.
    rtcimp::testing::McuDevices devices(rtcimp::kToneHz);
    std::vector<vexo::nyx::Camera> cameras;
    if (!rtcbase::InitNyxBase() || !rtcimp::GetPeerConnectionFactory() ||
        !rtcimp::GetCameras(cameras) || cameras.size() != 1) {
      fprintf(stderr, "no media stack or no virtual camera\n");
      status = 1;
    } else {
      rtcimp::g_camera = cameras[0].id;
      rtc::MedianReporter reporter;
      benchmark::RunSpecifiedBenchmarks(&reporter);
      const rtc::MedianReporter::Figures* session =
          reporter.Find("BM_PublishToFirstFrame");
      const rtc::MedianReporter::Figures* trips =
          reporter.Find("BM_RoundTrips");
      if (session && trips && trips->real_time > 0) {
        printf(
            "Publish to first frame: %.1f ms, %.1f times the round trips "
            "(%.2f ms: ICE %.2f, DTLS %.2f, room message %.2f)\n",
            session->real_time, session->real_time / trips->real_time,
            trips->real_time, trips->counters.at("ice_ms"),
            trips->counters.at("dtls_ms"), trips->counters.at("hop_ms"));
      }
    }
    // The camera's capture goes before the virtual camera does.
    rtcimp::CaptureFactory::Destroy();
    rtcimp::FreePeerConnectFactory();
    rtcbase::UninitNyxBase();
  }
  return status;
}
