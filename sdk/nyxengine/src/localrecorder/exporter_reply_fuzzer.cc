// The media server's replies about exporters reach their readers as they
// come: whatever the bytes, a reply completes, reports or is dropped, never
// crashes.
//
// The first byte chooses the reader family, the rest is that family's
// input. Families:
//   0  exporter replies: the next byte picks the type 9026 + (byte % 10),
//      the rest is the body. One server exporter "e1" is registered so that
//      creation replies find an item.
//   1  tunnelled live replies: rtcimp::testing::FuzzSvrLiveReply.
//   2  REST reply texts of the live, record and outgoing-device services:
//      the next byte picks the reader, the rest is the body. A reply read
//      as 0 must hold only what its list says it holds.

#include <stddef.h>
#include <stdint.h>

#include <functional>
#include <string>
#include <vector>

#include "src/localrecorder/exporterserveimp.h"
#include "src/localrecorder/testing/fake_exporter_owner.h"
#include "src/nyxlive/restreply.h"
#include "src/svrlive/testing/svrlive_reply_fuzz.h"

namespace {

class NullHost : public rtcimp::ServeExporterHost {
 public:
  int sendServeRequest(int, const std::string&) override { return 0; }
  void postServeTask(int, std::function<void()>) override {}
  void notifyResult(const std::string&, int, const std::string&) override {}
};

void ExporterReplies(const uint8_t* data, size_t size) {
  if (size < 1)
    return;
  static rtcimp::testing::FakeExporterOwner owner;
  static NullHost host;
  rtcimp::Exporter4Serve exporter(&owner, &host);
  for (int type : {4, 6}) {
    std::string eId = type == 4 ? "e1" : "e2";
    exporter.createExporter(rtcimp::ExporterItem::createExporter(type, eId, ""),
                            rtcimp::ExporterItem::ViewInfo(640, 360, 500),
                            [](int, const vexo::nyx::ExporterInfo&) {});
  }
  const int type = 9026 + data[0] % 10;
  exporter.DispatchData(
      type, 0, 0, 0,
      std::string(reinterpret_cast<const char*>(data + 1), size - 1));
}

void RestReplies(const uint8_t* data, size_t size) {
  if (size < 1)
    return;
  const std::string body(reinterpret_cast<const char*>(data + 1), size - 1);
  unsigned total = 0;
  unsigned begin = 0;
  switch (data[0] % 3) {
    case 0: {
      std::vector<vexo::nyx::LiveInfo> infos;
      if (rtcimp::readLiveInfosReply(body, &total, &begin, &infos) != 0 &&
          !infos.empty())
        __builtin_trap();
      break;
    }
    case 1: {
      std::vector<vexo::nyx::RecordInfo> infos;
      if (rtcimp::readRecordInfosReply(body, &total, &begin, &infos) != 0 &&
          !infos.empty())
        __builtin_trap();
      break;
    }
    default: {
      std::string roomId;
      std::vector<vexo::nyx::User> users;
      if (rtcimp::readOutgoingUsersReply(body, &roomId, &users) != 0 &&
          !users.empty())
        __builtin_trap();
      break;
    }
  }
}

constexpr uint8_t kFamilies = 3;

void ReadFamily(uint8_t family, const uint8_t* data, size_t size) {
  switch (family % kFamilies) {
    case 0:
      ExporterReplies(data, size);
      break;
    case 1:
      rtcimp::testing::FuzzSvrLiveReply(data, size);
      break;
    case 2:
      RestReplies(data, size);
      break;
    default:
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1)
    return 0;
  ReadFamily(data[0], data + 1, size - 1);
  return 0;
}
