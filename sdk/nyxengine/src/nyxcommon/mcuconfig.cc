/*
 * Turns a parsed JSON reply into an McuConfig, member by member. The small readers check a
 * member's type before converting it, because jsoncpp raises an error on a conversion it cannot
 * make; an unusable member gives "", 0, false or a null value instead. Nested sections are fetched
 * first and their members are then read in the same way. The two switches decide whether their
 * sections are read and logged at all.
 */
#include "src/nyxcommon/mcuconfig.h"

#include <json/json.h>

#include "src/nyxbase/rtlogmessage.h"

namespace rtcimp {

namespace {

// A null value: every member of it reads as absent.
const Json::Value& Absent() {
  // Built on first use and never deleted, so a reference to it stays valid even during static
  // destruction.
  static const Json::Value* const kAbsent = new Json::Value();
  return *kAbsent;
}

// What the library's string conversion gives for a member, "" for one it
// cannot convert (an object or an array).
std::string Text(const Json::Value& object, const char* name) {
  // A const lookup adds no member; a missing name gives a null value, which fails the three tests
  // below. |object| must be an object or null, since jsoncpp refuses a lookup by name in other
  // types.
  const Json::Value& member = object[name];
  if (member.isString() || member.isBool() || member.isNumeric())
    return member.asString();
  return "";
}

// A member usable as an object (or array): a null value otherwise, whose
// members all read as absent.
const Json::Value& Nested(const Json::Value& object,
                          const char* name,
                          bool array) {
  const Json::Value& member = object[name];
  return (array ? member.isArray() : member.isObject()) ? member : Absent();
}

bool Flag(const Json::Value& object, const char* name) {
  const Json::Value& member = object[name];
  // The number 1 gives true; the string "yes" is neither type and gives false.
  return (member.isBool() || member.isNumeric()) && member.asBool();
}

int Integer(const Json::Value& object, const char* name) {
  const Json::Value& member = object[name];
  // A number beyond the range of int, such as 3000000000, fails isInt and gives 0 instead of
  // raising an error in asInt. The string "1" gives 0 too.
  return member.isInt() ? member.asInt() : 0;
}

}  // namespace

void readMcuConfig(const Json::Value& reply, McuConfig* config) {
  *config = McuConfig();
  // An array or a string as the reply would make the lookups below raise an error; the null value
  // leaves the defaults in place.
  const Json::Value& root = reply.isObject() ? reply : Absent();

  const Json::Value& roomServer = Nested(root, "room_server", false);
  config->roomServerUri = Text(roomServer, "uri");
  config->roomServerProtocol = Text(roomServer, "protocol");
  config->isCluster = Flag(root, "is_cluster");
  const Json::Value& iceServers = Nested(root, "ice_servers", true);

  config->openStatistic = Integer(root, "open_statistic");
  // A value of 2 is kept in openStatistic, but the section is not read and statisticConfig stays
  // empty.
  if (config->openStatistic == 1) {
    const Json::Value& s = Nested(root, "statistic_config", false);
    StatisticConfig& c = config->statisticConfig;
    c.appId = Text(s, "app_id");
    c.reportMode = Text(s, "report_mode");
    c.udpServerAddr = Text(s, "udp_server_addr");
    c.httpServerAddr = Text(s, "http_server_addr");
    c.samplingRate = Text(s, "sampling_rate");
    c.traceId = Text(s, "trace_id");
    RTLOG_F(LS_INFO) << "statistic appid=" << c.appId
                     << ",report mode=" << c.reportMode
                     << ",udp=" << c.udpServerAddr
                     << ",http=" << c.httpServerAddr
                     << ",samprate=" << c.samplingRate
                     << ",traceid = " << c.traceId;
  }
  config->openLogger = Integer(root, "open_logger");
  if (config->openLogger == 1) {
    const Json::Value& l = Nested(root, "logger_config", false);
    LoggerConfig& c = config->loggerConfig;
    c.appId = Text(l, "app_id");
    c.reportMode = Text(l, "report_mode");
    c.udpServerAddr = Text(l, "udp_server_addr");
    c.traceId = Text(l, "trace_id");
    c.logLevel = Text(l, "log_level");
    RTLOG_F(LS_INFO) << "log appid=" << c.appId
                     << ",report mode=" << c.reportMode
                     << ",udp=" << c.udpServerAddr << ",traceid=" << c.traceId
                     << ",loglevel=" << c.logLevel;
  }
  // A missing list is a null value here, which iterates over nothing.
  for (const Json::Value& entry : iceServers) {
    // An entry that is no object names no server.
    if (!entry.isObject())
      continue;
    IceServer server;
    server.url = Text(entry, "url");
    server.credential = Text(entry, "credential");
    server.username = Text(entry, "username");
    config->iceServers.push_back(server);
  }
  config->restUri = Text(root, "rest_uri");
}

}  // namespace rtcimp
