// The schema as the descriptor pool holds it, and the defaults and sizes of
// the generated classes that senders and receivers rely on.

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/message.h>
#include <gtest/gtest.h>

#include "room_cmd_2.1.0.pb.h"

namespace room_pdu {
namespace {

using google::protobuf::Descriptor;
using google::protobuf::DescriptorPool;
using google::protobuf::EnumDescriptor;
using google::protobuf::FieldDescriptor;
using google::protobuf::FieldDescriptorProto;
using google::protobuf::FileDescriptor;
using google::protobuf::FileDescriptorProto;

const FileDescriptor* Schema() {
  return DescriptorPool::generated_pool()->FindFileByName(
      "room_cmd_2.1.0.proto");
}

// Calls `visit` for every field of every message of the schema.
template <typename Visit>
void ForEachField(Visit visit) {
  const FileDescriptor* file = Schema();
  for (int m = 0; m < file->message_type_count(); ++m) {
    const Descriptor* message = file->message_type(m);
    for (int f = 0; f < message->field_count(); ++f)
      visit(message, message->field(f));
  }
}

TEST(RoomPduSchemaTest, FileHoldsTopLevelMessagesAndEnumerationsOnly) {
  const FileDescriptor* file = Schema();
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->package(), "room_pdu");
  EXPECT_EQ(file->syntax(), FileDescriptor::SYNTAX_PROTO2);
  EXPECT_EQ(file->dependency_count(), 0);
  EXPECT_EQ(file->message_type_count(), 161);
  EXPECT_EQ(file->enum_type_count(), 23);
  EXPECT_EQ(file->extension_count(), 0);
  EXPECT_EQ(file->service_count(), 0);
  EXPECT_EQ(file->options().ByteSizeLong(), 0u);
  for (int m = 0; m < file->message_type_count(); ++m) {
    const Descriptor* message = file->message_type(m);
    SCOPED_TRACE(message->name());
    EXPECT_EQ(message->nested_type_count(), 0);
    EXPECT_EQ(message->enum_type_count(), 0);
    EXPECT_EQ(message->extension_count(), 0);
    EXPECT_EQ(message->oneof_decl_count(), 0);
  }
}

TEST(RoomPduSchemaTest, EncodedDescriptorHasTheProtocolsSize) {
  // Every name, number, type reference and default adds to this figure, so
  // a changed letter anywhere changes it.
  FileDescriptorProto proto;
  Schema()->CopyTo(&proto);
  EXPECT_EQ(proto.ByteSizeLong(), 24751u);
}

TEST(RoomPduSchemaTest, DefinitionsKeepTheProtocolsOrder) {
  const FileDescriptor* file = Schema();
  const std::vector<std::string> enums = {"RoomPduType",
                                          "RoomStatus",
                                          "ResourceOpt",
                                          "ResourceStatus",
                                          "CameraType",
                                          "UserStatus",
                                          "UserRole",
                                          "MediaType",
                                          "SessionType",
                                          "RepResultType",
                                          "UserMsgOpt",
                                          "RoomMode",
                                          "OutgoingInviteType",
                                          "LineArrow",
                                          "AnnotationType",
                                          "OutGoingViewLayoutMode",
                                          "LiveStatus",
                                          "RecordStatus",
                                          "MediaFileType",
                                          "ExporterType",
                                          "CmdType",
                                          "ClientType",
                                          "CmdResult"};
  ASSERT_EQ(file->enum_type_count(), static_cast<int>(enums.size()));
  for (size_t i = 0; i < enums.size(); ++i)
    EXPECT_EQ(file->enum_type(i)->name(), enums[i]);
  // Spot checks along the message list; the encoded size covers the rest.
  const std::vector<std::pair<int, std::string>> messages = {
      {0, "Packet"},          {1, "MultiPacket"},
      {17, "MediaStream"},    {53, "DATA"},
      {70, "OpenReq"},        {73, "InviteRoomReq1"},
      {92, "Point"},          {93, "color"},
      {104, "BoardsInfoMsg"}, {132, "OutgoingCreateStreamsExporterReq"},
      {159, "CmdCtrlMsg"},    {160, "CmdCtrlMsgRespond"}};
  for (const auto& [index, name] : messages)
    EXPECT_EQ(file->message_type(index)->name(), name) << index;
}

TEST(RoomPduSchemaTest, FieldNumbersAndCounts) {
  int max_number = 0;
  int max_fields = 0;
  int repeated_messages = 0;
  std::set<std::string> high_numbers;
  std::set<std::string> repeated_scalars;
  ForEachField([&](const Descriptor* message, const FieldDescriptor* field) {
    max_number = std::max(max_number, field->number());
    max_fields = std::max(max_fields, message->field_count());
    if (field->number() >= 16)
      high_numbers.insert(message->name());
    if (field->is_repeated()) {
      EXPECT_FALSE(field->is_packed()) << field->full_name();
      if (field->type() == FieldDescriptor::TYPE_MESSAGE)
        ++repeated_messages;
      else
        repeated_scalars.insert(field->full_name());
    }
  });
  EXPECT_EQ(max_number, 20);
  EXPECT_EQ(max_fields, 18);
  EXPECT_EQ(high_numbers,
            (std::set<std::string>{"InviteRoomReq1", "RoomInfo1",
                                   "OutgoingCreateStreamsExporterReq",
                                   "OutgoingGetExporterInfoRsp"}));
  EXPECT_EQ(repeated_messages, 22);
  EXPECT_EQ(repeated_scalars,
            std::set<std::string>{"room_pdu.AnnotationList.eraserIds"});
}

TEST(RoomPduSchemaTest, DeclaresExactlyFiveDefaults) {
  std::map<std::string, std::string> declared;
  ForEachField([&](const Descriptor*, const FieldDescriptor* field) {
    if (!field->has_default_value())
      return;
    FieldDescriptorProto proto;
    field->CopyTo(&proto);
    declared[field->full_name()] = proto.default_value();
  });
  EXPECT_EQ(declared, (std::map<std::string, std::string>{
                          {"room_pdu.Packet.priority", "0"},
                          {"room_pdu.Packet.dst", "0"},
                          {"room_pdu.RoomInfo.room_status", "init_room"},
                          {"room_pdu.RoomInfo1.room_status", "init_room"},
                          {"room_pdu.InviteRoomRep1.setup", "active"}}));
}

// Every enumeration is one range of values, but two.
TEST(RoomPduSchemaTest, EnumerationsAreContiguousRanges) {
  const FileDescriptor* file = Schema();
  for (int e = 0; e < file->enum_type_count(); ++e) {
    const EnumDescriptor* type = file->enum_type(e);
    if (type->name() == "RoomPduType" || type->name() == "ExporterType")
      continue;
    SCOPED_TRACE(type->name());
    for (int v = 1; v < type->value_count(); ++v)
      EXPECT_EQ(type->value(v)->number(), type->value(v - 1)->number() + 1);
  }
}

TEST(RoomPduSchemaTest, ExporterTypeHasNoEight) {
  std::vector<int> accepted;
  for (int v = -2; v <= 14; ++v) {
    if (ExporterType_IsValid(v))
      accepted.push_back(v);
  }
  EXPECT_EQ(accepted,
            (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12}));
}

