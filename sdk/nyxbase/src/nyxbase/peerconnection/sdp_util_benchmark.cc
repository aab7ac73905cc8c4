// What a media-server session does with the loopback answer, done with the
// utilities' own readers: every line read and qualified, the codec lines
// read into an audio and a video section, those sections rewritten (server
// ICE values and digest, preferred codecs with their rates) and the text
// masked for the log. The reference splits the same text into lines with a
// bare std::getline.

#include <stdio.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "benchmark/benchmark.h"
#include "src/nyxbase/peerconnection/sdputils.h"
#include "src/nyxbase/peerconnection/testing/sdputils_peer.h"
#include "talk/app/webrtc/jsepsessiondescription.h"
#include "talk/session/media/mediacontentdescription.h"
#include "webrtc/base/testing/benchmark_medians.h"
#include "webrtc/ice/base/sessiondescription.h"
#include "webrtc/ice/base/transportdescription.h"

namespace {

using rtcimp::SDPUtils;
using rtcimp::SDPUtilsPeer;

// Twenty hex pairs, the size of a SHA-1 digest. With DTLS on, setServerTransport refuses any other
// length before it writes anything, so a shorter text here would time the refusal and not the
// rewrite.
const char kDigest[] =
    "0F:1E:2D:3C:4B:5A:69:78:87:96:A5:B4:C3:D2:E1:F0:0F:1E:2D:3C";

// The payload types of an m-line: its fields from the fourth on.
std::vector<int> PayloadTypes(const std::string& mline) {
  std::vector<int> types;
  std::istringstream fields(mline);
  std::string field;
  for (int i = 0; fields >> field; ++i) {
    // For "m=audio 9 RTP/SAVPF 111 103" the fields 0 to 2 are the media, the port and the
    // protocol, so the result is {111, 103}.
    if (i >= 3)
      types.push_back(atoi(field.c_str()));
  }
  return types;
}

// Both sections exist before the text is read. Each m-line then selects the section, kind and
// payload types that the attribute lines after it are read with, so the order of the lines
// matters.
std::unique_ptr<webrtc::SessionDescriptionInterface> ReadLoopback(
    const std::string& text) {
  auto* audio = new cricket::AudioContentDescription();
  auto* video = new cricket::VideoContentDescription();
  cricket::MediaContentDescription* section = nullptr;
  int kind = SDPUtils::kAudio;
  std::vector<int> types;
  size_t pos = 0;
  std::string line;
  while (SDPUtilsPeer::readLine(text, &pos, &line)) {
    if (line.compare(0, 2, "m=") == 0) {
      const bool is_video = line.compare(2, 5, "video") == 0;
      section = is_video ? static_cast<cricket::MediaContentDescription*>(video)
                         : audio;
      kind = is_video ? SDPUtils::kVideo : SDPUtils::kAudio;
      types = PayloadTypes(line);
    } else if (!section) {
      // Session-level lines come before the first m-line and have no section to fill. They are
      // still read, so their cost counts in the figure.
      continue;
    } else if (line[0] == 'a' && line[2] == 'r' &&
               line.compare(0, 9, "a=rtpmap:") == 0) {
      SDPUtilsPeer::parseRtpmapLine(line, kind, types, section);
    } else if (line[0] == 'a' && line[2] == 'f' &&
               line.compare(0, 7, "a=fmtp:") == 0) {
      SDPUtilsPeer::parseFmtpLine(line, kind, section);
    } else if (line[0] == 'a' && line[2] == 'r' &&
               line.compare(0, 10, "a=rtcp-fb:") == 0) {
      // "a=rtpmap:" and "a=rtcp-fb:" share the letter at index 2, so the letter tests only sort
      // lines out cheaply and the full prefix decides.
      SDPUtilsPeer::parseRtcpFbLine(line, kind, section);
    }
  }
  auto* contents = new cricket::SessionDescription();
  // preferredAudioCodec and preferredVideoCodec look their sections up by these names. Under other
  // names they would return early and the benchmark would measure less work.
  contents->AddContent("audio", "urn:xmpp:jingle:apps:rtp:1", audio);
  contents->AddContent("video", "urn:xmpp:jingle:apps:rtp:1", video);
  // The transports need a fingerprint from the start, because setFingerprint replaces an existing
  // one and skips a transport that has none.
  std::unique_ptr<rtc::SSLFingerprint> placeholder(
      rtc::SSLFingerprint::CreateFromRfc4572("sha-1",
                                             SDPUtils::kLoopbackDigest));
  for (const char* name : {"audio", "video"}) {
    contents->AddTransportInfo(cricket::TransportInfo(
        name, cricket::TransportDescription(
                  "", std::vector<std::string>(), SDPUtils::kLoopbackIceUfrag,
                  SDPUtils::kLoopbackIcePwd, cricket::ICE_MODE_LITE,
                  cricket::CONNECTIONROLE_ACTIVE, placeholder.get(),
                  cricket::Candidates())));
  }
  std::unique_ptr<webrtc::SdpSessionDescription> desc(
      new webrtc::SdpSessionDescription("answer"));
  desc->Initialize(contents, "0", "0");
  return desc;
}

void BM_SdpUtilsReadAndRewrite(benchmark::State& state) {
  // Built once outside the loop, so that making the text is not timed.
  const std::string text = SDPUtils::getLoopbackSdp(true);
  for (auto _ : state) {
    // Each round needs a fresh description, since the edits below change it. On a second pass the
    // preferred codecs would already be in front and the swaps would be skipped.
    std::unique_ptr<webrtc::SessionDescriptionInterface> desc =
        ReadLoopback(text);
    SDPUtils::setServerTransport(desc.get(), "srvUfragA1b2C3d4",
                                 "sryGuqvecxoF0x8I9b8Z9m8U3", kDigest, true);
    // The rates are start 600, maximum 1500 and minimum 100 kbit/s, in that order. The codec name
    // is upper case here and lower case for audio, as the two comparisons expect.
    SDPUtils::preferredVideoCodec(desc.get(), "H264", 600, 1500, 100,
                                  vexo::nyx::CameraCapability(1280, 720, 25));
    SDPUtils::preferredAudioCodec(desc.get(), "opus");
    std::string masked = SDPUtils::maskSecrets(text);
    benchmark::DoNotOptimize(desc);
    benchmark::DoNotOptimize(masked);
  }
}
BENCHMARK(BM_SdpUtilsReadAndRewrite);

void BM_GetlineSplit(benchmark::State& state) {
  const std::string text = SDPUtils::getLoopbackSdp(true);
  for (auto _ : state) {
    // std::getline uses the stream up, so every round needs its own.
    std::istringstream in(text);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line))
      lines.push_back(line);
    benchmark::DoNotOptimize(lines);
  }
}
BENCHMARK(BM_GetlineSplit);

}  // namespace

// A main of its own, because the ratio can only be printed once both benchmarks have reported
// their medians.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  rtc::MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const rtc::MedianReporter::Figures* utils =
      reporter.Find("BM_SdpUtilsReadAndRewrite");
  const rtc::MedianReporter::Figures* split = reporter.Find("BM_GetlineSplit");
  // A filtered run may lack one of the two figures, and a zero time cannot be divided by. With
  // 30000 ns against 1500 ns the line reports 20.0 times.
  if (utils && split && split->real_time > 0) {
    printf(
        "SDPUtils: %.0f ns for the loopback answer, %.1f times a getline "
        "split\n",
        utils->real_time, utils->real_time / split->real_time);
  }
  return 0;
}
