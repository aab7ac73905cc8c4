// 1 KiB messages from one SCTP data channel to another over the in-memory
// link, against two bare SCTP sockets of the same stack with the same
// options, whose packets the loop hands across directly.

#include <usrsctp.h>

#include <arpa/inet.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "talk/media/base/testing/datamedialink.h"
#include "talk/media/sctp/sctpdataengine.h"
#include "webrtc/base/checks.h"
#include "webrtc/base/testing/benchmark_medians.h"
#include "webrtc/base/testing/log_capture.h"
#include "webrtc/base/testing/test_thread.h"

namespace cricket {
namespace {

// Messages sent per iteration before waiting for them all to arrive. Both benchmarks use the same
// batch and message size, so their times can be compared.
const int kBatch = 64;
const size_t kMessageSize = 1024;

class Counter : public sigslot::has_slots<> {
 public:
  void OnData(const ReceiveDataParams&, const char*, size_t) { ++received; }
  int received = 0;
};

// Times batches through the full channel code. The association is brought up before the timed
// loop, so only sending, carrying and receiving messages count.
void BM_SctpDataChannels(benchmark::State& state) {
  rtc::TestThread thread;
  SctpDataEngine engine;
  std::unique_ptr<SctpDataMediaChannel> a(
      static_cast<SctpDataMediaChannel*>(engine.CreateChannel(DCT_SCTP)));
  std::unique_ptr<SctpDataMediaChannel> b(
      static_cast<SctpDataMediaChannel*>(engine.CreateChannel(DCT_SCTP)));
  DataMediaLink link(thread.thread(), a.get(), b.get());
  Counter counter;
  b->SignalDataReceived.connect(&counter, &Counter::OnData);
  {
    // The scope ends the verbose log capture before timing starts, so that capturing does not
    // weigh on the measured loop.
    rtc::LogCapture capture(rtc::LS_VERBOSE);
    a->SetReceive(true);
    b->SetReceive(true);
    a->SetSend(true);
    b->SetSend(true);
    // Waits for two association-up lines in the log, as there are two channels to connect.
    RTC_CHECK(thread.PumpUntil([&] {
      return capture.Count("Association change SCTP_COMM_UP") == 2;
    }));
  }
  a->AddSendStream(StreamParams::CreateLegacy(1));
  b->AddSendStream(StreamParams::CreateLegacy(1));
  SendDataParams params;
  // Has to match the stream added above.
  params.ssrc = 1;
  params.ordered = true;
  const rtc::Buffer payload(std::string(kMessageSize, 'm').data(),
                            kMessageSize);
  // Runs on over all iterations, as does |counter.received|, which is never reset; the two are
  // equal whenever a batch has fully arrived.
  int sent = 0;
  for (auto _ : state) {
    for (int i = 0; i < kBatch; ++i) {
      SendDataResult result;
      // A blocked send is expected when messages are queued faster than they drain. Handling the
      // thread's pending messages, without waiting for new ones, lets the transfer go on before
      // the retry; any other failure stops the program.
      while (!a->SendData(params, payload, &result)) {
        RTC_CHECK(result == SDR_BLOCK);
        thread.thread()->ProcessMessages(0);
      }
      ++sent;
    }
    // Waiting inside the timed loop makes the figure cover delivery and not just queuing.
    RTC_CHECK(thread.PumpUntil([&] { return counter.received == sent; }));
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
  link.Forget(a.get());
  link.Forget(b.get());
}
// Wall time, which is also what main compares.
BENCHMARK(BM_SctpDataChannels)->UseRealTime();

// A bare socket at one end of the same link: its packets go from the
// stack's output callback straight onto the link, and what the link
// delivers goes straight into the stack.
class BareEnd : public DataMediaChannel {
 public:
  void OnPacketReceived(rtc::Buffer* packet, const rtc::PacketTime&) override {
    // The object's own address serves as the SCTP address, so it must be the pointer that OpenBare
    // registers and binds.
    usrsctp_conninput(this, packet->data(), packet->size(), 0);
  }
  void Output(const void* data, size_t length) {
    // Copies the bytes, since the stack's buffer is only lent for the length of the callback.
    rtc::Buffer packet(static_cast<const uint8_t*>(data), length);
    MediaChannel::SendPacket(&packet);
  }
  // The remaining overrides only satisfy the interface. The setters report success without doing
  // anything, and SendData refuses because the benchmark sends on |sock| directly.
  void OnRtcpReceived(rtc::Buffer*, const rtc::PacketTime&) override {}
  void OnReadyToSend(bool) override {}
  bool AddSendStream(const StreamParams&) override { return true; }
  bool RemoveSendStream(uint32_t) override { return true; }
  bool AddRecvStream(const StreamParams&) override { return true; }
  bool RemoveRecvStream(uint32_t) override { return true; }
  bool SetRecvRtpHeaderExtensions(
      const std::vector<RtpHeaderExtension>&) override {
    return true;
  }
  bool SetSendRtpHeaderExtensions(
      const std::vector<RtpHeaderExtension>&) override {
    return true;
  }
  bool SetMaxSendBandwidth(int) override { return true; }
  bool SetSendCodecs(const std::vector<DataCodec>&) override { return true; }
  bool SetRecvCodecs(const std::vector<DataCodec>&) override { return true; }
  bool GetStats(DataMediaInfo*) override { return true; }
  bool SetSend(bool) override { return true; }
  bool SetReceive(bool) override { return true; }
  bool SendData(const SendDataParams&,
                const rtc::Buffer&,
                SendDataResult*) override {
    return false;
  }

  struct socket* sock = nullptr;
  // Raised in the stack's receive callback and polled by the benchmark's wait.
  std::atomic<int> received{0};
};

// The stack hands back the address a socket was connected to, which here is the BareEnd itself, so
// the cast finds the sender. 0 reports the packet as sent.
int BareOutput(void* addr, void* data, size_t length) {
  static_cast<BareEnd*>(addr)->Output(data, length);
  return 0;
}

int BareReceive(struct socket*,
                union sctp_sockstore,
                void* data,
                size_t,
                struct sctp_rcvinfo,
                int flags,
                void* ulp_info) {
  // Notifications come through this callback too and must not count as messages, or the wait for
  // |sent| would be met too early or overshot.
  if (data && !(flags & MSG_NOTIFICATION))
    ++static_cast<BareEnd*>(ulp_info)->received;
  // The stack passes ownership of the buffer to the callback, so it is freed for notifications as
  // well; free accepts null.
  free(data);
  return 1;
}

// The options the channel sets, on a bare socket.
struct socket* OpenBare(BareEnd* end) {
  struct socket* sock = usrsctp_socket(AF_CONN, SOCK_STREAM, IPPROTO_SCTP,
                                       &BareReceive, nullptr, 0, end);
  RTC_CHECK(sock);
  // Makes connect return at once and lets a full send buffer show up as EWOULDBLOCK, which the
  // send loop relies on. A blocking call would hold up the thread that has to move the packets.
  usrsctp_set_non_blocking(sock, 1);
  // Lingering for zero seconds makes close abort the association instead of waiting for a shutdown
  // handshake.
  struct linger linger_opt = {1, 0};
  usrsctp_setsockopt(sock, SOL_SOCKET, SO_LINGER, &linger_opt,
                     sizeof(linger_opt));
  struct sctp_assoc_value reset = {SCTP_ALL_ASSOC, SCTP_ENABLE_RESET_STREAM_REQ};
  usrsctp_setsockopt(sock, IPPROTO_SCTP, SCTP_ENABLE_STREAM_RESET, &reset,
                     sizeof(reset));
  // Sends small messages right away instead of holding them back to be bundled.
  uint32_t nodelay = 1;
  usrsctp_setsockopt(sock, IPPROTO_SCTP, SCTP_NODELAY, &nodelay,
                     sizeof(nodelay));
  struct sctp_paddrparams paddr;
  memset(&paddr, 0, sizeof(paddr));
  // Fixes the packet size and turns path MTU discovery off, so no probing takes place.
  paddr.spp_pathmtu = kSctpMtu;
  paddr.spp_flags = SPP_PMTUD_DISABLE;
  usrsctp_setsockopt(sock, IPPROTO_SCTP, SCTP_PEER_ADDR_PARAMS, &paddr,
                     sizeof(paddr));
  // Subscribing to the events makes the stack build notifications here too; BareReceive discards
  // them.
  for (uint16_t type : {SCTP_ASSOC_CHANGE, SCTP_PEER_ADDR_CHANGE,
                        SCTP_SEND_FAILED_EVENT, SCTP_SENDER_DRY_EVENT,
                        SCTP_STREAM_RESET_EVENT}) {
    struct sctp_event event;
    memset(&event, 0, sizeof(event));
    event.se_assoc_id = SCTP_ALL_ASSOC;
    event.se_on = 1;
    event.se_type = type;
    usrsctp_setsockopt(sock, IPPROTO_SCTP, SCTP_EVENT, &event, sizeof(event));
  }
  // The stack has to know the address before it is used in bind and connect.
  usrsctp_register_address(end);
  struct sockaddr_conn addr;
  memset(&addr, 0, sizeof(addr));
  addr.sconn_family = AF_CONN;
  addr.sconn_port = htons(5000);
  // Binding and connecting use the same address and port. Each end names itself as its peer:
  // output for that address goes to its own BareEnd, the link carries it across, and the other end
  // feeds it in under its own address. Both ends connect at once, so neither has to listen.
  addr.sconn_addr = end;
  RTC_CHECK(usrsctp_bind(sock, reinterpret_cast<sockaddr*>(&addr),
                         sizeof(addr)) == 0);
  int r = usrsctp_connect(sock, reinterpret_cast<sockaddr*>(&addr),
                          sizeof(addr));
  // In non-blocking mode EINPROGRESS is the normal answer, as the handshake needs the link to
  // carry packets first.
  RTC_CHECK(r == 0 || errno == EINPROGRESS);
  return sock;
}

void BM_BareUsrsctp(benchmark::State& state) {
  rtc::TestThread thread;
  SctpDataEngine engine;  // the same stack, started the same way
  // Set before the sockets open, because connecting already sends the first packet.
  SctpDataEngine::SetForeignOutputForTesting(&BareOutput);
  BareEnd ends[2];
  DataMediaLink link(thread.thread(), &ends[0], &ends[1]);
  ends[0].sock = OpenBare(&ends[0]);
  ends[1].sock = OpenBare(&ends[1]);

  struct sctp_sendv_spa spa;
  // Zeroed flags mean ordered, reliable delivery, matching |params.ordered| in the channel
  // benchmark.
  memset(&spa, 0, sizeof(spa));
  spa.sendv_flags = SCTP_SEND_SNDINFO_VALID;
  spa.sendv_sndinfo.snd_sid = 1;
  // The stack carries this identifier unchanged, so it is put in network byte order here.
  spa.sendv_sndinfo.snd_ppid = htonl(PPID_TEXT_LAST);
  const std::string payload(kMessageSize, 'm');
  auto send = [&] {
    // No address is given, so the message goes to the connected peer.
    return usrsctp_sendv(ends[0].sock, payload.data(), payload.size(),
                         nullptr, 0, &spa, sizeof(spa), SCTP_SENDV_SPA, 0) >= 0;
  };
  // Up once a first message gets through.
  while (!send())
    thread.thread()->ProcessMessages(0);
  // The message that got through above arrives at |ends[1]| as well. Starting from 1 makes the
  // first iteration wait for 1 + 64 = 65.
  int sent = 1;
  for (auto _ : state) {
    for (int i = 0; i < kBatch; ++i) {
      while (!send()) {
        RTC_CHECK(errno == EWOULDBLOCK);
        thread.thread()->ProcessMessages(0);
      }
      ++sent;
    }
    RTC_CHECK(thread.PumpUntil([&] { return ends[1].received == sent; }));
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
  link.Forget(&ends[0]);
  link.Forget(&ends[1]);
  // With zero linger a close can still send an abort, so the sockets are closed while their
  // addresses are registered and the output callback is in place.
  usrsctp_close(ends[0].sock);
  usrsctp_close(ends[1].sock);
  usrsctp_deregister_address(&ends[0]);
  usrsctp_deregister_address(&ends[1]);
  SctpDataEngine::SetForeignOutputForTesting(nullptr);
}
BENCHMARK(BM_BareUsrsctp)->UseRealTime();

}  // namespace
}  // namespace cricket

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  rtc::MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const rtc::MedianReporter::Figures* ours =
      reporter.Find("BM_SctpDataChannels");
  const rtc::MedianReporter::Figures* reference =
      reporter.Find("BM_BareUsrsctp");
  // Either result may be absent, for example when a command-line filter leaves a benchmark out,
  // and a zero time would divide by zero.
  if (ours && reference && ours->real_time > 0) {
    // Both do the same number of messages per iteration, so the rate ratio is the inverse of the
    // time ratio: 2.0 for the bare sockets and 2.5 for the channels prints 0.800.
    printf("ratio channels/bare sockets in messages per second "
           "(1.0 = as fast as bare usrsctp): %.3f\n",
           reference->real_time / ours->real_time);
  }
  return 0;
}