TEST(RoomPduSchemaTest, RoomPduTypeAcceptsItsRangesOnly) {
  const std::vector<std::pair<int, int>> ranges = {
      {0, 2},       {10, 10},     {1001, 1012}, {2001, 2029},
      {2051, 2061}, {2100, 2103}, {3001, 3004}, {6001, 6005},
      {7001, 7009}, {7020, 7031}, {9001, 9039}, {20001, 20009}};
  auto in_ranges = [&](int v) {
    for (const auto& [low, high] : ranges) {
      if (v >= low && v <= high)
        return true;
    }
    return false;
  };
  int count = 0;
  for (int v = -1; v <= 20010; ++v) {
    ASSERT_EQ(RoomPduType_IsValid(v), in_ranges(v)) << v;
    count += RoomPduType_IsValid(v) ? 1 : 0;
  }
  EXPECT_EQ(count, 138);
  const EnumDescriptor* type = RoomPduType_descriptor();
  EXPECT_EQ(type->value_count(), 138);
  EXPECT_EQ(type->value(0)->name(), "RoomPduType_Unkonw");
  EXPECT_EQ(type->value(0)->number(), 0);
}

// What a receiver reads from a field that did not come.
struct DefaultCase {
  const char* message;
  const char* field;
  int enum_value;    // for enumerations
  const char* text;  // for strings
};

TEST(RoomPduSchemaTest, UnsetFieldsReadTheirDefaults) {
  const DefaultCase cases[] = {
      {"Packet", "type", RoomPduType_Unkonw, nullptr},
      {"MediaStream", "type", video, nullptr},
      {"RoomInfo", "room_status", init_room, nullptr},
      {"RoomInfo1", "room_status", init_room, nullptr},
      {"RoomInfo1", "room_mode", free, nullptr},
      {"Webcam", "status", init, nullptr},
      {"Webcam", "type", Chat, nullptr},
      {"Webcam", "ctype", unknown, nullptr},
      {"ResourceIndiction", "opt", pub, nullptr},
      {"UserMsg", "opt", leave, nullptr},
      {"AnnotationObject", "type", annotation_tool_mouse, nullptr},
      {"AnnotationObject", "arrow", none, nullptr},
      {"RequestCtrl", "cmtype", ctrl, nullptr},
      {"OutgoingSelectStreamReq", "exporter_type", EXPORTER_TYPE_RECORD,
       nullptr},
      {"PubResourceRep", "type", allowed, nullptr},
      {"InviteRoomRep1", "setup", 0, "active"},
      {"OpenRep", "signal_tocken", 0, ""},
  };
  for (const DefaultCase& c : cases) {
    SCOPED_TRACE(std::string(c.message) + "." + c.field);
    const Descriptor* type = Schema()->FindMessageTypeByName(c.message);
    ASSERT_NE(type, nullptr);
    const FieldDescriptor* field = type->FindFieldByName(c.field);
    ASSERT_NE(field, nullptr);
    std::unique_ptr<google::protobuf::Message> message(
        google::protobuf::MessageFactory::generated_factory()
            ->GetPrototype(type)
            ->New());
    const auto* reflection = message->GetReflection();
    EXPECT_FALSE(reflection->HasField(*message, field));
    if (c.text) {
      EXPECT_EQ(reflection->GetString(*message, field), c.text);
    } else {
      EXPECT_EQ(reflection->GetEnumValue(*message, field), c.enum_value);
    }
  }
}

