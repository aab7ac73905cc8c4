// The engine's readers of the JSON a service answers, given texts nested
// deeper than the JSON reader takes (it throws past its limit): each
// reports an answer that is no answer, as for any text that is no JSON,
// and the process goes on. Each is also given the same text cut short and
// a flat one, which it must read as before.

#include <string>
#include <vector>

#include <json/json.h>

#include "gtest/gtest.h"
#include "src/nyxengine/restfulclient.h"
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

}  // namespace
}  // namespace rtcimp
