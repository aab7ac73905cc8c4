#include "talk/app/webrtc/statscollector_reports.h"

#include <string.h>

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/base/buffer.h"
#include "webrtc/base/sslidentity.h"
#include "webrtc/base/testing/log_capture.h"
#include "webrtc/ice/base/candidate.h"
#include "webrtc/ice/base/transportchannel.h"

namespace webrtc {
namespace {

// A certificate whose DER form is a few given bytes and whose digest under
// "sha-256" is those bytes themselves, so fingerprints are easy to write.
class FakeCertificate : public rtc::SSLCertificate {
 public:
  FakeCertificate(std::vector<uint8_t> der,
                  std::vector<std::vector<uint8_t>> chain,
                  std::string algorithm = "sha-256")
      : der_(std::move(der)), chain_(std::move(chain)),
        algorithm_(std::move(algorithm)) {}

  SSLCertificate* GetReference() const override {
    return new FakeCertificate(der_, chain_, algorithm_);
  }
  bool GetChain(rtc::SSLCertChain** chain) const override {
    if (chain_.empty())
      return false;
    std::vector<SSLCertificate*> certs;
    for (const auto& der : chain_)
      certs.push_back(new FakeCertificate(der, {}, algorithm_));
    *chain = new rtc::SSLCertChain(certs);
    return true;
  }
  std::string ToPEMString() const override { return std::string(); }
  void ToDER(rtc::Buffer* der_buffer) const override {
    der_buffer->SetData(der_.data(), der_.size());
  }
  bool GetSignatureDigestAlgorithm(std::string* algorithm) const override {
    *algorithm = algorithm_;
    return !algorithm_.empty();
  }
  bool ComputeDigest(const std::string& algorithm, unsigned char* digest,
                     size_t size, size_t* length) const override {
    if (algorithm != "sha-256" || size < der_.size())
      return false;
    memcpy(digest, der_.data(), der_.size());
    *length = der_.size();
    return true;
  }

