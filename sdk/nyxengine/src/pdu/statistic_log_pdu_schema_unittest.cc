// The operation-log schema as the descriptor pool holds it: every message,
// field, number, label and type the log server reads, and the required
// fields that make a reader refuse a record.

#include <string>
#include <utility>
#include <vector>

#include <google/protobuf/descriptor.h>
#include <gtest/gtest.h>

#include "statistic_log.pb.h"

namespace statistic_log_pdu {
namespace {

using google::protobuf::Descriptor;
using google::protobuf::DescriptorPool;
using google::protobuf::EnumDescriptor;
using google::protobuf::FieldDescriptor;
using google::protobuf::FileDescriptor;

// "number name label type": label R required, M repeated; type a scalar's
// name or the message or enumeration it refers to.
std::string Describe(const FieldDescriptor* f) {
  std::string label = f->is_required() ? "R" : f->is_repeated() ? "M" : "O";
  std::string type;
  if (f->message_type())
    type = f->message_type()->name();
  else if (f->enum_type())
    type = f->enum_type()->name();
  else
    type = f->type_name();
  return std::to_string(f->number()) + " " + f->name() + " " + label + " " +
         type;
}

TEST(StatisticLogPduSchemaTest, EveryMessageFieldAndValueAsTheLogServerReadsThem) {
  const FileDescriptor* file =
      DescriptorPool::generated_pool()->FindFileByName("statistic_log.proto");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->package(), "statistic_log_pdu");
  EXPECT_EQ(file->syntax(), FileDescriptor::SYNTAX_PROTO2);
  EXPECT_EQ(file->dependency_count(), 0);

  const std::vector<std::pair<const char*, std::vector<const char*>>> messages = {
      {"StatisticLogInfo",
       {"1 timestamp R int64", "2 log_level R int64", "3 log_content R string"}},
      {"StatisticLogDataInfo",
       {"1 app_id R string", "2 user_id R string", "3 room_id R string",
        "4 user_name R string", "5 user_agent R string",
        "6 client_type R ClientType", "7 trace_id R string",
        "8 log_infos M StatisticLogInfo"}},
  };
  ASSERT_EQ(file->message_type_count(), static_cast<int>(messages.size()));
  for (int m = 0; m < file->message_type_count(); ++m) {
    const Descriptor* message = file->message_type(m);
    SCOPED_TRACE(messages[m].first);
    EXPECT_EQ(message->name(), messages[m].first);
    ASSERT_EQ(message->field_count(),
              static_cast<int>(messages[m].second.size()));
    for (int f = 0; f < message->field_count(); ++f) {
      EXPECT_EQ(Describe(message->field(f)), messages[m].second[f]);
      EXPECT_FALSE(message->field(f)->has_default_value());
    }
  }

  const std::vector<std::pair<const char*, int>> values = {
      {"js", 1}, {"win_pc", 2}, {"android", 3},
      {"ios", 4}, {"linux_pc", 5}, {"else_client", 6}};
  ASSERT_EQ(file->enum_type_count(), 1);
  const EnumDescriptor* client = file->enum_type(0);
  EXPECT_EQ(client->name(), "ClientType");
  ASSERT_EQ(client->value_count(), static_cast<int>(values.size()));
  for (int v = 0; v < client->value_count(); ++v) {
    EXPECT_EQ(client->value(v)->name(), values[v].first);
    EXPECT_EQ(client->value(v)->number(), values[v].second);
  }
}

TEST(StatisticLogPduSchemaTest, ABatchNeedsItsSevenFieldsAndCompleteRecords) {
  StatisticLogDataInfo batch;
  batch.set_app_id("a");
  batch.set_user_id("u");
  batch.set_room_id("r");
  batch.set_user_name("n");
  batch.set_user_agent("win10");
  batch.set_client_type(win_pc);
  EXPECT_FALSE(batch.IsInitialized());  // no trace id
  batch.set_trace_id("t");
  EXPECT_TRUE(batch.IsInitialized());  // no records is a complete batch

  StatisticLogInfo* record = batch.add_log_infos();
  record->set_timestamp(1766131200000);
  record->set_log_level(2);
  EXPECT_FALSE(batch.IsInitialized());  // the record lacks its content
  StatisticLogDataInfo read;
  EXPECT_FALSE(read.ParseFromString(batch.SerializePartialAsString()));

  record->set_log_content("rtcimp::RoomImp::join:ok");
  ASSERT_TRUE(read.ParseFromString(batch.SerializeAsString()));
  ASSERT_EQ(read.log_infos_size(), 1);
  EXPECT_EQ(read.log_infos(0).timestamp(), 1766131200000);
  EXPECT_EQ(read.log_infos(0).log_content(), "rtcimp::RoomImp::join:ok");
  EXPECT_EQ(read.client_type(), win_pc);
}

}  // namespace
}  // namespace statistic_log_pdu
