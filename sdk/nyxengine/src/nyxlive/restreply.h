#pragma once

// Reading the replies of the live, record and outgoing-device REST
// services: an envelope {"result": code, "err": text, "data": object} and
// the records inside "data". Every member is checked for its JSON kind
// before it is read: a member of another kind makes the whole reply
// unreadable (1014), as a reply that is no JSON at all does. A missing
// member reads as empty text or 0.

#include <stdint.h>

#include <string>
#include <vector>

#include "nyx/nyx_common.h"
#include "nyx/nyx_live.h"
#include "nyx/nyx_record.h"

namespace Json {
class Value;
}

namespace rtcimp {

// 1014 for a failed request (|successful| false) or a body that is not a
// JSON object with an integral "result" and an object (or no) "data";
// otherwise "result" (0 when absent). |data| gets "data" (null when
// absent), |err| the text of "err".
int readRestEnvelope(bool successful,
                     const std::string& body,
                     Json::Value* data,
                     std::string* err);

// Each: true when every member it reads has the right kind.
bool readLiveInfo(const Json::Value& value, vexo::nyx::LiveInfo* info);
bool readRecordInfo(const Json::Value& value, vexo::nyx::RecordInfo* info);
// "id" of a data object (null data: empty).
bool readReplyId(const Json::Value& data, std::string* id);
// "total", "begin" and the records of "items".
bool readLiveInfos(const Json::Value& data,
                   unsigned* total,
                   unsigned* begin,
                   std::vector<vexo::nyx::LiveInfo>* infos);
bool readRecordInfos(const Json::Value& data,
                     unsigned* total,
                     unsigned* begin,
                     std::vector<vexo::nyx::RecordInfo>* infos);
// The outgoing users of "items"; |roomId| is the "room_id" of the last.
bool readOutgoingUsers(const Json::Value& data,
                       std::string* roomId,
                       std::vector<vexo::nyx::User>* users);

// A whole reply body of a successful request, as the services read it: the
// outcome, with the values empty unless it is 0. For the list replies of
// the live and record services and the outgoing service's user list.
int readLiveInfosReply(const std::string& body,
                       unsigned* total,
                       unsigned* begin,
                       std::vector<vexo::nyx::LiveInfo>* infos);
int readRecordInfosReply(const std::string& body,
                         unsigned* total,
                         unsigned* begin,
                         std::vector<vexo::nyx::RecordInfo>* infos);
int readOutgoingUsersReply(const std::string& body,
                           std::string* roomId,
                           std::vector<vexo::nyx::User>* users);

}  // namespace rtcimp
