#include "src/nyxlive/restreply.h"

#include <string.h>

#include <memory>

#include <json/json.h>

#include "src/nyxbase/json_reader.h"

namespace rtcimp {

namespace {

// A member of |object| that is absent or null reads as empty: true. Of
// another kind than asked: false.
bool Text(const Json::Value& object, const char* name, std::string* out) {
  const Json::Value* member = object.find(name, name + strlen(name));
  if (!member || member->isNull())
    return true;
  if (!member->isString())
    return false;
  *out = member->asString();
  return true;
}

bool Unsigned(const Json::Value& object, const char* name, uint32_t* out) {
  const Json::Value* member = object.find(name, name + strlen(name));
  if (!member || member->isNull())
    return true;
  if (!member->isUInt())
    return false;
  *out = member->asUInt();
  return true;
}

bool Int64(const Json::Value& object, const char* name, int64_t* out) {
  const Json::Value* member = object.find(name, name + strlen(name));
  if (!member || member->isNull())
    return true;
  if (!member->isInt64())
    return false;
  *out = member->asInt64();
  return true;
}

// Absent or null: an empty list. Otherwise it must be an array.
bool Items(const Json::Value& data, const Json::Value** items) {
  static const Json::Value kEmpty(Json::arrayValue);
  *items = &kEmpty;
  if (data.isNull())
    return true;
  if (!data.isObject())
    return false;
  static const char kItems[] = "items";
  const Json::Value* member = data.find(kItems, kItems + sizeof(kItems) - 1);
  if (!member || member->isNull())
    return true;
  if (!member->isArray())
    return false;
  *items = member;
  return true;
}

bool Totals(const Json::Value& data, unsigned* total, unsigned* begin) {
  if (data.isNull())
    return true;
  uint32_t t = 0, b = 0;
  if (!data.isObject() || !Unsigned(data, "total", &t) ||
      !Unsigned(data, "begin", &b))
    return false;
  *total = t;
  *begin = b;
  return true;
}

template <class Info, class Read>
bool ReadList(const Json::Value& data,
              unsigned* total,
              unsigned* begin,
              std::vector<Info>* infos,
              Read read) {
  const Json::Value* items = nullptr;
  if (!Totals(data, total, begin) || !Items(data, &items))
    return false;
  infos->reserve(items->size());
  for (const Json::Value& item : *items) {
    infos->emplace_back();
    if (!read(item, &infos->back()))
      return false;
  }
  return true;
}

}  // namespace

int readRestEnvelope(bool successful,
                     const std::string& body,
                     Json::Value* data,
                     std::string* err) {
  *data = Json::Value();
  err->clear();
  if (!successful)
    return 1014;
  // A text nested deeper than the reader's limit is no reply either.
  Json::Value root;
  if (!rtcbase::ReadJson(body, &root) || !root.isObject())
    return 1014;
  const Json::Value& result = root["result"];
  if (!result.isNull() && !result.isInt())
    return 1014;
  const Json::Value& payload = root["data"];
  if (!payload.isNull() && !payload.isObject())
    return 1014;
  if (!Text(root, "err", err))
    err->clear();  // only logged: a strange one does not spoil the reply
  *data = payload;
  return result.isNull() ? 0 : result.asInt();
}

bool readLiveInfo(const Json::Value& value, vexo::nyx::LiveInfo* info) {
  if (value.isNull())
    return true;
  if (!value.isObject())
    return false;
  uint32_t audio = info->audioType, video = info->videoType;
  int64_t duration = info->duration;
  const bool ok =
      Text(value, "id", &info->id) && Text(value, "roomId", &info->roomId) &&
      Text(value, "name", &info->name) &&
      Text(value, "description", &info->description) &&
      Text(value, "tags", &info->tags) &&
      Text(value, "userId", &info->userId) &&
      Text(value, "createTime", &info->createTime) &&
      Int64(value, "duration", &duration) &&
      Unsigned(value, "audioType", &audio) &&
      Unsigned(value, "videoType", &video) &&
      Unsigned(value, "status", &info->status) &&
      Text(value, "rtmpurl", &info->rtmpurl) &&
      Text(value, "hlsurl", &info->hlsurl);
  // The record's field is 32 bits wide: larger durations keep their low
  // bits.
  info->duration = static_cast<uint32_t>(duration);
  info->audioType = static_cast<vexo::nyx::RecordAudioType>(audio);
  info->videoType = static_cast<vexo::nyx::RecordVideoType>(video);
  return ok;
}

bool readRecordInfo(const Json::Value& value, vexo::nyx::RecordInfo* info) {
  bool ok = true;
  if (!value.isNull()) {
    if (!value.isObject())
      return false;
    uint32_t audio = info->audioType, video = info->videoType;
    ok = Text(value, "id", &info->id) && Text(value, "roomId", &info->roomId) &&
         Text(value, "name", &info->name) &&
         Text(value, "description", &info->description) &&
         Text(value, "tags", &info->tags) &&
         Text(value, "userId", &info->userId) &&
         Text(value, "url", &info->url) &&
         Text(value, "createTime", &info->createTime) &&
         Int64(value, "size", &info->size) &&
         Int64(value, "duration", &info->duration) &&
         Unsigned(value, "fileType", &info->fileType) &&
         Unsigned(value, "audioType", &audio) &&
         Unsigned(value, "videoType", &video) &&
         Unsigned(value, "status", &info->status);
    info->audioType = static_cast<vexo::nyx::RecordAudioType>(audio);
    info->videoType = static_cast<vexo::nyx::RecordVideoType>(video);
    const Json::Value& urls = value["urls"];
    if (ok && !urls.isNull()) {
      if (!urls.isArray())
        return false;
      for (const Json::Value& url : urls) {
        if (!url.isString())
          return false;
        info->urls.push_back(url.asString());
      }
    }
  }
  // The list always ends with the main address.
  if (info->url.empty() && !info->urls.empty())
    info->url = info->urls.front();
  info->urls.push_back(info->url);
  return ok;
}

bool readReplyId(const Json::Value& data, std::string* id) {
  if (data.isNull())
    return true;
  return data.isObject() && Text(data, "id", id);
}

bool readLiveInfos(const Json::Value& data,
                   unsigned* total,
                   unsigned* begin,
                   std::vector<vexo::nyx::LiveInfo>* infos) {
  return ReadList(data, total, begin, infos, readLiveInfo);
}

bool readRecordInfos(const Json::Value& data,
                     unsigned* total,
                     unsigned* begin,
                     std::vector<vexo::nyx::RecordInfo>* infos) {
  return ReadList(data, total, begin, infos, readRecordInfo);
}

bool readOutgoingUsers(const Json::Value& data,
                       std::string* roomId,
                       std::vector<vexo::nyx::User>* users) {
  const Json::Value* items = nullptr;
  if (!Items(data, &items))
    return false;
  for (const Json::Value& item : *items) {
    vexo::nyx::User user;
    if (!item.isObject() || !Text(item, "room_id", roomId) ||
        !Text(item, "user_id", &user.userId) ||
        !Text(item, "user_name", &user.userName) ||
        !Text(item, "user_address", &user.userData))
      return false;
    users->push_back(user);
  }
  return true;
}

namespace {

// The envelope, then |read| on "data"; on any failure the values are
// emptied.
template <class Read, class Clear>
int ReadReply(const std::string& body, Read read, Clear clear) {
  Json::Value data;
  std::string err;
  int result = readRestEnvelope(true, body, &data, &err);
  if (result == 0 && !read(data))
    result = 1014;
  if (result != 0)
    clear();
  return result;
}

}  // namespace

int readLiveInfosReply(const std::string& body,
                       unsigned* total,
                       unsigned* begin,
                       std::vector<vexo::nyx::LiveInfo>* infos) {
  *total = *begin = 0;
  infos->clear();
  return ReadReply(
      body, [&](const Json::Value& d) { return readLiveInfos(d, total, begin, infos); },
      [&] {
        *total = *begin = 0;
        infos->clear();
      });
}

int readRecordInfosReply(const std::string& body,
                         unsigned* total,
                         unsigned* begin,
                         std::vector<vexo::nyx::RecordInfo>* infos) {
  *total = *begin = 0;
  infos->clear();
  return ReadReply(
      body, [&](const Json::Value& d) { return readRecordInfos(d, total, begin, infos); },
      [&] {
        *total = *begin = 0;
        infos->clear();
      });
}

int readOutgoingUsersReply(const std::string& body,
                           std::string* roomId,
                           std::vector<vexo::nyx::User>* users) {
  roomId->clear();
  users->clear();
  return ReadReply(
      body, [&](const Json::Value& d) { return readOutgoingUsers(d, roomId, users); },
      [&] {
        roomId->clear();
        users->clear();
      });
}

}  // namespace rtcimp
