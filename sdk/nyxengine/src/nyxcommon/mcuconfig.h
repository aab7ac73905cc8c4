#pragma once

// The server configuration that the service hands the engine at init: the
// room server, cluster mode, ICE servers, statistics and log servers and
// the REST address of the other services; and the reading of its reply.

#include <string>
#include <vector>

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

// Reads the body of a configuration reply into |config|, which it resets
// first. Returns the reply's "ret" (0 when absent); 1014 when the body is
// no JSON object or its "ret" no integer. Only a reply with "ret" 0 fills
// the configuration; |message| receives the reply's "msg". Members of an
// unexpected type count as absent.
int parseMcuConfigReply(const std::string& body,
                        McuConfig* config,
                        std::string* message);

}  // namespace rtcimp
