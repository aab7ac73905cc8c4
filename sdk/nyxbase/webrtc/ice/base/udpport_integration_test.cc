// The UDP and STUN ports against coturn on 127.0.0.1: the reflexive address
// coturn reports is the socket's own, so a UDP port keeps its one host
// candidate and a STUN port offers it as "stun".

#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "nyx_os/testing/outside_tool.h"
#include "webrtc/base/network.h"
#include "webrtc/base/physicalsocketserver.h"
#include "webrtc/base/testing/scoped_current_thread.h"
#include "webrtc/base/thread.h"
#include "webrtc/ice/base/basicpacketsocketfactory.h"
#include "webrtc/ice/base/testing/turnserver_launcher.h"
#include "webrtc/ice/base/udpport.h"

namespace cricket {
namespace {

using testing::TurnServerLauncher;

// Runs the ports over real loopback sockets, so the tests depend on real time and on an installed
// coturn.
class UDPPortCoturnTest : public ::testing::Test,
                          public sigslot::has_slots<> {
 public:
  // The members are built in declaration order: the thread needs the socket server, and the
  // factory needs the thread. Reordering the fields below would hand out objects that do not exist
  // yet.
  UDPPortCoturnTest()
      : thread_(&pss_),
        current_(&thread_),
        factory_(&thread_),
        network_("lo", "Loopback", rtc::IPAddress(INADDR_LOOPBACK), 8) {}

  void SetUp() override {
    // Comes before the launch, so a machine without coturn is dealt with here rather than by a
    // failed Start().
    NYX_REQUIRE_TOOL(TurnServerLauncher::Available(), "coturn");
    ASSERT_TRUE(turn_.Start(TurnServerLauncher::Options())) << turn_.Log();
  }

  // Runs the thread until |done| or 5 s.
  bool RunUntil(std::function<bool()> done) {
    // Checks before each slice of 50 ms, so it returns soon after the condition holds; 100 slices
    // make the 5 s limit.
    for (int i = 0; i < 100 && !done(); ++i)
      thread_.ProcessMessages(50);
    return done();
  }

  void OnComplete(Port*) { ++completes_; }
  // Counted apart from completions, while the tests wait for the sum of both. A failing port thus
  // ends the wait at once instead of using up the 5 s.
  void OnError(Port*) { ++errors_; }

  rtc::PhysicalSocketServer pss_;
  rtc::Thread thread_;
  rtc::ScopedCurrentThread current_;
  rtc::BasicPacketSocketFactory factory_;
  rtc::Network network_;
  TurnServerLauncher turn_;
  int completes_ = 0;
  int errors_ = 0;
};

TEST_F(UDPPortCoturnTest, UdpPortKeepsOneCandidateForItsOwnReflexiveAddress) {
  std::unique_ptr<UDPPort> port(
      UDPPort::Create(&thread_, &factory_, &network_,
                      rtc::IPAddress(INADDR_LOOPBACK), 0, 0, "ufrag",
                      "password-password-passw", ""));
  ASSERT_TRUE(port);
  // Has to precede PrepareAddress(): with an empty set the port would complete without asking
  // coturn at all.
  port->SetServerAddresses({turn_.udp_address()});
  port->SignalPortComplete.connect(this, &UDPPortCoturnTest::OnComplete);
  port->SignalPortError.connect(this, &UDPPortCoturnTest::OnError);
  port->PrepareAddress();
  ASSERT_TRUE(RunUntil([&] { return completes_ + errors_ > 0; }));
  EXPECT_EQ(1, completes_);
  EXPECT_EQ(0, errors_);
  // The reported address equals the host candidate, so HasCandidateWithAddress() suppresses a
  // second one.
  ASSERT_EQ(1u, port->Candidates().size());
  EXPECT_EQ(LOCAL_PORT_TYPE, port->Candidates()[0].type());
}

TEST_F(UDPPortCoturnTest, StunPortOffersTheReflexiveAddress) {
  std::unique_ptr<StunPort> port(StunPort::Create(
      &thread_, &factory_, &network_, rtc::IPAddress(INADDR_LOOPBACK), 0, 0,
      "ufrag", "password-password-passw", {turn_.udp_address()}, ""));
  ASSERT_TRUE(port);
  port->SignalPortComplete.connect(this, &UDPPortCoturnTest::OnComplete);
  port->SignalPortError.connect(this, &UDPPortCoturnTest::OnError);
  port->PrepareAddress();
  ASSERT_TRUE(RunUntil([&] { return completes_ + errors_ > 0; }));
  EXPECT_EQ(1, completes_);
  // The same report is kept here, because no host candidate exists for it to duplicate.
  ASSERT_EQ(1u, port->Candidates().size());
  const Candidate& c = port->Candidates()[0];
  EXPECT_EQ(STUN_PORT_TYPE, c.type());
  EXPECT_EQ(port->GetLocalAddress(), c.address());
  // With no NAT in between, the candidate and its related address are both the socket's own
  // address.
  EXPECT_EQ(port->GetLocalAddress(), c.related_address());
}

}  // namespace
}  // namespace cricket
