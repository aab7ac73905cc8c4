/*
 * Fills a protobuf message of whatever type it is given by walking its descriptor. Fill goes
 * through the fields and SetOne picks a value by C++ type, calling Fill again one level deeper for
 * a sub-message. Values derive from field numbers, so runs repeat exactly.
 */
#include "src/pdu/testing/message_filler.h"

#include <string>

#include <google/protobuf/descriptor.h>

namespace room_pdu {
namespace test {
namespace {

using google::protobuf::FieldDescriptor;
using google::protobuf::Message;
using google::protobuf::Reflection;

void Fill(Message* message, int depth);

void SetOne(Message* message,
            const FieldDescriptor* field,
            int salt,
            int depth) {
  const Reflection* r = message->GetReflection();
  const bool rep = field->is_repeated();
  // The salt sets a repeated field's two elements apart: number 3 gives 3, then 103.
  const int n = field->number() + salt;
  switch (field->cpp_type()) {
    case FieldDescriptor::CPPTYPE_INT32: {
      // Odd n goes negative, even n large: 3 gives -3, 4 gives 4000.
      int32_t v = (n % 2) ? -n : n * 1000;
      rep ? r->AddInt32(message, field, v) : r->SetInt32(message, field, v);
      break;
    }
    case FieldDescriptor::CPPTYPE_INT64: {
      // Beyond 32 bits, so a value cut to 32 bits is noticed.
      int64_t v = -(int64_t{1} << 40) - n;
      rep ? r->AddInt64(message, field, v) : r->SetInt64(message, field, v);
      break;
    }
    case FieldDescriptor::CPPTYPE_UINT32: {
      uint32_t v = 0xFFFFFF00u + static_cast<uint32_t>(n);
      rep ? r->AddUInt32(message, field, v) : r->SetUInt32(message, field, v);
      break;
    }
    case FieldDescriptor::CPPTYPE_UINT64:
    case FieldDescriptor::CPPTYPE_DOUBLE:
      // The schema has neither.
      break;
    case FieldDescriptor::CPPTYPE_FLOAT: {
      // Quarters are exact in binary, so equality comparisons hold.
      float v = 0.25f * static_cast<float>(n);
      rep ? r->AddFloat(message, field, v) : r->SetFloat(message, field, v);
      break;
    }
    case FieldDescriptor::CPPTYPE_BOOL:
      rep ? r->AddBool(message, field, true) : r->SetBool(message, field, true);
      break;
    case FieldDescriptor::CPPTYPE_ENUM: {
      const auto* e = field->enum_type();
      const auto* v = e->value(e->value_count() - 1);
      rep ? r->AddEnum(message, field, v) : r->SetEnum(message, field, v);
      break;
    }
    case FieldDescriptor::CPPTYPE_STRING: {
      // The explicit length keeps the zero byte, where a plain literal would end.
      std::string v =
          field->name() + std::string("\0\xff", 2) + std::to_string(n);
      rep ? r->AddString(message, field, v) : r->SetString(message, field, v);
      break;
    }
    case FieldDescriptor::CPPTYPE_MESSAGE: {
      Message* sub = rep ? r->AddMessage(message, field)
                         : r->MutableMessage(message, field);
      Fill(sub, depth + 1);
      break;
    }
  }
}

void Fill(Message* message, int depth) {
  // Ends the recursion for types that contain themselves; messages at depth 9 stay empty.
  if (depth > 8)
    return;
  const auto* d = message->GetDescriptor();
  for (int i = 0; i < d->field_count(); ++i) {
    const FieldDescriptor* field = d->field(i);
    SetOne(message, field, 0, depth);
    if (field->is_repeated())
      SetOne(message, field, 100, depth);
  }
}

}  // namespace

void FillAllFields(Message* message) {
  Fill(message, 0);
}

}  // namespace test
}  // namespace room_pdu
