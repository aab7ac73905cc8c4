/*
 * Checks the statistics types through their public interface: names and text forms, identifier
 * equality, which value survives a repeated add, and list order and ownership. Several checks
 * compare FindValue pointers from before and after an add, because an unchanged pointer shows that
 * the held value was kept. Others assert exact reference counts, so an extra Id copy in those
 * tests would change the expected numbers.
 */
#include "talk/app/webrtc/statstypes.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace webrtc {
namespace {

typedef StatsReport SR;

TEST(StatsReportTypes, KindNamesAndOutOfRange) {
  const char* expected[] = {
      "googLibjingleSession", "transport",       "googComponent",
      "googCandidatePair",    "VideoBwe",        "ssrc",
      "remoteSsrc",           "googTrack",       "localcandidate",
      "remotecandidate",      "googCertificate", "datachannel"};
  for (int i = 0; i < 12; ++i)
    EXPECT_STREQ(expected[i], SR::TypeToString(static_cast<SR::StatsType>(i)));
  // The first code past the table, which pins the upper bound of the range check.
  EXPECT_EQ(nullptr, SR::TypeToString(static_cast<SR::StatsType>(12)));
  // The highest value the type holds, unnamed as well.
  EXPECT_EQ(nullptr, SR::TypeToString(static_cast<SR::StatsType>(15)));
  // A report of an unnamed kind can still be built; only its name is null.
  SR report(SR::NewTypedIntId(static_cast<SR::StatsType>(12), 1));
  EXPECT_EQ(nullptr, report.TypeName());
}

TEST(StatsReportTypes, IdentifierTextFormsAndKinds) {
  struct Case {
    SR::Id id;
    const char* text;
    SR::StatsType kind;
  } cases[] = {
      {SR::NewBweId(), "bweforvideo", SR::kStatsReportTypeBwe},
      {SR::NewTypedStringId(SR::kStatsReportTypeTrack, "t1"), "googTrack_t1",
       SR::kStatsReportTypeTrack},
      {SR::NewTypedIntId(SR::kStatsReportTypeDataChannel, 3), "datachannel_3",
       SR::kStatsReportTypeDataChannel},
      {SR::NewTypedIntId(SR::kStatsReportTypeDataChannel, -7),
       "datachannel_-7", SR::kStatsReportTypeDataChannel},
      {SR::NewDirectionalId(SR::kStatsReportTypeSsrc, "123", SR::kReceive),
       "ssrc_123_recv", SR::kStatsReportTypeSsrc},
      {SR::NewDirectionalId(SR::kStatsReportTypeSsrc, "123", SR::kSend),
       "ssrc_123_send", SR::kStatsReportTypeSsrc},
      {SR::NewCandidateId(true, "abc"), "Cand-abc",
       SR::kStatsReportTypeIceLocalCandidate},
      {SR::NewCandidateId(false, "abc"), "Cand-abc",
       SR::kStatsReportTypeIceRemoteCandidate},
      {SR::NewChannelId("audio", 1), "Channel-audio-1",
       SR::kStatsReportTypeComponent},
      {SR::NewConnectionId("audio", 1, 0), "Conn-audio-1-0",
       SR::kStatsReportTypeCandidatePair},
  };
  for (const Case& c : cases) {
    // Names the failing row, since all rows share the same check lines.
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.text, c.id->ToString());
    EXPECT_EQ(c.kind, c.id->type());
    // The row holds the sole reference, so the New functions leave none behind.
    EXPECT_TRUE(c.id->HasOneRef());
  }
}

