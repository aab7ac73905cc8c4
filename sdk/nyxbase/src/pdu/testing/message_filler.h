#pragma once

#include <google/protobuf/message.h>

namespace room_pdu {
namespace test {

// Sets every field of `message` through reflection, recursively, to a value
// that differs from its default: numbers away from 0 (negative int32 values
// too, which take ten bytes), strings and bytes with zero bytes inside,
// enumerations at their last value, two elements in every repeated field.
void FillAllFields(google::protobuf::Message* message);

}  // namespace test
}  // namespace room_pdu
