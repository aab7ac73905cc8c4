#include "src/nyxcommon/nyxerror.h"

#include <string>

#include "nyx/nyx_engine.h"

namespace rtcimp {

namespace {

// Texts as applications and servers know them, byte for byte ("cann't" and
// the blank after 601's text included).
constexpr ErrorRecord kErrorTable[] = {
    {1001, "function logic failed"},
    {1002, "instance is not initialized"},
    {1003, "instance is already initialized"},
    {1004, "function is not implemented"},
    {1005, "pointer is null"},
    {1006, "unexpected error occurs"},
    {1007, "memory allocation failed"},
    {1008, "illegal argument"},
    {1009, "operation can't complete due to an unavailable resource"},
    {1011, "cann't found"},
    {1014, "time out"},
    {1015, "instance is in wrong status"},
    {1016, "network failure"},
    {1017, "no token"},
    {1018, "video input: image convert failed"},
    {1019, "need more buff"},
    {1020, "device already occupied"},
    {1021, "operation has done"},
    {1026, "mcu_url is empty in Cluster version mcu"},
    {1027, "mcu connection failure"},
    {1028,
     "publish or priview or setOption(eo_camera_capability_default) not "
     "support resolution"},
    {1029, "room closed"},
    {1030, "stream connection timeout"},
    {1031, "get_mcu failed in cluster server"},
    {1032, "room signal channel connect failed"},
    {1033, "room data channel connect failed"},
    {1034, "no data, wait for data ok"},
    {401, "client is unauthorized"},
    {402, "client is rejoin error"},
    {404, "room not found"},
    {406, "mcu not register"},
    {407, "http request param invalid"},
    {408, "http request not supported"},
    {409, "http request timeout"},
    {410, "none available server"},
    {411, "server out of max user"},
    {412, "server is box version"},
    {413, "room is in used"},
    {414, "schedule service not available"},
    {415, "none mcu for roomId"},
    {416, "mcu not found room"},
    {417, "mcu is offline"},
    {418, "master rpc timeout"},
    {419, "cluster have no master"},
    {420, "cluster error"},
    {421, "server is not leader"},
    {422, "mcu server is not exist"},
    {434, "outgoing assistant stream connect failed"},
    {445, "the host is not in the room"},
    {503, "service unavailable"},
    {504, "server time out"},
    {505, "version not support"},
    {506, "server out of user"},
    {507, "room out of max user"},
    {601, "app room id invalid "},
    {602, "authentication failed"},
    {612, "get mcu not found room"},
    {613, "mcu proxy connect up server failed"},
    {700, "database error"},
    {701, "function no permission"},
    {800, "room out of max video"},
    {801, "room out of max audio"},
    {802, "duplicate publish"},
    {803, "room token invalid"},
    {804, "duplicate userid join, kick off prejoin user"},
    {805, "server internal error"},
    {806, "server database connection timeout"},
    {807, "data connection connect failed, kick off user"},
    {808, "kick off user by someone"},
    {810, "closed room kick off user"},
};

}  // namespace

const ErrorRecord* errorTable(size_t* rows) {
  *rows = sizeof(kErrorTable) / sizeof(kErrorTable[0]);
  return kErrorTable;
}

const char* findErrorMessage(int code) {
  // A linear scan in table order: the table is short and read rarely.
  for (const ErrorRecord& record : kErrorTable) {
    if (record.code == code)
      return record.message;
  }
  return nullptr;
}

}  // namespace rtcimp

namespace vexo {
namespace nyx {

std::string INYXEngine::getErrorMessage(int code) {
  const char* message = rtcimp::findErrorMessage(code);
  return message ? std::string(message) : std::string();
}

}  // namespace nyx
}  // namespace vexo