TEST(StatsReportTypes, IdentifierEquality) {
  // The two sides are separate objects, so equality must come from type and fields, not from the
  // address.
  EXPECT_TRUE(SR::NewBweId()->Equals(*SR::NewBweId()));
  EXPECT_TRUE(SR::NewConnectionId("a", 1, 2)->Equals(
      *SR::NewConnectionId("a", 1, 2)));
  // Each field takes part in the comparison.
  std::vector<SR::Id> distinct = {
      SR::NewConnectionId("a", 1, 2), SR::NewConnectionId("b", 1, 2),
      SR::NewConnectionId("a", 2, 2), SR::NewConnectionId("a", 1, 3),
      SR::NewChannelId("a", 1),       SR::NewChannelId("a", 2),
      SR::NewCandidateId(true, "x"),  SR::NewCandidateId(false, "x"),
      SR::NewCandidateId(true, "y"),
      SR::NewDirectionalId(SR::kStatsReportTypeSsrc, "1", SR::kSend),
      SR::NewDirectionalId(SR::kStatsReportTypeSsrc, "1", SR::kReceive),
      SR::NewDirectionalId(SR::kStatsReportTypeRemoteSsrc, "1", SR::kSend),
      SR::NewTypedIntId(SR::kStatsReportTypeDataChannel, 1),
      SR::NewTypedIntId(SR::kStatsReportTypeDataChannel, 2),
      SR::NewTypedStringId(SR::kStatsReportTypeTrack, "1"),
      SR::NewTypedStringId(SR::kStatsReportTypeTrack, "2"),
      SR::NewBweId()};
  // Runs over each pair in both orders, so it also checks that the comparison is symmetric and
  // that an identifier equals itself.
  for (size_t i = 0; i < distinct.size(); ++i) {
    for (size_t j = 0; j < distinct.size(); ++j) {
      EXPECT_EQ(i == j, distinct[i]->Equals(*distinct[j]))
          << distinct[i]->ToString() << " vs " << distinct[j]->ToString();
    }
  }
}

TEST(StatsReportTypes, AddKeepsEqualValuesAcrossIntWidths) {
  SR r(SR::NewBweId());
  // The type found afterwards tells which add won, because a dropped value leaves the earlier type
  // in place.
  r.AddInt64(1, 5);
  r.AddInt(1, 5);  // same number: the int64 stays
  EXPECT_EQ(SR::Value::kInt64, r.FindValue(1)->type());
  r.AddInt(2, -1);
  r.AddInt64(2, -1);  // sign-extended equal: the int stays
  EXPECT_EQ(SR::Value::kInt, r.FindValue(2)->type());
  // The int64 compares by its low 32 bits against an int.
  r.AddInt64(2, 0x1FFFFFFFFLL);
  EXPECT_EQ(SR::Value::kInt, r.FindValue(2)->type());
  // 7 differs from the held -1 even in the low 32 bits, so the value is replaced and its type
  // becomes int64.
  r.AddInt64(2, 7);
  ASSERT_EQ(SR::Value::kInt64, r.FindValue(2)->type());
  EXPECT_EQ(7, r.FindValue(2)->int64_val());
  // The opposite change of type: 6 differs from the held int64 5, so an int takes its place.
  r.AddInt(1, 6);
  EXPECT_EQ(SR::Value::kInt, r.FindValue(1)->type());
  EXPECT_EQ("6", r.FindValue(1)->ToString());
}

TEST(StatsReportTypes, StringsAndStaticStrings) {
  static const char kHost[] = "host";
  // A separate buffer guarantees a second address for the same text, whereas a compiler may merge
  // equal literals. The report keeps the bare pointer, so this string must stay alive and
  // unmodified while it is read.
  std::string other_copy = "host";
  const char* other_address = other_copy.c_str();
  SR r(SR::NewBweId());

  r.AddString(1, kHost);
  const SR::Value* first = r.FindValue(1);
  r.AddString(1, kHost);  // same pointer: nothing changes
  EXPECT_EQ(first, r.FindValue(1));
  r.AddString(1, std::string("host"));  // owned string with equal text
  EXPECT_EQ(first, r.FindValue(1));
  r.AddString(1, other_address);  // equal text at another address
  // |first| no longer points to a live value, so only its address is compared. Reuse can't make
  // the two equal, because the new value was allocated before the old one was released.
  ASSERT_NE(first, r.FindValue(1));
  EXPECT_EQ(other_address, r.FindValue(1)->static_string_val());

  r.AddString(2, std::string("abc"));
  const SR::Value* owned = r.FindValue(2);
  r.AddString(2, std::string("abc"));
  EXPECT_EQ(owned, r.FindValue(2));
  // Differs in the last letter only, so the whole text has to be compared.
  r.AddString(2, std::string("abd"));
  EXPECT_EQ("abd", r.FindValue(2)->string_val());
}

