#include "http/meeting_parsers.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <string>

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include "json/json.h"
#include "shell/json_reader.h"

namespace {

std::atomic<int> g_galleryRows{0};
std::atomic<int> g_galleryColumns{0};

bool parseJson(const QString& body, Json::Value& root) {
  return readJson(body.toUtf8(), &root);
}

// Reads |key| of |object| only when it holds a value of the wanted kind;
// anything else, a missing key included, reads as absent.
const Json::Value* member(const Json::Value& object, const char* key) {
  if (!object.isObject())
    return nullptr;
  const Json::Value* v = object.find(key, key + std::char_traits<char>::length(key));
  if (!v || v->isNull())
    return nullptr;
  return v;
}

// The JSON library's integer conversion: whole numbers in range, fractions
// truncated, true and false as 1 and 0.
bool toInt(const Json::Value& v, int& out) {
  if (v.isBool()) {
    out = v.asBool() ? 1 : 0;
    return true;
  }
  if (v.isInt()) {
    out = v.asInt();
    return true;
  }
  if (v.isDouble() && std::isfinite(v.asDouble()) &&
      v.asDouble() > -2147483649.0 && v.asDouble() < 2147483648.0) {
    out = static_cast<int>(v.asDouble());
    return true;
  }
  return false;
}

bool toBool(const Json::Value& v, bool& out) {
  if (v.isBool()) {
    out = v.asBool();
    return true;
  }
  if (v.isNumeric()) {
    out = v.asDouble() != 0.0;
    return true;
  }
  return false;
}

bool toText(const Json::Value& v, QString& out) {
  if (!v.isString())
    return false;
  out = QString::fromStdString(v.asString());
  return true;
}

// A reader of one object that stops at the first required key it misses.
class Fields {
 public:
  Fields(const Json::Value& object, QString& error)
      : object_(object), error_(error) {}

  bool intRequired(const char* key, int& out) {
    const Json::Value* v = member(object_, key);
    return (v && toInt(*v, out)) || fail(key);
  }
  bool boolRequired(const char* key, bool& out) {
    const Json::Value* v = member(object_, key);
    return (v && toBool(*v, out)) || fail(key);
  }
  bool textRequired(const char* key, QString& out) {
    const Json::Value* v = member(object_, key);
    return (v && toText(*v, out)) || fail(key);
  }
  // Optional values keep the record's value when absent; a value of the
  // wrong kind reads as 0, false or empty text.
  void intOptional(const char* key, int& out) {
    if (const Json::Value* v = member(object_, key)) {
      if (!toInt(*v, out))
        out = 0;
    }
  }
  void boolOptional(const char* key, bool& out) {
    if (const Json::Value* v = member(object_, key)) {
      if (!toBool(*v, out))
        out = false;
    }
  }
  void textOptional(const char* key, QString& out) {
    if (const Json::Value* v = member(object_, key)) {
      if (!toText(*v, out))
        out.clear();
    }
  }
  // A whole number as its decimal text (the service's ids).
  bool integerTextRequired(const char* key, QString& out) {
    const Json::Value* v = member(object_, key);
    if (!v || !v->isIntegral())
      return fail(key);
    out = v->isUInt64() && !v->isInt64() ? QString::number(v->asUInt64())
                                         : QString::number(v->asInt64());
    return true;
  }

 private:
  bool fail(const char* key) {
    error_ = missingKeyText(QString::fromUtf8(key));
    return false;
  }

