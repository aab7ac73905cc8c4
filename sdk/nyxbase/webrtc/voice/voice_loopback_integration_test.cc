// Telephone events across a call between two engines, checked by outside
// tools: in-band digits decoded by multimon-ng from what the receiving
// engine recorded of its playout, out-of-band events read by tshark from
// the link's pcap.

#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "webrtc/voice/output_mixer.h"
#include "webrtc/voice/testing/engine_loopback.h"
#include "webrtc/voice/testing/wav_tools.h"

namespace webrtc {
namespace {

using testing::EngineLoopback;
using testing::ModuleLoopback;
using testing::RunTool;
using testing::ScratchDir;

// Codes 0 to 9 are the digits themselves and 11 is "#". No two neighbours are equal, which the
// pcap test needs because it merges adjacent repeats.
const unsigned char kEvents[] = {1, 5, 11};  // "15#"

// Takes the one character after each "DTMF: " label, so "DTMF: 1", "DTMF: 5" and "DTMF: #" on
// separate lines give "15#". Output without a label gives an empty string.
std::string Digits(const std::string& multimon_output) {
  std::string digits;
  size_t pos = 0;
  while ((pos = multimon_output.find("DTMF: ", pos)) != std::string::npos) {
    pos += 6;
    if (pos < multimon_output.size())
      digits += multimon_output[pos];
  }
  return digits;
}

TEST(VoiceLoopbackDtmfTest, InbandDigitsAreDecodedFromTheRecordedPlayout) {
  ScratchDir dir;
  ASSERT_TRUE(dir.ok());
  const std::string wav = dir.File("playout.wav");
  const std::string raw = dir.File("playout.raw");
  ModuleLoopback::LinkConfig link;
  link.delay_ms = 20;
  {
    EngineLoopback loop(link, link);
    ASSERT_TRUE(loop.ok());
    ASSERT_TRUE(loop.StartCall(0));
    // 160 samples at 16 kHz are one 10 ms block, and 16000 samples of 16 bits make the 256000 bits
    // per second.
    const CodecInst l16 = {100, "L16", 16000, 160, 1, 256000};
    ASSERT_EQ(0, loop.Impl(1)->output_mixer()->StartRecordingPlayout(wav.c_str(), &l16));
    const std::vector<int16_t> silence(160, 0);
    for (int t = 0; t < 20; ++t)
      ASSERT_TRUE(loop.Tick(silence));
    for (unsigned char event : kEvents)
      ASSERT_EQ(0, loop.a().ch->SendTelephoneEventInband(event, 200, 6));
    // The three digits are requested back to back with no tick between them, so these 1.5 s have
    // to hold all three 200 ms tones and the link delay.
    for (int t = 0; t < 150; ++t)
      ASSERT_TRUE(loop.Tick(silence));
    ASSERT_EQ(0, loop.Impl(1)->output_mixer()->StopRecordingPlayout());
  }
  // multimon-ng takes raw input as 16-bit mono at 22050 Hz, hence the resampling.
  RunTool("sox '" + wav + "' -t raw -r 22050 -e signed-integer -b 16 -c 1 '" + raw + "'");
  const std::string out = RunTool("multimon-ng -q -a DTMF -t raw '" + raw + "'");
  EXPECT_EQ("15#", Digits(out)) << out;
}

TEST(VoiceLoopbackDtmfTest, OutOfBandEventsShowInThePcap) {
  ScratchDir dir;
  ASSERT_TRUE(dir.ok());
  const std::string pcap = dir.File("call.pcap");
  ModuleLoopback::LinkConfig link;
  link.delay_ms = 20;
  {
    EngineLoopback loop(link, link, pcap);
    ASSERT_TRUE(loop.ok());
    // The same 101 appears in the tshark options below. With a different number there, the packets
    // would not be dissected as telephone events.
    ASSERT_EQ(0, loop.a().ch->SetSendTelephoneEventPayloadType(101));
    ASSERT_TRUE(loop.StartCall(0));
    const std::vector<int16_t> silence(160, 0);
    for (int t = 0; t < 20; ++t)
      ASSERT_TRUE(loop.Tick(silence));
    for (unsigned char event : kEvents)
      ASSERT_EQ(0, loop.a().ch->SendTelephoneEventOutband(event, 160, 10));
    for (int t = 0; t < 150; ++t)
      ASSERT_TRUE(loop.Tick(silence));
    loop.link().ClosePcap();
  }
  const std::string fields = RunTool(
      "tshark -r '" + pcap +
      "' -d udp.port==5004,rtp -o rtpevent.event_payload_type_value:101"
      " -Y rtpevent -T fields -E separator=, -e rtp.p_type -e rtpevent.event_id"
      " -e rtpevent.end_of_event");
  // One event at a time, each ending with its end bit set.
  std::vector<std::string> events;
  bool ended = false;
  std::istringstream lines(fields);
  std::string line;
  while (std::getline(lines, line)) {
    // tshark's own notes (running as root) are not packets.
    if (line.find(',') == std::string::npos || line.rfind("Running as", 0) == 0)
      continue;
    std::istringstream cells(line);
    std::string pt, id, end;
    std::getline(cells, pt, ',');
    std::getline(cells, id, ',');
    std::getline(cells, end, ',');
    EXPECT_EQ("101", pt) << line;
    // Lines (1, not ended), (1, ended), (1, ended), (5, not ended) give 1, 1, 5: the repeated end
    // packet opens a second entry for 1, which the loop below folds back into one.
    if (events.empty() || events.back() != id || ended)
      events.push_back(id);
    ended = end == "1" || end == "True";
  }
  // Repeated end packets of one event count once.
  std::vector<std::string> distinct;
  for (const std::string& e : events) {
    if (distinct.empty() || distinct.back() != e)
      distinct.push_back(e);
  }
  EXPECT_EQ((std::vector<std::string>{"1", "5", "11"}), distinct) << fields.substr(0, 3000);
}

}  // namespace
}  // namespace webrtc