TEST(StatsReportTypes, ValueTextAndOtherKinds) {
  SR r(SR::NewBweId());
  r.AddFloat(1, 0.1f);
  // Seven digits, one more than the stream prints by default, which forces rounding and exponent
  // form.
  r.AddFloat(2, 1234567.0f);
  r.AddBoolean(3, true);
  r.AddBoolean(4, false);
  // Lies outside the 32-bit range, so narrowing on the way in or out would show in the text.
  r.AddInt64(5, -9000000000LL);
  SR::Id conn = SR::NewConnectionId("video", 2, 1);
  r.AddId(6, conn);
  EXPECT_EQ(2, conn->RefCount());  // the value holds its own reference
  EXPECT_EQ("0.1", r.FindValue(1)->ToString());
  EXPECT_EQ("1.23457e+06", r.FindValue(2)->ToString());
  EXPECT_EQ("true", r.FindValue(3)->ToString());
  EXPECT_EQ("false", r.FindValue(4)->ToString());
  EXPECT_EQ("-9000000000", r.FindValue(5)->ToString());
  EXPECT_EQ("Conn-video-2-1", r.FindValue(6)->ToString());
  EXPECT_EQ(nullptr, r.FindValue(7));

  const SR::Value* id_value = r.FindValue(6);
  r.AddId(6, SR::NewConnectionId("video", 2, 1));  // equal id: kept
  EXPECT_EQ(id_value, r.FindValue(6));
  // Only the index differs, which is enough to replace the value and drop its reference to |conn|.
  r.AddId(6, SR::NewConnectionId("video", 2, 2));
  EXPECT_EQ(1, conn->RefCount());  // replaced value released its reference

  // Values iterate in code order, whatever order they were added in.
  std::vector<int> names;
  for (const auto& entry : r.values())
    names.push_back(entry.first);
  EXPECT_EQ((std::vector<int>{1, 2, 3, 4, 5, 6}), names);
  EXPECT_EQ(0.0, r.timestamp());
}

TEST(StatsReportTypes, ListFindAddReplaceKeepOrder) {
  SR::Id a = SR::NewTypedStringId(SR::kStatsReportTypeTrack, "a");
  SR::Id b = SR::NewTypedStringId(SR::kStatsReportTypeTrack, "b");
  SR::Id c = SR::NewTypedStringId(SR::kStatsReportTypeTrack, "c");
  {
    // The inner scope destroys the list before the last checks, leaving the three local
    // identifiers as the sole holders.
    StatsReportList list;
    EXPECT_EQ(nullptr, list.Find(a));
    StatsReport* ra = list.FindOrAdd(a);
    StatsReport* rb = list.InsertNew(b);
    list.InsertNew(c);
    // A new identifier with equal fields finds the first report, so the lookup doesn't depend on
    // the identifier's address.
    EXPECT_EQ(ra, list.FindOrAdd(SR::NewTypedStringId(
                      SR::kStatsReportTypeTrack, "a")));
    EXPECT_EQ(rb, list.Find(b));
    // Gives the old report a value and a timestamp, so that the replacement can be seen to start
    // without them.
    rb->AddInt(1, 1);
    rb->set_timestamp(12.5);

    StatsReport* replaced = list.ReplaceOrAdd(
        SR::NewTypedStringId(SR::kStatsReportTypeTrack, "b"));
    EXPECT_TRUE(replaced->values().empty());
    EXPECT_EQ(0.0, replaced->timestamp());
    // The call passed a different but equal identifier object, so comparing addresses shows which
    // of the two was kept.
    EXPECT_EQ(b.get(), replaced->id().get());  // the old identifier stays
    std::vector<std::string> order;
    for (const StatsReport* r : list)
      order.push_back(r->id()->ToString());
    EXPECT_EQ((std::vector<std::string>{"googTrack_a", "googTrack_b",
                                        "googTrack_c"}),
              order);
    // No listed report matches this identifier, so the call appends a fourth one at the end.
    list.ReplaceOrAdd(SR::NewBweId());
    EXPECT_EQ(4u, list.size());
    EXPECT_STREQ("VideoBwe", (*std::prev(list.end()))->TypeName());
    // One reference is held by |a| and one by its report; the lookups with equal identifiers added
    // none.
    EXPECT_EQ(2, a->RefCount());
  }
  // The list released every identifier reference its reports held.
  EXPECT_TRUE(a->HasOneRef());
  EXPECT_TRUE(b->HasOneRef());
  EXPECT_TRUE(c->HasOneRef());
}

}  // namespace
}  // namespace webrtc