  const Json::Value& object_;
  QString& error_;
};

void readTextArray(const Json::Value& object, const char* key,
                   QStringList& out) {
  const Json::Value* v = member(object, key);
  if (!v || !v->isArray())
    return;
  for (const Json::Value& element : *v) {
    if (element.isString())
      out << QString::fromStdString(element.asString());
  }
}

template <typename Record>
bool parseRetMsg(const QString& body, Record& record, QString& error) {
  Json::Value root;
  if (!parseJson(body, root))
    return true;
  Fields top(root, error);
  return top.intRequired("ret", record.ret) &&
         top.textRequired("msg", record.msg);
}

// The whole-number members of |object| by name (a map keeps them ordered
// by name); nulls and values of other kinds are left out.
void readIntMap(const Json::Value& object, QMap<QString, int>& out) {
  if (!object.isObject())
    return;
  for (auto it = object.begin(); it != object.end(); ++it) {
    int value = 0;
    if (!it->isNull() && toInt(*it, value))
      out.insert(QString::fromStdString(it.name()), value);
  }
}

// The state of a called address: every member optional.
template <typename Record>
bool parseCallStateInto(const QString& body, Record& record) {
  Json::Value root;
  if (!parseJson(body, root))
    return false;
  QString unused;
  Fields top(root, unused);
  top.intOptional("ret", record.ret);
  top.textOptional("msg", record.msg);
  top.textOptional("call_id", record.call_id);
  top.textOptional("user_id", record.user_id);
  top.intOptional("status", record.status);
  return true;
}

// Which replies carry a msg: only a refusal, only a grant, or both.
enum class MsgOf { kRefusal, kGrant, kBoth };
// How reading a reply's head ended: more to read, understood as it
// stands, or failed.
enum class Head { kMore, kUnderstood, kFailed };

// Reads |body| into |root| and the head of the reply, ret and msg: a body
// that is not JSON is understood untouched when |notJsonUnderstood| (else a
// failure without a text), and a refusal ends the reading.
template <typename Record>
Head readHead(const QString& body, Json::Value& root, Record& record,
              QString& error, bool notJsonUnderstood, MsgOf msgOf) {
  if (!parseJson(body, root))
    return notJsonUnderstood ? Head::kUnderstood : Head::kFailed;
  Fields top(root, error);
  if (!top.intRequired("ret", record.ret))
    return Head::kFailed;
  const bool refused = record.ret != 0;
  const bool withMsg = msgOf == MsgOf::kBoth || (msgOf == MsgOf::kRefusal) == refused;
  if (withMsg && !top.textRequired("msg", record.msg))
    return Head::kFailed;
  return refused ? Head::kUnderstood : Head::kMore;
}

// The object member |key| of |object|, or null when it is missing, null or
// of another kind.
const Json::Value* objectMember(const Json::Value& object, const char* key) {
  const Json::Value* v = member(object, key);
  return v && v->isObject() ? v : nullptr;
}

const Json::Value* arrayMember(const Json::Value& object, const char* key) {
  const Json::Value* v = member(object, key);
  return v && v->isArray() ? v : nullptr;
}

// The "data" object of a granted live-stream reply; without one the reply
// fails with the live replies' text.
const Json::Value* liveData(const Json::Value& root, QString& error) {
  const Json::Value* data = objectMember(root, "data");
  if (!data)
    error = QString::fromUtf8("获取直播信息，无法解析data字段");
  return data;
}

}  // namespace

QString missingKeyText(const QString& key) {
  return QString::fromUtf8("协议版本不匹配，缺少关键字%1!").arg(key);
}

bool parseLoginReply(const QString& body, LoginRespond& record,
                     QString& error) {
  Json::Value root;
  if (!parseJson(body, root)) {
    error = QString::fromUtf8("解析logindata失败");
    return false;
  }
  Fields top(root, error);
  if (!top.intRequired("ret", record.ret))
    return false;
  if (record.ret != 0)
    return top.textRequired("msg", record.msg);
  QString userId;
  QString siteId;
  if (!top.textRequired("name", record.name) ||
      !top.textRequired("room_id", record.room_id) ||
      !top.textRequired("room_token", record.room_token) ||
      !top.textRequired("session_id", record.session_id) ||
      !top.integerTextRequired("user_id", userId) ||
      !top.integerTextRequired("site_id", siteId))
    return false;
  record.user_id = userId;
  record.site_id = siteId;
  readTextArray(root, "room_servers", record.room_servers);
  return true;
}

