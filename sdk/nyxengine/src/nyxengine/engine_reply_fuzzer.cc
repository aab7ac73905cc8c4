// Feeds outside bytes as reply bodies of the service to the engine's reply
// readers: the standard reply check and what the room services read from
// an accepted reply. Nothing may crash or throw.

#include <stddef.h>
#include <stdint.h>

#include <string>

#include <json/json.h>

#include "src/nyxengine/restfulclient.h"
#include "src/nyxengine/roomservices.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string body(reinterpret_cast<const char*>(data), size);
  Json::Value reply;
  bool answered = false;
  const int result = rtcimp::RestFulClient::parseReply(body, &reply, &answered);
  if (result != 0)
    return 0;
  rtcimp::RoomServices::roomFromReply(reply);
  uint32_t count = 0;
  std::string roomId;
  rtcimp::RoomServices::usersCountFromReply(reply, &count, &roomId);
  rtcimp::RestFulClient::textMember(reply, "user_id");
  rtcimp::RestFulClient::textMember(reply, "random");
  rtcimp::RestFulClient::textMember(reply, "key");
  return 0;
}
