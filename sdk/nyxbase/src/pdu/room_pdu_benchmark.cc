// Serialize plus parse of room packets per second, against a bare copy of
// the same bytes as the reference.

#include <cstring>
#include <string>

#include <benchmark/benchmark.h>

#include "src/pdu/room_pdu_envelope.h"

namespace room_pdu {
namespace {

// A camera publication as a media-server session sends it: the main stream
// with the source lines of its track, and one assist stream.
PubRoomResourceMsg TypicalPublication() {
  PubRoomResourceMsg msg;
  msg.set_id(42);
  RoomResourceInfo* info = msg.mutable_info();
  info->set_resource_id("\\\\?\\usb#vid_046d&pid_0825&mi_00#7&1b2c3d4e&0&0000");
  info->set_owner_id(1027);
  MediaStream* main = info->mutable_stream();
  main->set_stream_name("b7f3c2a1-video-0");
  main->set_type(video);
  main->set_sdp(
      "a=ssrc-group:FID 2231627014 632943048\r\n"
      "a=ssrc:2231627014 cname:4TOk42mSjXCkVIa6\r\n"
      "a=ssrc:2231627014 msid:b7f3c2a1 b7f3c2a1-video-0\r\n"
      "a=ssrc:2231627014 mslabel:b7f3c2a1\r\n"
      "a=ssrc:2231627014 label:b7f3c2a1-video-0\r\n"
      "a=ssrc:632943048 cname:4TOk42mSjXCkVIa6\r\n"
      "a=ssrc:632943048 msid:b7f3c2a1 b7f3c2a1-video-0\r\n"
      "a=ssrc:632943048 mslabel:b7f3c2a1\r\n"
      "a=ssrc:632943048 label:b7f3c2a1-video-0\r\n");
  main->set_width(1280);
  main->set_height(720);
  main->set_frame_rate(30);
  main->set_payload(100);
  MediaStream* assist = info->mutable_stream_assist1();
  assist->set_stream_name("b7f3c2a1-video-1");
  assist->set_type(video);
  assist->set_width(320);
  assist->set_height(180);
  assist->set_frame_rate(15);
  assist->set_payload(100);
  return msg;
}

void BM_PublicationSerializeAndParse(benchmark::State& state) {
  const PubRoomResourceMsg sent = TypicalPublication();
  size_t bytes = 0;
  for (auto _ : state) {
    std::string wire;
    BuildRoomPacket(PUB_ROOM_RESOURCE_MSG, 1027, 0, SerializeBody(sent), &wire);
    Packet packet;
    ParseCleanEnvelope(wire.data(), wire.size(), &packet);
    PubRoomResourceMsg received;
    ReadBody(packet.type(), packet.body(), &received);
    benchmark::DoNotOptimize(received.info().owner_id());
    bytes = wire.size();
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["wire_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_PublicationSerializeAndParse);

void BM_PingSerializeAndParse(benchmark::State& state) {
  int32_t sequence = 0;
  for (auto _ : state) {
    const std::string wire = BuildPing(++sequence);
    Packet packet;
    ParseEnvelope(wire.data(), wire.size(), &packet);
    benchmark::DoNotOptimize(packet.priority());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PingSerializeAndParse);

// Reference: copying the publication's wire bytes into a fresh string, the
// least any send and receive path does.
void BM_PublicationCopyReference(benchmark::State& state) {
  std::string wire;
  BuildRoomPacket(PUB_ROOM_RESOURCE_MSG, 1027, 0,
                  SerializeBody(TypicalPublication()), &wire);
  for (auto _ : state) {
    std::string copy(wire.size(), '\0');
    std::memcpy(&copy[0], wire.data(), wire.size());
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PublicationCopyReference);

}  // namespace
}  // namespace room_pdu

BENCHMARK_MAIN();