bool parseRoomTokenReply(const QString& body, RoomToken& record,
                         QString& error) {
  Json::Value root;
  if (!parseJson(body, root)) {
    error = QString::fromUtf8("解析roomtoken失败");
    return false;
  }
  Fields top(root, error);
  if (!top.intRequired("ret", record.ret))
    return false;
  if (record.ret != 0)
    return true;
  if (!top.textRequired("name", record.name) ||
      !top.textRequired("room_id", record.room_id) ||
      !top.textRequired("room_token", record.room_token) ||
      !top.textRequired("site_id", record.site_id) ||
      !top.textRequired("user_id", record.user_id))
    return false;
  readTextArray(root, "room_servers", record.room_servers);
  return true;
}

bool parseUpdateReply(const QString& body, UpdateInfo& record,
                      QString& error) {
  Json::Value root;
  if (!parseJson(body, root))
    return true;
  Fields top(root, error);
  if (!top.intRequired("ret", record.ret))
    return false;
  if (record.ret != 0)
    return top.textRequired("msg", record.msg);
  return top.textRequired("last_version", record.last_version) &&
         top.boolRequired("must_upgrade", record.must_upgrade) &&
         top.boolRequired("need_upgrade", record.need_upgrade);
}

bool parseUserDefReply(const QString& body, UserDefInfo& record,
                       QString& error) {
  Json::Value root;
  if (!parseJson(body, root))
    return true;
  Fields top(root, error);
  record.ret = 0;
  top.intOptional("ret", record.ret);
  if (record.ret != 0) {
    error.clear();
    return false;
  }
  top.textOptional("msg", record.msg);
  static const Json::Value kNone;
  const Json::Value* data = member(root, "data");
  const Json::Value& d = data && data->isObject() ? *data : kNone;
  Fields fields(d, error);
  fields.textOptional("company_name", record.company_name);
  fields.textOptional("company_info", record.company_info);
  QString defined;
  fields.textOptional("is_defined", defined);
  int digits = 0;
  while (digits < defined.size() && defined.at(digits).isDigit() &&
         defined.at(digits).unicode() < 128)
    ++digits;
  // Any digit other than 0 makes the number non-zero; no overflow matters.
  record.is_defined = defined.left(digits).contains(QRegularExpression("[1-9]"));
  fields.textOptional("version", record.version);
  QString configUrl;
  if (const Json::Value* settings = member(d, "setting_list"))
    Fields(*settings, error).textOptional("pc_config_file_url", configUrl);
  record.setting_list = QStringList{configUrl};
  if (const Json::Value* images = member(d, "image_list")) {
    if (images->isObject()) {
      std::vector<std::string> names = images->getMemberNames();
      std::sort(names.begin(), names.end());
      for (const std::string& name : names) {
        const Json::Value& image = (*images)[name];
        if (image.isString())
          record.image_list << QString::fromStdString(image.asString());
      }
    }
  }
  return true;
}

bool parseRefreshReply(const QString& body, RefreshSession& record,
                       QString& error) {
  return parseRetMsg(body, record, error);
}

bool parseResultReply(const QString& body, PassValidate& record,
                      QString& error) {
  return parseRetMsg(body, record, error);
}

bool parseResultReply(const QString& body, RoomLock& record, QString& error) {
  return parseRetMsg(body, record, error);
}

