#include "webrtc/ice/base/transportdescriptionfactory.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "webrtc/base/sslidentity.h"
#include "webrtc/base/testing/log_capture.h"

namespace cricket {
namespace {

class TransportDescriptionFactoryTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { identity_ = rtc::SSLIdentity::Generate("tdf"); }
  static void TearDownTestSuite() {
    delete identity_;
    identity_ = nullptr;
  }

  // An offer of a factory with |protocol| and |secure|.
  static std::unique_ptr<TransportDescription> Offer(IceProtocolType protocol,
                                                     SecurePolicy secure) {
    TransportDescriptionFactory f;
    f.set_protocol(protocol);
    f.set_secure(secure);
    f.set_identity(identity_);
    return std::unique_ptr<TransportDescription>(
        f.CreateOffer(TransportOptions(), nullptr));
  }

  static rtc::SSLIdentity* identity_;
};

rtc::SSLIdentity* TransportDescriptionFactoryTest::identity_ = nullptr;

TEST_F(TransportDescriptionFactoryTest, OffersPerDialect) {
  struct Case {
    IceProtocolType protocol;
    const char* type;
    bool gice_option;
  } cases[] = {
      {ICEPROTO_RFC5245, NS_JINGLE_ICE_UDP, false},
      {ICEPROTO_HYBRID, NS_JINGLE_ICE_UDP, true},
      {ICEPROTO_LEGACY, NS_GINGLE_P2P, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.protocol);
    std::unique_ptr<TransportDescription> offer =
        Offer(c.protocol, SEC_DISABLED);
    ASSERT_TRUE(offer);
    EXPECT_EQ(c.type, offer->transport_type);
    EXPECT_EQ(c.gice_option, offer->HasOption("google-ice"));
    EXPECT_EQ(c.gice_option ? 1u : 0u, offer->transport_options.size());
    EXPECT_EQ(16u, offer->ice_ufrag.size());
    EXPECT_EQ(24u, offer->ice_pwd.size());
    EXPECT_FALSE(offer->identity_fingerprint);
  }
  TransportDescriptionFactory f;
  EXPECT_EQ(ICEPROTO_RFC5245, f.protocol());
}

TEST_F(TransportDescriptionFactoryTest, CredentialsAreKeptUnlessRestarted) {
  TransportDescriptionFactory f;
  std::unique_ptr<TransportDescription> a(
      f.CreateOffer(TransportOptions(), nullptr));
  std::unique_ptr<TransportDescription> b(
      f.CreateOffer(TransportOptions(), nullptr));
  EXPECT_NE(a->ice_ufrag, b->ice_ufrag);
  EXPECT_NE(a->ice_pwd, b->ice_pwd);
  std::unique_ptr<TransportDescription> kept(
      f.CreateOffer(TransportOptions(), a.get()));
  EXPECT_EQ(a->ice_ufrag, kept->ice_ufrag);
  EXPECT_EQ(a->ice_pwd, kept->ice_pwd);
  TransportOptions restart;
  restart.ice_restart = true;
  std::unique_ptr<TransportDescription> fresh(f.CreateOffer(restart, a.get()));
  EXPECT_NE(a->ice_ufrag, fresh->ice_ufrag);
  std::unique_ptr<TransportDescription> answer(
      f.CreateAnswer(b.get(), TransportOptions(), a.get()));
  EXPECT_EQ(a->ice_pwd, answer->ice_pwd);
}

TEST_F(TransportDescriptionFactoryTest, AnswerCompatibility) {
  struct Case {
    const char* name;
    IceProtocolType offerer;  // -1 below: no offer
    bool has_offer;
    IceProtocolType answerer;
    const char* answer_type;  // null: no answer
  } cases[] = {
      {"ice to ice", ICEPROTO_RFC5245, true, ICEPROTO_RFC5245, NS_JINGLE_ICE_UDP},
      {"ice to hybrid", ICEPROTO_RFC5245, true, ICEPROTO_HYBRID, NS_JINGLE_ICE_UDP},
      {"ice to legacy", ICEPROTO_RFC5245, true, ICEPROTO_LEGACY, nullptr},
      {"hybrid to legacy", ICEPROTO_HYBRID, true, ICEPROTO_LEGACY, NS_GINGLE_P2P},
      {"hybrid to ice", ICEPROTO_HYBRID, true, ICEPROTO_RFC5245, NS_JINGLE_ICE_UDP},
      {"legacy to ice", ICEPROTO_LEGACY, true, ICEPROTO_RFC5245, nullptr},
      {"legacy to hybrid", ICEPROTO_LEGACY, true, ICEPROTO_HYBRID, NS_GINGLE_P2P},
      {"legacy to legacy", ICEPROTO_LEGACY, true, ICEPROTO_LEGACY, NS_GINGLE_P2P},
      {"none to ice", ICEPROTO_RFC5245, false, ICEPROTO_RFC5245, nullptr},
      {"none to hybrid", ICEPROTO_RFC5245, false, ICEPROTO_HYBRID, NS_GINGLE_P2P},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rtc::LogCapture log(rtc::LS_WARNING);
    std::unique_ptr<TransportDescription> offer =
        c.has_offer ? Offer(c.offerer, SEC_DISABLED) : nullptr;
    TransportDescriptionFactory f;
    f.set_protocol(c.answerer);
    std::unique_ptr<TransportDescription> answer(
        f.CreateAnswer(offer.get(), TransportOptions(), nullptr));
    if (!c.answer_type) {
      EXPECT_FALSE(answer);
      EXPECT_TRUE(log.Contains("Failed to create TransportDescription answer "
                               "because of incompatible transport types"));
      continue;
    }
    ASSERT_TRUE(answer);
    EXPECT_EQ(c.answer_type, answer->transport_type);
    EXPECT_TRUE(answer->transport_options.empty());
  }
}

TEST_F(TransportDescriptionFactoryTest, DtlsRoles) {
  std::unique_ptr<TransportDescription> offer =
      Offer(ICEPROTO_RFC5245, SEC_ENABLED);
  ASSERT_TRUE(offer);
  ASSERT_TRUE(offer->identity_fingerprint);
  EXPECT_EQ(CONNECTIONROLE_ACTPASS, offer->connection_role);
  std::string alg;
  ASSERT_TRUE(identity_->certificate().GetSignatureDigestAlgorithm(&alg));
  EXPECT_EQ(alg, offer->identity_fingerprint->algorithm);

  struct Case {
    const char* name;
    SecurePolicy secure;
    bool prefer_passive;
    bool fingerprint;
    ConnectionRole role;
  } cases[] = {
      {"enabled", SEC_ENABLED, false, true, CONNECTIONROLE_ACTIVE},
      {"enabled, passive preferred", SEC_ENABLED, true, true,
       CONNECTIONROLE_PASSIVE},
      {"required", SEC_REQUIRED, false, true, CONNECTIONROLE_ACTIVE},
      {"disabled", SEC_DISABLED, false, false, CONNECTIONROLE_NONE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TransportDescriptionFactory f;
    f.set_secure(c.secure);
    f.set_identity(identity_);
    TransportOptions options;
    options.prefer_passive_role = c.prefer_passive;
    std::unique_ptr<TransportDescription> answer(
        f.CreateAnswer(offer.get(), options, nullptr));
    ASSERT_TRUE(answer);
    EXPECT_EQ(c.fingerprint, answer->identity_fingerprint != nullptr);
    EXPECT_EQ(c.role, answer->connection_role);
  }
}

TEST_F(TransportDescriptionFactoryTest, SecurityFailures) {
  rtc::LogCapture log(rtc::LS_WARNING);
  std::unique_ptr<TransportDescription> plain =
      Offer(ICEPROTO_RFC5245, SEC_DISABLED);
  TransportDescriptionFactory required;
  required.set_secure(SEC_REQUIRED);
  required.set_identity(identity_);
  EXPECT_EQ(nullptr,
            required.CreateAnswer(plain.get(), TransportOptions(), nullptr));
  EXPECT_TRUE(log.Contains("Failed to create TransportDescription answer "
                           "because of incompatible security settings"));
  // Without an identity there is no secure offer.
  TransportDescriptionFactory no_identity;
  no_identity.set_secure(SEC_ENABLED);
  EXPECT_EQ(nullptr, no_identity.CreateOffer(TransportOptions(), nullptr));
  EXPECT_TRUE(log.Contains("Cannot create identity digest with no identity"));
  // An enabled factory answers a plain offer without a fingerprint.
  TransportDescriptionFactory enabled;
  enabled.set_secure(SEC_ENABLED);
  std::unique_ptr<TransportDescription> answer(
      enabled.CreateAnswer(plain.get(), TransportOptions(), nullptr));
  ASSERT_TRUE(answer);
  EXPECT_FALSE(answer->identity_fingerprint);
}

}  // namespace
}  // namespace cricket
