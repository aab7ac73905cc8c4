// The stack's timer thread calls back while the channel's thread sends,
// resets streams and deletes channels: every callback must either reach a
// live channel through its thread or be dropped.

#include <dirent.h>
#include <unistd.h>
#include <usrsctp.h>

#include <fstream>
#include <memory>
#include <set>
#include <string>

#include "gtest/gtest.h"
#include "talk/media/base/testing/datamedialink.h"
#include "talk/media/sctp/sctpdataengine.h"
#include "webrtc/base/testing/log_capture.h"
#include "webrtc/base/testing/test_thread.h"

namespace cricket {
namespace {

class Counter : public sigslot::has_slots<> {
 public:
  void OnData(const ReceiveDataParams&, const char*, size_t) { ++received; }
  void OnClosed(uint32_t) { ++closed; }
  int received = 0;
  int closed = 0;
};

// The names of this process's threads.
std::multiset<std::string> ThreadNames() {
  std::multiset<std::string> names;
  if (DIR* dir = opendir("/proc/self/task")) {
    while (dirent* entry = readdir(dir)) {
      if (entry->d_name[0] == '.')
        continue;
      std::ifstream comm(std::string("/proc/self/task/") + entry->d_name +
                         "/comm");
      std::string name;
      if (std::getline(comm, name))
        names.insert(name);
    }
    closedir(dir);
  }
  return names;
}

// Whether the process lists |count| threads of |name|, now or within |ms|
// ms. The kernel's list lags a little: a joined thread may stay in it while
// it finishes its exit, and a listing taken while a thread leaves it may
// miss another.
bool ListedWithin(const std::string& name, size_t count, int ms) {
  for (int waited = 0; ThreadNames().count(name) != count; ++waited) {
    if (waited >= ms)
      return false;
    usleep(1000);
  }
  return true;
}

// The stack's timers move on one driver thread of ours, which goes with the
// last engine. The stack's own timer thread (which sleeps a whole tick
// before it sees a stop) and, in a process allowed raw sockets, its
// receivers (which see a stop only at their receive timeout) never start.
TEST(SctpDataThreadsTest, OneDriverThreadWhileEnginesLiveNoStackTimers) {
  for (int cycle = 0; cycle < 2; ++cycle) {
    SCOPED_TRACE(cycle);
    {
      SctpDataEngine first;
      SctpDataEngine second;
      EXPECT_TRUE(ListedWithin("SctpTimerDriver", 1, 1000));
      const std::multiset<std::string> names = ThreadNames();
      for (const char* slow :
           {"SCTP timer", "SCTP/IP4 rcv", "SCTP/IP6 rcv"}) {
        EXPECT_EQ(0u, names.count(slow)) << slow;
      }
    }
    // The driver is joined when the last engine goes.
    EXPECT_TRUE(ListedWithin("SctpTimerDriver", 0, 1000));
  }
}

TEST(SctpDataThreadsTest, CallbacksRaceSendsResetsAndDeletion) {
  rtc::TestThread thread;
  SctpDataEngine engine;
  // Retransmissions within a few ms, so the timer thread is busy.
  usrsctp_sysctl_set_sctp_rto_min_default(5);
  usrsctp_sysctl_set_sctp_rto_initial_default(5);
  for (int round = 0; round < 50; ++round) {
    SCOPED_TRACE(round);
    std::unique_ptr<SctpDataMediaChannel> a(
        static_cast<SctpDataMediaChannel*>(engine.CreateChannel(DCT_SCTP)));
    std::unique_ptr<SctpDataMediaChannel> b(
        static_cast<SctpDataMediaChannel*>(engine.CreateChannel(DCT_SCTP)));
    DataMediaLink link(thread.thread(), a.get(), b.get());
    Counter counter;
    b->SignalDataReceived.connect(&counter, &Counter::OnData);
    b->SignalStreamClosedRemotely.connect(&counter, &Counter::OnClosed);
    // Every third packet is lost, so the timer thread retransmits.
    int packets = 0;
    link.set_filter([&packets](int, const rtc::Buffer&) {
      return ++packets % 3 == 0 ? DataMediaLink::kDrop
                                : DataMediaLink::kDeliver;
    });
    rtc::LogCapture capture(rtc::LS_VERBOSE);
    a->SetReceive(true);
    b->SetReceive(true);
    ASSERT_TRUE(a->SetSend(true));
    ASSERT_TRUE(b->SetSend(true));
    ASSERT_TRUE(thread.PumpUntil([&] {
      return capture.Count("Association change SCTP_COMM_UP") == 2;
    }));
    for (uint32_t sid : {1u, 2u}) {
      ASSERT_TRUE(a->AddSendStream(StreamParams::CreateLegacy(sid)));
      ASSERT_TRUE(b->AddSendStream(StreamParams::CreateLegacy(sid)));
    }
    SendDataParams params;
    params.ssrc = 1;
    params.ordered = true;
    for (int i = 0; i < 20; ++i)
      a->SendData(params, rtc::Buffer("message", 7));
    ASSERT_TRUE(thread.PumpUntil([&] { return counter.received == 20; }));
    EXPECT_TRUE(a->RemoveSendStream(2));
    ASSERT_TRUE(thread.PumpUntil([&] { return counter.closed == 1; }));

    // More data in flight, then b goes while a's timers retransmit to it
    // and b's own timers still hold work for it.
    for (int i = 0; i < 5; ++i)
      b->SendData(params, rtc::Buffer("reply", 5));
    for (int i = 0; i < 5; ++i)
      a->SendData(params, rtc::Buffer("late", 4));
    thread.thread()->ProcessMessages(0);
    link.Forget(b.get());
    b.reset();
    thread.PumpBriefly();
    link.Forget(a.get());
    a.reset();
  }
}

}  // namespace
}  // namespace cricket
