#pragma once

// The server configuration that the service hands the engine at init: the
// room server, cluster mode, ICE servers, statistics and log servers and
// the REST address of the other services; and the reading of its reply.

#include <string>
#include <vector>

namespace Json {
class Value;
}

namespace rtcimp {

struct IceServer {
  std::string url;
  std::string username;
  std::string credential;
};

struct StatisticConfig {
  std::string appId;
  std::string reportMode;
  std::string udpServerAddr;
  std::string httpServerAddr;
  std::string samplingRate;
  std::string traceId;
};

struct LoggerConfig {
  std::string appId;
  std::string reportMode;
  std::string udpServerAddr;
  std::string traceId;
  std::string logLevel;
};

struct McuConfig {
  bool isCluster = false;
  std::string roomServerUri;
  std::string roomServerProtocol;
  std::string restUri;
  std::vector<IceServer> iceServers;
  // 1 opens the statistics (or log) session of a room.
  int openStatistic = 0;
  int openLogger = 0;
  // Read only when the switch above is 1.
  StatisticConfig statisticConfig;
  LoggerConfig loggerConfig;
};

// Reads the configuration from the reply object of an accepted
// configuration request (its "ret" was 0; the REST client reads and checks
// the reply itself). |config| is reset first; members of an unexpected type
// count as absent.
void readMcuConfig(const Json::Value& reply, McuConfig* config);

}  // namespace rtcimp