bool parseRoomParams(const QString& body, ParamInfo& record, QString& error) {
  Json::Value root;
  if (!parseJson(body, root))
    return true;
  Fields top(root, error);
  if (!top.intRequired("ret", record.ret) ||
      !top.textRequired("msg", record.msg))
    return false;
  if (record.ret != 0)
    return true;
  const Json::Value* data = member(root, "data");
  if (!data) {
    error = QString::fromUtf8("获取参数，解析字段data失败");
    return false;
  }
  Fields f(*data, error);
  ParamInfo& r = record;
  if (!f.boolRequired("force_used", r.force_used) ||
      !f.boolRequired("only_host_desktop_share", r.only_host_desktop_share) ||
      !f.boolRequired("only_host_invite_device", r.only_host_invite_device) ||
      !f.boolRequired("is_lock", r.is_lock) ||
      !f.boolRequired("is_have_password", r.is_have_password) ||
      !f.textRequired("room_password", r.room_password) ||
      !f.boolRequired("is_auto_record", r.is_auto_record) ||
      !f.boolRequired("have_dicom", r.have_dicom))
    return false;
  f.boolOptional("is_cloud_record", r.is_cloud_record);
  f.boolOptional("is_white_board", r.is_white_board);
  f.boolOptional("is_host_white_board_on", r.is_host_white_board_on);
  f.boolOptional("is_user_white_board_on", r.is_user_white_board_on);
  f.boolOptional("is_host_audio_on", r.is_host_audio_on);
  f.boolOptional("is_host_video_on", r.is_host_video_on);
  f.boolOptional("is_user_audio_on", r.is_user_audio_on);
  f.boolOptional("is_user_video_on", r.is_user_video_on);
  f.boolOptional("is_meeting_code_on", r.is_meeting_code_on);
  f.boolOptional("is_host_invite_device_on", r.is_host_invite_device_on);
  f.boolOptional("is_user_invite_device_on", r.is_user_invite_device_on);
  f.boolOptional("is_host_desktop_share_on", r.is_host_desktop_share_on);
  f.boolOptional("is_user_desktop_share_on", r.is_user_desktop_share_on);
  f.boolOptional("is_have_chat", r.is_have_chat);
  f.boolOptional("is_have_inviting", r.is_have_inviting);
  f.boolOptional("is_host_have_liver", r.is_host_have_liver);
  f.boolOptional("is_user_have_liver", r.is_user_have_liver);
  f.boolOptional("is_host_phone_call_on", r.is_host_phone_call_on);
  f.boolOptional("is_user_phone_call_on", r.is_user_phone_call_on);
  f.boolOptional("force_use_site_params", r.force_use_site_params);
  f.boolOptional("is_remote_control_on", r.is_remote_control_on);
  f.boolOptional("is_auto_avc_mode", r.is_auto_avc_mode);
  if (!f.textRequired("audio_codec", r.audio_codec) ||
      !f.textRequired("record_kind", r.record_kind) ||
      !f.textRequired("resolution", r.resolution) ||
      !f.textRequired("videoquality_center", r.videoquality_center) ||
      !f.textRequired("videoquality_gallery", r.videoquality_gallery) ||
      !f.textRequired("videoquality_thumbnail", r.videoquality_thumbnail) ||
      !f.textRequired("video_codec", r.video_codec) ||
      !f.intRequired("max_bandwidth", r.max_bandwidth) ||
      !f.intRequired("min_bandwidth", r.min_bandwidth) ||
      !f.intRequired("singlescreen_maxuser_gallery",
                     r.singlescreen_maxuser_gallery) ||
      !f.intRequired("frame_rate", r.frame_rate) ||
      !f.intRequired("room_type", r.room_type))
    return false;
  f.boolOptional("network_status", r.network_status);
  f.boolOptional("is_show_text", r.is_show_text);
  if (r.network_status) {
    if (const Json::Value* net = member(*data, "network_data")) {
      Fields n(*net, error);
      n.intOptional("sampling_time", r.network_data.sampling_time);
      n.intOptional("sampling_count", r.network_data.sampling_count);
      n.intOptional("loss_scale", r.network_data.loss_scale);
      n.intOptional("signal_level", r.network_data.signal_level);
      n.intOptional("packet_loss_ratio", r.network_data.packet_loss_ratio);
    }
  }
  // A negative or huge count from the service must not give a NaN or an
  // unusable grid.
  const int users = std::min(std::max(r.singlescreen_maxuser_gallery, 0), 25);
  const int side = static_cast<int>(std::sqrt(static_cast<double>(users)));
  g_galleryRows.store(side);
  g_galleryColumns.store(side);
  return true;
}

bool parseOutgoingDevices(const QString& body, OutgoingDevs& record,
                          QString& error) {
  Json::Value root;
  const Head head = readHead(body, root, record, error, true, MsgOf::kGrant);
  if (head != Head::kMore)
    return head == Head::kUnderstood;
  const Json::Value* data = arrayMember(root, "data");
  if (!data) {
    error = QString::fromUtf8("获取外部设备，无法解析data字段");
    return false;
  }
  for (const Json::Value& element : *data) {
    if (element.isNull())
      continue;
    Fields f(element, error);
    OutgoingDevice device;
    // The devices read before a faulty one stay in the list.
    if (!f.textRequired("device_type", device.device_type) ||
        !f.integerTextRequired("id", device.id) ||
        !f.integerTextRequired("site_id", device.site_id) ||
        !f.textRequired("name", device.name) ||
        !f.intRequired("protocol_type", device.protocol_type))
      return false;
    record.devices << device;
  }
  return true;
}

