/*
 * Checks stream and group handling through small streams built by hand, with SSRC numbers chosen
 * so that each result can be traced. It covers pairing of primary and secondary SSRCs, the
 * simulcast fallback, the exact text output, copying and comparison, and lookup and removal in a
 * vector. Output variables hold a marker value where a failed lookup must leave them alone.
 */
#include "talk/media/base/streamparams.h"

#include "gtest/gtest.h"

namespace cricket {
namespace {

TEST(StreamParamsTest, SecondarySsrcs) {
  StreamParams stream = StreamParams::CreateLegacy(1);
  // SSRC 7 is not in the stream, so neither the SSRC list nor the groups may change.
  EXPECT_FALSE(stream.AddSecondarySsrc("FID", 7, 8));
  EXPECT_EQ(1u, stream.ssrcs.size());
  EXPECT_TRUE(stream.ssrc_groups.empty());

  EXPECT_TRUE(stream.AddFidSsrc(1, 2));
  EXPECT_EQ((std::vector<uint32_t>{1, 2}), stream.ssrcs);
  uint32_t fid = 99;
  EXPECT_TRUE(stream.GetFidSsrc(1, &fid));
  EXPECT_EQ(2u, fid);
  // Reset so that the two failed lookups below can be seen to leave it alone.
  fid = 99;
  EXPECT_FALSE(stream.GetSecondarySsrc("fid", 1, &fid));  // Exact semantics.
  // 2 is in the group, but as the partner and not as the primary.
  EXPECT_FALSE(stream.GetFidSsrc(2, &fid));
  EXPECT_EQ(99u, fid);

  // A one-SSRC "FID" group gives no partner.
  StreamParams lone;
  lone.ssrcs = {5};
  lone.ssrc_groups.push_back(SsrcGroup("FID", {5}));
  EXPECT_FALSE(lone.GetFidSsrc(5, &fid));
  EXPECT_EQ(99u, fid);
}

// Primary 2 has no "FID" partner, so three primaries give only two partners, 11 and 13.
TEST(StreamParamsTest, FidAndPrimarySsrcs) {
  StreamParams stream;
  stream.ssrcs = {1, 2, 3};
  stream.ssrc_groups.push_back(SsrcGroup("SIM", {1, 2, 3}));
  // Also appends 11 to the SSRC list, but the "SIM" group stays 1, 2, 3, and that group is what
  // GetPrimarySsrcs() reads.
  stream.AddFidSsrc(1, 11);
  stream.AddFidSsrc(3, 13);
  std::vector<uint32_t> primaries;
  stream.GetPrimarySsrcs(&primaries);
  EXPECT_EQ((std::vector<uint32_t>{1, 2, 3}), primaries);
  std::vector<uint32_t> fids;
  stream.GetFidSsrcs(primaries, &fids);
  EXPECT_EQ((std::vector<uint32_t>{11, 13}), fids);

  StreamParams empty;
  std::vector<uint32_t> out;
  // With neither SSRCs nor groups, the fallback still yields one entry, 0.
  empty.GetPrimarySsrcs(&out);
  EXPECT_EQ((std::vector<uint32_t>{0}), out);

  StreamParams empty_sim = StreamParams::CreateLegacy(4);
  // An empty "SIM" group counts as none, so the result is the first SSRC, 4.
  empty_sim.ssrc_groups.push_back(SsrcGroup("SIM", {}));
  EXPECT_EQ(nullptr, empty_sim.get_ssrc_group("SIM"));
  out.clear();
  empty_sim.GetPrimarySsrcs(&out);
  EXPECT_EQ((std::vector<uint32_t>{4}), out);
}

// The strings are compared whole, so separators, field order and the omission of empty fields are
// all fixed here.
TEST(StreamParamsTest, TextForms) {
  EXPECT_EQ("{ssrcs:[];ssrc_groups:;}", StreamParams().ToString());
  EXPECT_EQ("{semantics:FID;ssrcs:[1,2]}", SsrcGroup("FID", {1, 2}).ToString());
  EXPECT_EQ("ssrcs:[]", SsrcsToString({}));
  StreamParams stream;
  stream.id = "a";
  stream.ssrcs = {1};
  stream.AddFidSsrc(1, 2);
  stream.cname = "c";
  stream.sync_label = "s";
  stream.payload = 100;
  EXPECT_EQ(
      "{id:a;ssrcs:[1,2];ssrc_groups:{semantics:FID;ssrcs:[1,2]};cname:c;"
      "sync_label:spayload:100}",
      stream.ToString());
  StreamParams full;
  full.groupid = "g";
  full.ssrc_groups = {SsrcGroup("SIM", {1}), SsrcGroup("FID", {1, 2})};
  full.type = "t";
  full.display = "d";
  // Not zero, so it must be printed.
  full.payload = -1;
  EXPECT_EQ(
      "{groupid:g;ssrcs:[];ssrc_groups:{semantics:SIM;ssrcs:[1]},"
      "{semantics:FID;ssrcs:[1,2]};type:t;display:d;payload:-1}",
      full.ToString());
}

TEST(StreamParamsTest, CopiesEveryFieldIncludingPayload) {
  StreamParams stream;
  stream.groupid = "g";
  stream.id = "i";
  stream.ssrcs = {1, 2};
  stream.ssrc_groups.push_back(SsrcGroup("FID", {1, 2}));
  stream.type = "t";
  stream.display = "d";
  stream.cname = "c";
  stream.sync_label = "s";
  stream.payload = 120;
  StreamParams copy(stream);
  EXPECT_EQ(stream, copy);
  StreamParams assigned;
  assigned = stream;
  EXPECT_EQ(stream, assigned);
  EXPECT_EQ(120, assigned.payload);
  // Changes one field only, which shows that the comparison includes the payload.
  assigned.payload = 0;
  EXPECT_NE(stream, assigned);
}

// Streams a and b both hold SSRC 2, a as a "FID" partner and b as its first SSRC. Lookup must
// return a, while removal must take both.
TEST(StreamParamsTest, LookupAndRemoveBySsrc) {
  StreamParamsVec streams;
  StreamParams a = StreamParams::CreateLegacy(1);
  a.id = "a";
  a.AddFidSsrc(1, 2);
  StreamParams b = StreamParams::CreateLegacy(2);
  b.id = "b";
  StreamParams c = StreamParams::CreateLegacy(3);
  c.id = "c";
  streams = {a, b, c};
  StreamParams found;
  EXPECT_TRUE(GetStreamBySsrc(streams, 2, &found));
  EXPECT_EQ("a", found.id);  // The first holder wins.
  // A null output turns the lookup into a plain existence test.
  EXPECT_TRUE(GetStreamBySsrc(streams, 3, nullptr));
  EXPECT_FALSE(GetStreamBySsrc(streams, 4, &found));
  EXPECT_EQ("a", found.id);
  EXPECT_EQ(nullptr, GetStreamBySsrc(streams, 4));

  EXPECT_TRUE(RemoveStreamBySsrc(&streams, 2));
  ASSERT_EQ(1u, streams.size());
  EXPECT_EQ("c", streams[0].id);
  // Nothing holds 2 any more, so a second removal reports false.
  EXPECT_FALSE(RemoveStreamBySsrc(&streams, 2));
}

}  // namespace
}  // namespace cricket
