// The statistics schema as the descriptor pool holds it: every message,
// field, number, label and type the statistics server reads, and the
// required fields that make a reader refuse a report.

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <gtest/gtest.h>

#include "statistic.pb.h"

namespace statistic_pdu {
namespace {

using google::protobuf::Descriptor;
using google::protobuf::DescriptorPool;
using google::protobuf::EnumDescriptor;
using google::protobuf::FieldDescriptor;
using google::protobuf::FileDescriptor;

// The generated pool holds the descriptors that the linked generated code registers, under the
// file name protoc was given. A name it does not know gives null, so callers check before use. The
// pool owns the result.
const FileDescriptor* Schema() {
  return DescriptorPool::generated_pool()->FindFileByName("statistic.proto");
}

// "number name label type": label R required, O optional, M repeated; type
// a scalar's name or the message or enumeration it refers to.
struct MessageRow {
  // Unqualified name; the lookup by full name puts the package in front of it.
  const char* name;
  // In the order the message declares its fields, since the test compares them by index and not by
  // number.
  std::vector<const char*> fields;
};

// The expected messages, in the order the schema file declares them: one test pairs row m with
// message_type(m), so a row moved here fails even when its content is right.
const std::vector<MessageRow>& Messages() {
  // Built on the first call and kept until the program ends, so the returned reference and the
  // pointers in the rows stay valid across tests.
  static const std::vector<MessageRow> rows = {
    {"SendVideoType",
     {
      "1 timestamp R int64",
      "2 bytesSent O int64",
      "3 codecImplementationName O string",
      "4 framesEncoded O int64",
      "5 mediaType O string",
      "6 packetsLost O int64",
      "7 packetsSent O int64",
      "8 qpSum O int64",
      "9 ssrc R int64",
      "10 transportId O string",
      "11 googAdaptationChanges O int64",
      "12 googAvgEncodeMs O int64",
      "13 googBandwidthLimitedResolution O bool",
      "14 googCodecName O string",
      "15 googContentType O string",
      "16 googCpuLimitedResolution O bool",
      "17 googEncodeUsagePercent O int64",
      "18 googFirsReceived O int64",
      "19 googFrameHeightSent O int64",
      "20 googFrameRateInput O int64",
      "21 googFrameRateSent O int64",
      "22 googFrameWidthSent O int64",
      "23 googHasEnteredLowResolution O bool",
      "24 hugeFramesSent O int64",
      "25 googNacksReceived O int64",
      "26 googPlisReceived O int64",
      "27 googRtt O int64",
      "28 googTrackId O string",
      "29 trace_id O string",
     }},
    {"RecvVideoType",
     {
      "1 timestamp R int64",
      "2 bytesReceived O int64",
      "3 codecImplementationName O string",
      "4 framesDecoded O int64",
      "5 mediaType O string",
      "6 packetsLost O int64",
      "7 packetsReceived O int64",
      "8 qpSum O int64",
      "9 ssrc R int64",
      "10 transportId O string",
      "11 googCaptureStartNtpTimeMs O int64",
      "12 googCodecName O string",
      "13 googContentType O string",
      "14 googCurrentDelayMs O int64",
      "15 googDecodeMs O int64",
      "16 googFirsSent O int64",
      "17 googFrameHeightReceived O int64",
      "18 googFrameRateDecoded O int64",
      "19 googFrameRateOutput O int64",
      "20 googFrameRateReceived O int64",
      "21 googFrameWidthReceived O int64",
      "22 googInterframeDelayMax O int64",
      "23 googJitterBufferMs O int64",
      "24 googMaxDecodeMs O int64",
      "25 googMinPlayoutDelayMs O int64",
      "26 googNacksSent O int64",
      "27 googPlisSent O int64",
      "28 googRenderDelayMs O int64",
      "29 googTargetDelayMs O int64",
      "30 googTrackId O string",
      "31 trace_id O string",
     }},
    {"SendAudioType",
     {
      "1 timestamp R int64",
      "2 audioInputLevel O int64",
      "3 bytesSent O int64",
      "4 mediaType O string",
      "5 packetsSent O int64",
      "6 ssrc R int64",
      "7 totalAudioEnergy O float",
      "8 totalSamplesDuration O float",
      "9 transportId O string",
      "10 googCodecName O string",
      "11 googTrackId O string",
      "12 googTypingNoiseState O bool",
      "13 trace_id O string",
     }},
    {"RecvAudioType",
     {
      "1 timestamp R int64",
      "2 audioOutputLevel O int64",
      "3 bytesReceived O int64",
      "4 mediaType O string",
      "5 packetsLost O int64",
      "6 packetsReceived O int64",
      "7 ssrc R int64",
      "8 totalAudioEnergy O float",
      "9 totalSamplesDuration O float",
      "10 transportId O string",
      "11 googAccelerateRate O int64",
      "12 googCodecName O string",
      "13 googCurrentDelayMs O int64",
      "14 googDecodingCNG O int64",
      "15 googDecodingCTN O int64",
      "16 googDecodingCTSG O int64",
      "17 googDecodingMuted O int64",
      "18 googDecodingNormal O int64",
      "19 googDecodingPLC O int64",
      "20 googDecodingPLCCNG O int64",
      "21 googExpandRate O int64",
      "22 googJitterBufferMs O int64",
      "23 googJitterReceived O int64",
      "24 googPreemptiveExpandRate O int64",
      "25 googPreferredJitterBufferMs O int64",
      "26 googSecondaryDecodedRate O int64",
      "27 googSecondaryDiscardedRate O int64",
      "28 googSpeechExpandRate O int64",
      "29 googTrackId O string",
      "30 trace_id O string",
     }},
    {"CandidateType",
     {
      "1 timestamp R int64",
      "2 googActiveConnection O bool",
      "3 bytesReceived O int64",
      "4 bytesSent O int64",
      "5 packetsSent O int64",
      "6 googReadable O bool",
      "7 requestsSent O int64",
      "8 consentRequestsSent O int64",
      "9 responsesSent O int64",
      "10 requestsReceived O int64",
      "11 responsesReceived O int64",
      "12 googChannelId O string",
      "13 googLocalAddress O string",
      "14 localCandidateId O string",
      "15 googLocalCandidateType O string",
      "16 googRemoteAddress O string",
      "17 remoteCandidateId O string",
      "18 googRemoteCandidateType O string",
      "19 googRtt O int64",
      "20 packetsDiscardedOnSend O int64",
      "21 googTransportType O string",
      "22 googWritable O bool",
      "23 trace_id O string",
     }},
    {"StatisticMediaInfo",
     {
      "1 device_id O string",
      "2 seq_num O int64",
      "3 event_type R EventType",
      "4 send_video O SendVideoType",
      "5 recv_video O RecvVideoType",
      "6 send_audio O SendAudioType",
      "7 recv_audio O RecvAudioType",
      "8 candidate O CandidateType",
     }},
    {"StatisticDataInfo",
     {
      "1 app_id R string",
      "2 user_id R string",
      "3 room_id R string",
      "4 user_name R string",
      "5 user_agent R string",
      "6 client_type R ClientType",
      "7 data_infos M StatisticMediaInfo",
      "8 trace_id O string",
     }},  };
  return rows;
}

// Renders a field in the same form as the table's strings, so that one string comparison covers
// number, name, label and type. For event_type in StatisticMediaInfo, is_required() gives "R" and
// enum_type() is set, which makes "3 event_type R EventType".
std::string Describe(const FieldDescriptor* f) {
  // A field has exactly one of the three labels, so what is neither required nor repeated is
  // optional.
  const char* label = f->is_required() ? "R" : f->is_repeated() ? "M" : "O";
  std::string type;
  // message_type() and enum_type() are null for fields of another kind. They have to be tried
  // before type_name(), which says only "message" or "enum" for such fields and would lose which
  // one is meant.
  if (f->message_type())
    type = f->message_type()->name();
  else if (f->enum_type())
    type = f->enum_type()->name();
  else
    type = f->type_name();
  std::ostringstream os;
  os << f->number() << " " << f->name() << " " << label << " " << type;
  return os.str();
}

// Compares the file as a whole: its package, its syntax, and its messages and enumerations in
// declaration order. What is inside the messages is left to the next test.
TEST(StatisticPduSchemaTest, FileHoldsTheMessagesThenTheEnumerations) {
  const FileDescriptor* file = Schema();
  // Stops the test here, as the lines below dereference the pointer.
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->package(), "statistic_pdu");
  // Required fields exist only in proto2, and the tests on completeness below depend on them.
  EXPECT_EQ(file->syntax(), FileDescriptor::SYNTAX_PROTO2);
  EXPECT_EQ(file->dependency_count(), 0);
  // Options with nothing set take no bytes, so a file-level option added to the schema shows up
  // here.
  EXPECT_EQ(file->options().ByteSizeLong(), 0u);
  // An assertion and not an expectation: the loop indexes Messages() by the file's own count and
  // would run past the table if the file had more messages.
  ASSERT_EQ(file->message_type_count(), static_cast<int>(Messages().size()));
  for (int m = 0; m < file->message_type_count(); ++m)
    EXPECT_EQ(file->message_type(m)->name(), Messages()[m].name);