 private:
  std::vector<uint8_t> der_;
  std::vector<std::vector<uint8_t>> chain_;
  std::string algorithm_;
};

std::string Text(const StatsReport* r, int name) {
  const StatsReport::Value* v = r->FindValue(name);
  return v ? v->ToString() : "<none>";
}

cricket::Candidate MakeCandidate(const std::string& id, const char* ip,
                                 int port, const std::string& type,
                                 const std::string& protocol, int network) {
  cricket::Candidate c;
  c.set_id(id);
  c.set_address(rtc::SocketAddress(ip, port));
  c.set_priority(2130706431u);
  c.set_type(type);
  c.set_protocol(protocol);
  c.set_network_type(network);
  return c;
}

TEST(StatsReportsTest, ThrottleAllowsOneUpdatePer50Ms) {
  EXPECT_TRUE(StatsUpdateDue(0.0, 1000.0));
  EXPECT_FALSE(StatsUpdateDue(1000.0, 1030.0));
  EXPECT_FALSE(StatsUpdateDue(1000.0, 1049.9));
  EXPECT_TRUE(StatsUpdateDue(1000.0, 1050.0));
  EXPECT_TRUE(StatsUpdateDue(1000.0, 1060.0));
}

TEST(StatsReportsTest, CandidateTypesAndAdapterTypes) {
  const char* types[][2] = {{"local", "host"},
                            {"stun", "serverreflexive"},
                            {"prflx", "peerreflexive"},
                            {"relay", "relayed"},
                            {"", "unknown"},
                            {"Local", "unknown"}};
  for (auto& t : types)
    EXPECT_STREQ(t[1], CandidateTypeToStatsType(t[0])) << t[0];
  const std::pair<int, const char*> adapters[] = {
      {0, "unknown"}, {1, "lan"}, {2, "wlan"}, {4, "wwan"},
      {8, "vpn"},     {16, "loopback"}, {3, ""}, {32, ""}};
  for (auto& a : adapters)
    EXPECT_STREQ(a.second, AdapterTypeToStatsType(a.first)) << a.first;
}

TEST(StatsReportsTest, ConnectionAndCandidateReports) {
  StatsCollection reports;
  StatsReport::Id component = StatsReport::NewChannelId("audio", 1);
  cricket::ConnectionInfo info;
  info.best_connection = true;
  info.readable = true;
  info.writable = false;
  info.rtt = 25;
  info.sent_total_bytes = 5000000000u;  // beyond 32 bits
  info.recv_total_bytes = 7;
  info.sent_total_packets = 3;
  info.sent_discarded_packets = 1;
  info.local_candidate =
      MakeCandidate("L1", "192.168.1.2", 5000, "local", "udp", 2);
  info.remote_candidate =
      MakeCandidate("R1", "10.0.0.9", 6000, "relay", "tcp", 1);

  StatsReport* pair = AddConnectionReport(&reports, "audio", 1, 0, component,
                                          info, 1234.0);
  EXPECT_EQ("Conn-audio-1-0", pair->id()->ToString());
  EXPECT_EQ(1234.0, pair->timestamp());
  struct {
    int name;
    const char* text;
  } expected[] = {{0, "true"},           {10, "true"},
                  {102, "false"},        {30, "Channel-audio-1"},
                  {73, "Cand-L1"},       {85, "Cand-R1"},
                  {3, "7"},              {4, "5000000000"},
                  {8, "3"},              {90, "25"},
                  {92, "1"},             {72, "192.168.1.2:5000"},
                  {84, "10.0.0.9:6000"}, {74, "local"},
                  {86, "relay"},         {99, "udp"}};
  for (auto& e : expected)
    EXPECT_EQ(e.text, Text(pair, e.name)) << e.name;
  EXPECT_EQ(StatsReport::Value::kInt64, pair->FindValue(8)->type());

  StatsReport* local = reports.Find(StatsReport::NewCandidateId(true, "L1"));
  StatsReport* remote = reports.Find(StatsReport::NewCandidateId(false, "R1"));
  ASSERT_TRUE(local && remote);
  EXPECT_EQ("wlan", Text(local, 25));
  EXPECT_EQ("<none>", Text(remote, 25));  // network type only for ours
  EXPECT_EQ("192.168.1.2", Text(local, 24));
  EXPECT_EQ("5000", Text(local, 26));
  EXPECT_EQ("2130706431", Text(local, 27));
  EXPECT_EQ("host", Text(local, 29));
  EXPECT_EQ("relayed", Text(remote, 29));
  EXPECT_EQ("tcp", Text(remote, 28));

  // A second pass replaces the pair's report in place but leaves existing
  // candidate reports as they were.
  info.best_connection = false;
  info.local_candidate.set_priority(1);
  StatsReport* again = AddConnectionReport(&reports, "audio", 1, 0, component,
                                           info, 2000.0);
  EXPECT_EQ(3u, reports.size());
  EXPECT_EQ("false", Text(again, 0));
  EXPECT_EQ(2000.0, again->timestamp());
  EXPECT_EQ(1234.0, local->timestamp());
  EXPECT_EQ("2130706431", Text(local, 27));
  EXPECT_EQ(again, *reports.begin());
}

TEST(StatsReportsTest, CertificateChainNamesIssuers) {
  StatsCollection reports;
  FakeCertificate leaf({0x01, 0x02}, {{0xAB}, {0xCD, 0xEF}});
  StatsReport* report = AddCertificateReports(&reports, &leaf, 99.0);
  ASSERT_TRUE(report);
  ASSERT_EQ(3u, reports.size());
  EXPECT_EQ("googCertificate_01:02", report->id()->ToString());
  EXPECT_EQ("01:02", Text(report, 52));
  EXPECT_EQ("sha-256", Text(report, 53));
  EXPECT_EQ("AQI=", Text(report, 43));  // base64 of 01 02
  EXPECT_EQ("googCertificate_AB", Text(report, 68));
  StatsReport* mid = reports.Find(StatsReport::NewTypedStringId(
      StatsReport::kStatsReportTypeCertificate, "AB"));
  StatsReport* root = reports.Find(StatsReport::NewTypedStringId(
      StatsReport::kStatsReportTypeCertificate, "CD:EF"));
  ASSERT_TRUE(mid && root);
  EXPECT_EQ("googCertificate_CD:EF", Text(mid, 68));
  EXPECT_EQ("<none>", Text(root, 68));
  EXPECT_EQ("ze8=", Text(root, 43));
  EXPECT_EQ(99.0, root->timestamp());

  FakeCertificate alone({0x05}, {});
  StatsReport* single = AddCertificateReports(&reports, &alone, 1.0);
  ASSERT_TRUE(single);
  EXPECT_EQ("<none>", Text(single, 68));

  FakeCertificate unknown_digest({0x06}, {}, "");
  EXPECT_EQ(nullptr, AddCertificateReports(&reports, &unknown_digest, 1.0));
  FakeCertificate md5({0x07}, {}, "md5");
  EXPECT_EQ(nullptr, AddCertificateReports(&reports, &md5, 1.0));
  EXPECT_EQ(4u, reports.size());
  EXPECT_EQ(nullptr, AddCertificateReports(&reports, nullptr, 1.0));
}

TEST(StatsReportsTest, DataChannelReportsAndUnknownState) {
  StatsCollection reports;
  const char* states[] = {"connecting", "open", "closing", "closed"};
  for (int s = 0; s < 4; ++s) {
    StatsReport* r = AddDataChannelReport(&reports, 3, "chat", "p", s, 5.0);
    ASSERT_TRUE(r);
    EXPECT_EQ("datachannel_3", r->id()->ToString());
    EXPECT_EQ(states[s], Text(r, 13));
    EXPECT_EQ(StatsReport::Value::kStaticString, r->FindValue(13)->type());
    EXPECT_EQ("chat", Text(r, 71));
    EXPECT_EQ("3", Text(r, 5));
    EXPECT_EQ("p", Text(r, 9));
  }
  EXPECT_EQ(1u, reports.size());
  rtc::LogCapture log(rtc::LS_WARNING);
  EXPECT_EQ(nullptr, AddDataChannelReport(&reports, 4, "x", "", 7, 5.0));
  EXPECT_TRUE(log.Contains("Unknown DataChannel state: 7"));
  EXPECT_EQ(1u, reports.size());
}

TEST(StatsReportsTest, TrackSelectionFiltersBySsrcTrackId) {
  StatsCollection reports;
  typedef StatsReport SR;
  reports.InsertNew(SR::NewTypedStringId(SR::kStatsReportTypeSession, "s1"));
  reports.InsertNew(SR::NewTypedStringId(SR::kStatsReportTypeTrack, "a"))
      ->AddString(97, std::string("a"));
  auto ssrc = [&](const char* ssrc, SR::StatsType type, SR::Direction dir,
                  const char* track) {
    SR* r = reports.InsertNew(SR::NewDirectionalId(type, ssrc, dir));
    r->AddString(97, std::string(track));
    return r;
  };
  SR* send_a = ssrc("1", SR::kStatsReportTypeSsrc, SR::kSend, "a");
  SR* recv_a = ssrc("2", SR::kStatsReportTypeSsrc, SR::kReceive, "a");
  ssrc("3", SR::kStatsReportTypeSsrc, SR::kSend, "b");
  ssrc("4", SR::kStatsReportTypeRemoteSsrc, SR::kSend, "a");
  reports.InsertNew(SR::NewBweId());

  std::vector<const StatsReport*> a = SelectTrackReports(reports, "s1", "a");
  ASSERT_EQ(4u, a.size());
  EXPECT_EQ("googLibjingleSession_s1", a[0]->id()->ToString());
  EXPECT_EQ("googTrack_a", a[1]->id()->ToString());
  EXPECT_EQ(send_a, a[2]);
  EXPECT_EQ(recv_a, a[3]);

  // A track without its own report gets only the session report.
  std::vector<const StatsReport*> b = SelectTrackReports(reports, "s1", "b");
  ASSERT_EQ(1u, b.size());
  EXPECT_EQ(SR::kStatsReportTypeSession, b[0]->type());
  EXPECT_TRUE(SelectTrackReports(reports, "other", "b").empty());
  EXPECT_EQ(reports.size(), SelectTrackReports(reports, "s1", "").size());
}

}  // namespace
}  // namespace webrtc
