// The engine's readers of the JSON a service answers, given texts nested
// deeper than the JSON reader takes (it throws past its limit): each
// reports an answer that is no answer, as for any text that is no JSON,
// and the process goes on. Each is also given short texts that are no
// JSON, which it must read as before. The server exporter's reply carries
// such a text from the room server, its play addresses.

#include <functional>
#include <string>
#include <vector>

#include <json/json.h>

#include "gtest/gtest.h"
#include "room_cmd_2.1.0.pb.h"
#include "src/localrecorder/exporterserveimp.h"
#include "src/localrecorder/testing/fake_exporter_owner.h"
#include "src/nyxengine/restfulclient.h"
#include "src/pdu/room_pdu_envelope.h"
#include "src/nyxlive/restreply.h"
#include "src/whiteboard/whiteboardtransferfile.h"

namespace rtcimp {
namespace {

struct Reader {
  const char* name;
  int (*read)(const std::string& body);
  int noAnswer;  // its code for a text that is no answer
};

const Reader kReaders[] = {
    {"REST client",
     [](const std::string& body) {
       Json::Value reply;
       return RestFulClient::parseReply(body, &reply);
     },
     1014},
    {"live and record services",
     [](const std::string& body) {
       Json::Value data;
       std::string err;
       return readRestEnvelope(true, body, &data, &err);
     },
     1014},
    {"whiteboard upload",
     [](const std::string& body) {
       std::string message, url;
       return WhiteBoardTransferFile::ReadUploadReply(true, body, &message,
                                                      &url);
     },
     1000},
};

std::string Repeated(const std::string& piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i)
    out += piece;
  return out;
}

TEST(HostileReplyTest, TextsNestedTooDeepAreNoAnswer) {
  const std::vector<std::string> deep = {
      std::string(100000, '['),
      "{\"ret\":0,\"a\":" + std::string(5000, '[') + std::string(5000, ']') +
          "}",
      Repeated("{\"a\":", 3000) + "0" + std::string(3000, '}'),
  };
  for (const Reader& r : kReaders) {
    SCOPED_TRACE(r.name);
    for (const std::string& text : deep)
      EXPECT_EQ(r.noAnswer, r.read(text)) << text.substr(0, 40);
    // Shallow texts read as they did.
    EXPECT_EQ(r.noAnswer, r.read("[[[["));
    EXPECT_EQ(r.noAnswer, r.read("not json"));
  }
}

// Records what the server exporter asks of its module.
class Host : public ServeExporterHost {
 public:
  int sendServeRequest(int, const std::string&) override { return 0; }
  void postServeTask(int, std::function<void()>) override {}
  void notifyResult(const std::string&, int, const std::string&) override {}
};

TEST(HostileReplyTest, PlayAddressesNestedTooDeepAreKeptAsText) {
  for (const std::string& urls :
       {std::string(100000, '['),
        "{\"play_url\":" + Repeated("{\"a\":", 3000) + "0" +
            std::string(3000, '}') + "}"}) {
    testing::FakeExporterOwner owner;
    Host host;
    Exporter4Serve exporter(&owner, &host);
    std::vector<int> created;
    std::vector<vexo::nyx::ExporterInfo> infos;
    std::string id = "e1";
    ExporterItem::ViewInfo view(640, 360, 800);
    ASSERT_EQ(0, exporter.createExporter(
                     ExporterItem::createExporter(6, id, "dest"), view,
                     [&](int result, const vexo::nyx::ExporterInfo& info) {
                       created.push_back(result);
                       infos.push_back(info);
                     }));
    room_pdu::OutgoingCreateStreamsExporterRep rep;
    rep.set_id(1);
    rep.set_result(0);
    rep.set_msg("m");
    rep.set_exporter_id("e1");
    rep.set_play_urls(urls);
    exporter.DispatchData(9026, 0, 0, 0, room_pdu::SerializeBody(rep));
    // Created, its play addresses kept as they came (no JSON object: no
    // address read from them, as for a text that is no JSON).
    ASSERT_EQ(std::vector<int>{0}, created);
    EXPECT_EQ(urls, infos[0].playUrls);
  }
}

}  // namespace
}  // namespace rtcimp