  // Both enumerations and their values in declaration order, each value with its wire number.
  // Numbering starts at 1, so neither has a value for 0.
  const std::vector<std::pair<const char*, std::vector<std::pair<const char*, int>>>>
      enums = {
          {"ClientType",
           {{"js", 1}, {"win_pc", 2}, {"android", 3}, {"ios", 4},
            {"linux_pc", 5}, {"else_client", 6}}},
          {"EventType",
           {{"send_video", 1}, {"recv_video", 2}, {"send_audio", 3},
            {"recv_audio", 4}, {"candidate", 5}}},
      };
  ASSERT_EQ(file->enum_type_count(), 2);
  for (int e = 0; e < 2; ++e) {
    const EnumDescriptor* d = file->enum_type(e);
    EXPECT_EQ(d->name(), enums[e].first);
    // Guards the inner loop, which indexes the table by the descriptor's count.
    ASSERT_EQ(d->value_count(), static_cast<int>(enums[e].second.size()));
    for (int v = 0; v < d->value_count(); ++v) {
      EXPECT_EQ(d->value(v)->name(), enums[e].second[v].first);
      EXPECT_EQ(d->value(v)->number(), enums[e].second[v].second);
    }
  }
}

// Looks each message up by full name, then walks its fields beside the table's row. A changed
// number, name, label or type fails on that field's string, and an added or removed field fails on
// the count.
TEST(StatisticPduSchemaTest, EveryFieldHasItsNumberLabelAndTypeInOrder) {
  for (const MessageRow& row : Messages()) {
    // Adds the message's name to failures inside this pass, as the assertions themselves do not
    // tell which row they were on.
    SCOPED_TRACE(row.name);
    // The pool wants the package-qualified name without a leading dot, such as
    // "statistic_pdu.SendVideoType".
    const Descriptor* message =
        DescriptorPool::generated_pool()->FindMessageTypeByName(
            std::string("statistic_pdu.") + row.name);
    ASSERT_NE(message, nullptr);
    ASSERT_EQ(message->field_count(), static_cast<int>(row.fields.size()));
    for (int f = 0; f < message->field_count(); ++f) {
      // field(f) counts from 0 in declaration order, so index 0 is compared with the row's first
      // string, the field numbered 1.
      EXPECT_EQ(Describe(message->field(f)), row.fields[f]);
      // True only for a default written out in the schema. Without one, an unset field reads as
      // its type's zero value, which the last test relies on.
      EXPECT_FALSE(message->field(f)->has_default_value())
          << message->field(f)->name();
    }
    // Map fields would show here too, since protobuf gives each one a nested entry type.
    EXPECT_EQ(message->nested_type_count(), 0);
    EXPECT_EQ(message->enum_type_count(), 0);
    EXPECT_EQ(message->oneof_decl_count(), 0);
  }
}

// IsInitialized() looks at the message's own required fields and then into the sub-messages that
// are present. An absent optional sub-message asks for nothing, however many required fields its
// type has.
TEST(StatisticPduSchemaTest, RequiredFieldsDecideWhetherAnEntryIsComplete) {
  StatisticMediaInfo entry;
  EXPECT_FALSE(entry.IsInitialized());  // no event_type
  // This recv_audio is the enumeration's value, not the field of the same name. The schema does
  // not tie the two together, so the entry is complete without the matching message.
  entry.set_event_type(recv_audio);
  EXPECT_TRUE(entry.IsInitialized());  // no typed message is required
  // Calling the mutable accessor already makes the sub-message present, and from then on both its
  // timestamp and its ssrc are needed.
  entry.mutable_recv_audio()->set_timestamp(1000);
  EXPECT_FALSE(entry.IsInitialized());  // the typed one lacks its ssrc
  entry.mutable_recv_audio()->set_ssrc(7);
  EXPECT_TRUE(entry.IsInitialized());

  // Unlike the four audio and video types, this one requires only its timestamp.
  CandidateType candidate;
  EXPECT_FALSE(candidate.IsInitialized());
  candidate.set_timestamp(1);
  EXPECT_TRUE(candidate.IsInitialized());
}

// Follows completeness from the report through its entries to their typed messages, first in
// memory and then across serializing and parsing.
TEST(StatisticPduSchemaTest, AReportNeedsItsSixFieldsAndCompleteEntries) {
  StatisticDataInfo report;
  report.set_app_id("a");
  report.set_user_id("u");
  report.set_room_id("r");
  report.set_user_name("n");
  report.set_user_agent("ua");
  EXPECT_FALSE(report.IsInitialized());
  report.set_client_type(linux_pc);
  EXPECT_TRUE(report.IsInitialized());  // no entries is a complete report

  // The report owns the entry; the pointer is used again below to complete it in place.
  StatisticMediaInfo* entry = report.add_data_infos();
  entry->set_event_type(send_video);
  entry->mutable_send_video()->set_timestamp(5);
  // The gap is two levels down: data_infos[0].send_video has its timestamp but no ssrc, and that
  // makes the whole report incomplete.
  EXPECT_FALSE(report.IsInitialized());
  // The partial form skips the check for required fields, which is how an incomplete report gets
  // into bytes at all.
  std::string bytes = report.SerializePartialAsString();
  StatisticDataInfo read;
  EXPECT_FALSE(read.ParseFromString(bytes));  // a reader refuses it

  entry->mutable_send_video()->set_ssrc(9);
  bytes = report.SerializeAsString();
  // Parsing clears the target first, so nothing left from the refused attempt mixes with this
  // report, and index 0 is the entry just sent.
  ASSERT_TRUE(read.ParseFromString(bytes));
  EXPECT_EQ(read.data_infos(0).send_video().ssrc(), 9);
}

// Getters do not show whether a field was sent: an unset count and a count of 0 read alike, and
// only the has_ accessors tell them apart. The generated accessors are in lower case, so
// bytesReceived is read with bytesreceived().
TEST(StatisticPduSchemaTest, UnsetFieldsReadAsZeroFalseAndEmpty) {
  RecvVideoType v;
  EXPECT_EQ(v.bytesreceived(), 0);
  EXPECT_EQ(v.googcodecname(), "");
  SendAudioType a;
  EXPECT_FALSE(a.googtypingnoisestate());
  EXPECT_EQ(a.totalaudioenergy(), 0.0f);
}

}  // namespace
}  // namespace statistic_pdu
