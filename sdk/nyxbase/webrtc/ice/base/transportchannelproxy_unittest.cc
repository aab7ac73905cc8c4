#include "webrtc/ice/base/transportchannelproxy.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "webrtc/base/testing/fake_clock.h"
#include "webrtc/base/testing/log_capture.h"
#include "webrtc/base/testing/scoped_current_thread.h"
#include "webrtc/base/testing/virtualsocketserver.h"
#include "webrtc/base/thread.h"
#include "webrtc/ice/base/testing/fake_transport_channel.h"
#include "webrtc/ice/base/testing/fake_transport.h"

namespace cricket {
namespace {

using testing::FakeTransportChannel;

// Owns fake channels by component, as a transport owns its channels.
class FakeOwner : public testing::FakeTransport {
 public:
  FakeOwner() : testing::FakeTransport(rtc::Thread::Current(), "audio") {}
  FakeTransportChannel* Create(int component) {
    return static_cast<FakeTransportChannel*>(CreateChannel(component));
  }
  const std::vector<int>& destroyed() const { return destroyed_components(); }
};

class TransportChannelProxyTest : public ::testing::Test,
                                  public sigslot::has_slots<> {
 protected:
  TransportChannelProxyTest()
      : vss_(&clock_), thread_(&vss_), current_(&thread_) {
    proxy_.reset(new TransportChannelProxy("audio", 1));
    proxy_->SignalWritableState.connect(
        this, &TransportChannelProxyTest::OnWritable);
    proxy_->SignalReadyToSend.connect(this,
                                      &TransportChannelProxyTest::OnReady);
    proxy_->SignalReadPacket.connect(this, &TransportChannelProxyTest::OnRead);
  }
  void OnWritable(TransportChannel*) { events_.push_back("writable"); }
  void OnReady(TransportChannel*) { events_.push_back("ready"); }
  void OnRead(TransportChannel*,
              const char* data,
              size_t size,
              const rtc::PacketTime&,
              int flags) {
    events_.push_back(std::string(data, size) + "/" + std::to_string(flags));
  }

  rtc::ScopedFakeClock clock_;
  rtc::VirtualSocketServer vss_;
  rtc::Thread thread_;
  rtc::ScopedCurrentThread current_;
  FakeOwner owner_;
  std::unique_ptr<TransportChannelProxy> proxy_;
  std::vector<std::string> events_;
};

TEST_F(TransportChannelProxyTest, DefaultsWithoutImplementation) {
  rtc::PacketOptions options;
  EXPECT_EQ(-1, proxy_->SendPacket("x", 1, options, 0));
  EXPECT_EQ(ICE_ROLE_UNKNOWN, proxy_->GetIceRole());
  EXPECT_EQ(STATE_CONNECTING, proxy_->GetState());
  EXPECT_EQ(0, proxy_->GetError());
  ConnectionInfos infos;
  EXPECT_FALSE(proxy_->GetStats(&infos));
  EXPECT_FALSE(proxy_->IsDtlsActive());
  rtc::SSLRole role;
  EXPECT_FALSE(proxy_->GetSslRole(&role));
  EXPECT_FALSE(proxy_->SetSslRole(rtc::SSL_CLIENT));
  std::string cipher;
  EXPECT_FALSE(proxy_->GetSrtpCipher(&cipher));
  EXPECT_FALSE(proxy_->GetSslCipher(&cipher));
  uint8_t out[4];
  EXPECT_FALSE(proxy_->ExportKeyingMaterial("l", nullptr, 0, false, out, 4));
  EXPECT_TRUE(proxy_->SetSrtpCiphers({"AES_CM_128_HMAC_SHA1_80"}));
  EXPECT_EQ("Channel[audio|1|__]", proxy_->ToString());
}

TEST_F(TransportChannelProxyTest, RecordedOptionsAndCiphersReachTheImplInOrder) {
  EXPECT_EQ(0, proxy_->SetOption(rtc::Socket::OPT_RCVBUF, 1000));
  EXPECT_EQ(0, proxy_->SetOption(rtc::Socket::OPT_SNDBUF, 2000));
  EXPECT_EQ(0, proxy_->SetOption(rtc::Socket::OPT_RCVBUF, 3000));
  int value = 0;
  ASSERT_TRUE(proxy_->GetOption(rtc::Socket::OPT_RCVBUF, &value));
  EXPECT_EQ(3000, value);  // the value set last
  EXPECT_FALSE(proxy_->GetOption(rtc::Socket::OPT_DSCP, &value));
  proxy_->SetSrtpCiphers({"AES_CM_128_HMAC_SHA1_80", "AES_CM_128_HMAC_SHA1_32"});

  FakeTransportChannel* impl = owner_.Create(1);
  proxy_->SetImplementation(impl);
  ASSERT_EQ(3u, impl->options().size());
  EXPECT_EQ(rtc::Socket::OPT_RCVBUF, impl->options()[0].first);
  EXPECT_EQ(1000, impl->options()[0].second);
  EXPECT_EQ(rtc::Socket::OPT_SNDBUF, impl->options()[1].first);
  EXPECT_EQ(3000, impl->options()[2].second);
  EXPECT_EQ(2u, impl->srtp_ciphers().size());
  ASSERT_TRUE(proxy_->GetOption(rtc::Socket::OPT_RCVBUF, &value));
  EXPECT_EQ(3000, value);
}

TEST_F(TransportChannelProxyTest, FlagsFollowOnlyAfterThePostedUpdate) {
  FakeTransportChannel* impl = owner_.Create(1);
  impl->SetWritable(true);
  impl->SetReadable(true);
  proxy_->SetImplementation(impl);
  EXPECT_FALSE(proxy_->writable());
  EXPECT_TRUE(events_.empty());
  thread_.ProcessMessages(0);
  EXPECT_TRUE(proxy_->writable());
  EXPECT_TRUE(proxy_->readable());
  EXPECT_EQ("Channel[audio|1|RW]", proxy_->ToString());
  ASSERT_EQ(2u, events_.size());
  EXPECT_EQ("ready", events_[0]);
  EXPECT_EQ("writable", events_[1]);

  // Later changes and packets are forwarded at once.
  impl->SetWritable(false);
  EXPECT_FALSE(proxy_->writable());
  impl->Deliver("rtp", 1);
  EXPECT_EQ("rtp/1", events_.back());
  rtc::PacketOptions options;
  EXPECT_EQ(3, proxy_->SendPacket("abc", 3, options, 0));
  EXPECT_EQ(1u, impl->sent().size());
}

TEST_F(TransportChannelProxyTest, ReplacingDestroysTheOldImplThroughItsOwner) {
  FakeTransportChannel* first = owner_.Create(1);
  proxy_->SetImplementation(first);
  {
    rtc::LogCapture capture(rtc::LS_WARNING);
    proxy_->SetImplementation(first);
    EXPECT_TRUE(capture.Contains(
        "Ignored TransportChannelProxy::SetImplementation call with a same "
        "impl as the existing one."));
  }
  EXPECT_TRUE(owner_.destroyed().empty());

  FakeOwner other;
  FakeTransportChannel* second = other.Create(1);
  proxy_->SetImplementation(second);
  ASSERT_EQ(1u, owner_.destroyed().size());
  EXPECT_EQ(1, owner_.destroyed()[0]);
  EXPECT_EQ(second, proxy_->impl());

  proxy_->DisConnect();
  EXPECT_EQ(1, second->disconnects());
  proxy_.reset();
  EXPECT_EQ(1u, other.destroyed().size());
  thread_.ProcessMessages(0);  // the update posted for |second| is gone
}

}  // namespace
}  // namespace cricket