bool parseEnumBitData(const QString& body, EnumBitData& record, QString& error) {
  Json::Value root;
  const Head head = readHead(body, root, record, error, true, MsgOf::kGrant);
  if (head != Head::kMore)
    return head == Head::kUnderstood;
  const Json::Value* data = objectMember(root, "enum_bit_data");
  if (!data) {
    error = QString::fromUtf8("无法解析enum_bit_data字段");
    return false;
  }
  if (const Json::Value* types = member(*data, "proto_type"))
    readIntMap(*types, record.proto_type);
  return true;
}

bool parseInviteOutgoingReply(const QString& body, InviteDevRespond& record,
                              QString& error) {
  Json::Value root;
  if (!parseJson(body, root))
    return true;
  Fields top(root, error);
  // A refusal must still name the device.
  return top.intRequired("ret", record.ret) &&
         top.integerTextRequired("device_id", record.device_id);
}

bool parseInvitedList(const QString& body, GetInviteListRespond& record,
                      QString& error) {
  Json::Value root;
  const Head head = readHead(body, root, record, error, false, MsgOf::kBoth);
  if (head != Head::kMore)
    return head == Head::kUnderstood;
  const Json::Value* data = member(root, "data");
  if (!data)
    return false;
  const Json::Value* rooms = arrayMember(*data, "room_list");
  if (!rooms)
    return true;
  for (const Json::Value& element : *rooms) {
    Fields f(element, error);
    InviteMeetingInfo room;
    if (!f.textRequired("room_id", room.room_id) ||
        !f.textRequired("owner_id", room.owner_id) ||
        !f.textRequired("start_time", room.start_time) ||
        !f.textRequired("end_time", room.end_time) ||
        !f.textRequired("topic", room.topic) ||
        !f.textRequired("description", room.description) ||
        !f.textRequired("host_id", room.host_id))
      return false;
    record.rooms << room;
  }
  return true;
}

bool parseCallState(const QString& body, InviteDevice& record, QString&) {
  return parseCallStateInto(body, record);
}

bool parseCallState(const QString& body, InviteStatus& record, QString&) {
  return parseCallStateInto(body, record);
}

bool parseInviteTypes(const QString& body, InviteTypes& record, QString& error) {
  Json::Value root;
  if (!parseJson(body, root))
    return false;
  Fields top(root, error);
  // A refusal still carries the types it allows.
  if (!top.intRequired("ret", record.ret) || !top.textRequired("msg", record.msg))
    return false;
  const Json::Value* data = objectMember(root, "data");
  if (!data)
    return false;
  readIntMap(*data, record.types);
  return true;
}

bool parseCreateLive(const QString& body, CreateLiveRespond& record,
                     QString& error) {
  Json::Value root;
  const Head head = readHead(body, root, record, error, true, MsgOf::kRefusal);
  if (head != Head::kMore)
    return head == Head::kUnderstood;
  const Json::Value* data = liveData(root, error);
  if (!data)
    return false;
  Fields f(*data, error);
  return f.textRequired("msg", record.msg) && f.textRequired("id", record.id) &&
         f.textRequired("rtmp_url", record.rtmp_url) &&
         f.textRequired("hls_url", record.hls_url) &&
         f.textRequired("publish_url", record.publish_url);
}

bool parseResultReply(const QString& body, DestroyLiveRespond& record,
                      QString& error) {
  return parseRetMsg(body, record, error);
}

bool parseRoomLives(const QString& body, GetRoomLiveRespond& record,
                    QString& error) {
  Json::Value root;
  const Head head = readHead(body, root, record, error, false, MsgOf::kBoth);
  if (head != Head::kMore)
    return head == Head::kUnderstood;
  const Json::Value* data = arrayMember(root, "data");
  if (!data)
    return false;
  for (const Json::Value& element : *data) {
    Fields f(element, error);
    LiveStreamInfo live;
    if (!f.textRequired("id", live.id) ||
        !f.textRequired("rtmp_url", live.rtmp_url) ||
        !f.textRequired("hls_url", live.hls_url) ||
        !f.textRequired("room_id", live.room_id))
      return false;
    record.lives << live;
  }
  return true;
}