TEST(RoomPduSchemaTest, PacketRequiresItsFourNumbers) {
  Packet packet;
  EXPECT_FALSE(packet.IsInitialized());
  EXPECT_EQ(packet.ByteSizeLong(), 0u);
  EXPECT_EQ(packet.body(), "");

  packet.set_type(PING);
  packet.set_priority(0);
  packet.set_src(0);
  packet.set_dst(0);
  EXPECT_TRUE(packet.IsInitialized());
  EXPECT_EQ(packet.ByteSizeLong(), 8u);

  // A negative int32 takes ten bytes.
  packet.set_priority(-1);
  EXPECT_EQ(packet.ByteSizeLong(), 17u);
}

TEST(RoomPduSchemaTest, FieldsFromSixteenOnCostTwoTagBytes) {
  RoomInfo1 info;
  info.set_attendee_max(1);  // field 11
  EXPECT_EQ(info.ByteSizeLong(), 2u);
  info.clear_attendee_max();
  info.set_room_status(locked_room);  // field 16
  EXPECT_EQ(info.ByteSizeLong(), 3u);
}

TEST(RoomPduSchemaTest, UnsetSubMessageReadsItsDefaultInstance) {
  PubRoomResourceMsg msg;
  EXPECT_FALSE(msg.has_info());
  EXPECT_EQ(&msg.info(), &RoomResourceInfo::default_instance());
  EXPECT_EQ(msg.info().resource_id(), "");
  EXPECT_EQ(msg.info().owner_id(), 0);
  EXPECT_FALSE(msg.has_info());

  msg.mutable_info();
  EXPECT_TRUE(msg.has_info());
  EXPECT_NE(&msg.info(), &RoomResourceInfo::default_instance());
  // Present but without resource_id and owner_id.
  EXPECT_FALSE(msg.IsInitialized());
  msg.mutable_info()->set_resource_id("cam");
  msg.mutable_info()->set_owner_id(3);
  EXPECT_TRUE(msg.IsInitialized());
}

TEST(RoomPduSchemaTest, MultiPacketIsInitializedWhenEveryPacketIs) {
  MultiPacket multi;
  EXPECT_TRUE(multi.IsInitialized());
  Packet* packet = multi.add_packets();
  packet->set_type(PING);
  EXPECT_FALSE(multi.IsInitialized());
  packet->set_priority(0);
  packet->set_src(1);
  packet->set_dst(0);
  EXPECT_TRUE(multi.IsInitialized());

  // Nothing below these is required.
  EXPECT_TRUE(UserPolicy().IsInitialized());
  EXPECT_TRUE(MouseParams().IsInitialized());
}

TEST(RoomPduSchemaTest, ClearBringsTheDeclaredDefaultBack) {
  InviteRoomRep1 rep;
  EXPECT_EQ(rep.setup(), "active");
  rep.set_setup("passive");
  rep.mutable_room_info()->set_topic("t");
  rep.Clear();
  EXPECT_EQ(rep.setup(), "active");
  EXPECT_FALSE(rep.has_setup());
  EXPECT_FALSE(rep.has_room_info());
  EXPECT_EQ(rep.room_info().topic(), "");
}

TEST(RoomPduSchemaTest, CopyFromReplacesAndIgnoresItself) {
  UserMsg msg;
  msg.set_node_id(5);
  msg.set_reason(7);
  msg.CopyFrom(msg);
  EXPECT_EQ(msg.node_id(), 5);
  EXPECT_EQ(msg.reason(), 7);

  UserMsg other;
  other.set_opt(kickoff);
  msg.CopyFrom(other);
  EXPECT_FALSE(msg.has_node_id());
  EXPECT_FALSE(msg.has_reason());
  EXPECT_EQ(msg.opt(), kickoff);
}

}  // namespace
}  // namespace room_pdu