bool parseDefaultPublishUrl(const QString& body, GetDefPubUrlRespond& record,
                            QString& error) {
  Json::Value root;
  const Head head = readHead(body, root, record, error, true, MsgOf::kRefusal);
  if (head != Head::kMore)
    return head == Head::kUnderstood;
  const Json::Value* data = liveData(root, error);
  if (!data)
    return false;
  // The reply's own msg is not taken here.
  Fields f(*data, error);
  return f.textRequired("rtmpurl", record.rtmpurl) &&
         f.textRequired("hlsurl", record.hlsurl) &&
         f.textRequired("publishurl", record.publishurl);
}

int galleryRows() { return g_galleryRows.load(); }
int galleryColumns() { return g_galleryColumns.load(); }

void resetGalleryGrid() {
  g_galleryRows.store(0);
  g_galleryColumns.store(0);
}

QString maskJsonText(const QString& body, const QString& key) {
  const QRegularExpression value(
      "(\"" + QRegularExpression::escape(key) +
      "\"\\s*:\\s*)\"(?:[^\"\\\\]|\\\\.)*\"");
  return QString(body).replace(value, "\\1\"***\"");
}

QString maskRoomPassword(const QString& body) {
  return maskJsonText(body, QStringLiteral("room_password"));
}

QString maskStreamAddress(const QString& address) {
  if (address.isEmpty())
    return address;
  const QString kMask = QStringLiteral("***");
  const int scheme = address.indexOf(QLatin1String("://"));
  if (scheme <= 0)
    return kMask;
  // What follows the path (query and fragment) may carry a token.
  int end = address.size();
  for (const QChar c : {QChar('?'), QChar('#')}) {
    const int at = address.indexOf(c, scheme + 3);
    if (at >= 0 && at < end)
      end = at;
  }
  const QString tail = end < address.size()
                           ? address.at(end) + kMask
                           : QString();
  const int pathStart = address.indexOf('/', scheme + 3);
  const int authorityEnd = pathStart >= 0 && pathStart < end ? pathStart : end;
  QString authority = address.mid(scheme + 3, authorityEnd - scheme - 3);
  const int at = authority.lastIndexOf('@');
  if (at >= 0)
    authority = kMask + authority.mid(at);
  QString path = address.mid(authorityEnd, end - authorityEnd);
  int last = path.size();
  while (last > 0 && path.at(last - 1) == '/')
    --last;
  const int segment = path.lastIndexOf('/', last - 1);
  if (last > 0 && segment >= 0)
    path = path.left(segment + 1) + kMask + path.mid(last);
  return address.left(scheme + 3) + authority + path + tail;
}

QString maskStreamAddresses(const QString& body) {
  static const QRegularExpression value(
      "(\"(?:publish_url|rtmp_url|hls_url|publishurl|rtmpurl|hlsurl)\"\\s*:\\s*)"
      "(\"(?:[^\"\\\\]|\\\\.)*\")");
  QString out;
  int done = 0;
  QRegularExpressionMatchIterator it = value.globalMatch(body);
  while (it.hasNext()) {
    const QRegularExpressionMatch m = it.next();
    // The text is a JSON string literal: read its escapes, mask the
    // address and write it back as a literal.
    const QJsonDocument doc =
        QJsonDocument::fromJson(("[" + m.captured(2) + "]").toUtf8());
    const QString masked =
        doc.isArray() ? maskStreamAddress(doc.array().at(0).toString())
                      : QStringLiteral("***");
    const QByteArray literal =
        QJsonDocument(QJsonArray{masked}).toJson(QJsonDocument::Compact);
    out += body.mid(done, m.capturedStart(2) - done) +
           QString::fromUtf8(literal.mid(1, literal.size() - 2));
    done = m.capturedEnd(2);
  }
  return out + body.mid(done);
}
