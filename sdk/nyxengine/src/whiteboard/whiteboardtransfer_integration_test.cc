// Board backgrounds through the fake meeting service on 127.0.0.1: the
// upload as the service's multipart parser reads it, the replies that make
// a board's background, and downloads into the download folder.

#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "nyx_os/download_folder.h"
#include "src/annotation/testing/annotation_room.h"
#include "src/nyxengine/testing/rest_service_fixture.h"
#include "src/whiteboard/whiteboardmoduleimp.h"
#include "src/whiteboard/whiteboardtransferfile.h"
#include "webrtc/base/testing/sanitizer_slowdown.h"

namespace rtcimp {
namespace {

using testing::RestServiceFixture;
using testing::ServiceRequest;

std::string ReadAll(const std::string& path) {
  FILE* f = fopen(path.c_str(), "rb");
  if (!f)
    return "<none>";
  std::string data;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof(buffer), f)) > 0)
    data.append(buffer, n);
  fclose(f);
  return data;
}

// Runs the transfers over real HTTP against a service on this machine, so replies arrive on their
// own time and results have to be waited for.
class WhiteboardTransferTest : public testing::AnnotationRoom {
 protected:
  WhiteboardTransferTest() : service_(RestServiceFixture::kHttp) {
    folder_ = ::testing::TempDir() + "wbdownload_XXXXXX";
    // mkdtemp writes the unique name into the string in place. The "/cache" folder below it is not
    // made here; the first download has to create it.
    EXPECT_NE(nullptr, mkdtemp(&folder_[0]));
    nyx_os::SetDownloadFolder(folder_ + "/cache");
  }
  ~WhiteboardTransferTest() override { nyx_os::SetDownloadFolder(""); }

  void SetUp() override {
    ASSERT_TRUE(service_.ok()) << service_.error();
    JoinAll();
    // Hands over the fixture's address directly, where InitTransfer would ask the engine for one.
    wb()->transfer()->InitTransferTo(service_.url(), room_->worker(), nullptr);
  }

  WhiteboardModuleImp* wb() { return room_->getWhiteboardModuleImp(); }
  std::string File(const std::string& name, const std::string& bytes) {
    const std::string path = folder_ + "/" + name;
    FILE* f = fopen(path.c_str(), "wb");
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
    return path;
  }
  // Looks every 10 ms for up to 10 seconds, longer under a sanitizer, and once more after the last
  // sleep so that a late success still counts.
  static bool WaitFor(const std::function<bool()>& done) {
    const int ms = rtc::testing::SlowdownScaled(10000);
    for (int waited = 0; waited < ms; waited += 10) {
      if (done())
        return true;
      usleep(10 * 1000);
    }
    return done();
  }
  // An unknown id gives a default board, so a comparison inside WaitFor just fails and is tried
  // again.
  vexo::nyx::Whiteboard Stored(const std::string& id) {
    std::vector<vexo::nyx::Whiteboard> boards;
    wb()->getWhiteBoards(boards);
    for (const auto& b : boards) {
      if (b.id == id)
        return b;
    }
    return vexo::nyx::Whiteboard();
  }
  std::vector<room_pdu::UpdateBoardMsg> Updates() {
    std::vector<room_pdu::UpdateBoardMsg> out;
    for (const room_pdu::Packet& p : Sent(room_pdu::UPDATE_BOARD_MSG)) {
      room_pdu::UpdateBoardMsg m;
      m.ParsePartialFromString(p.body());
      // Keeps updates alone; the create message that each board of the local user sends would
      // otherwise spoil the counts.
      if (m.opertype() == 3)
        out.push_back(m);
    }
    return out;
  }
  // Has no background, so creating it starts no upload and the requests a test sees are its own.
  void MyBoard(const std::string& id) {
    vexo::nyx::Whiteboard b;
    b.id = id;
    b.ownerId = "u1";
    b.width = 800;
    b.height = 600;
    ASSERT_EQ(0, wb()->createBoard(b));
  }
  // Comes from node 22 as u2, the board's owner, because an update by anyone else is dropped.
  // |extend| carries the background's address.
  void AnnounceUpdate(const std::string& id, const std::string& extend) {
    room_pdu::UpdateBoardMsg m;
    m.set_opertype(3);
    m.set_opernodeid(22);
    m.set_operuserid("u2");
    m.set_boardid(id);
    m.mutable_board()->set_objectid(id);
    m.mutable_board()->set_owneruserid("u2");
    m.mutable_board()->set_width(800);
    m.mutable_board()->set_height(600);
    m.mutable_board()->set_extenddata(extend);
    Send(room_pdu::UPDATE_BOARD_MSG, room_pdu::SerializeBody(m), 22);
    SyncWorker();
  }
  void TheirBoard(const std::string& id) {
    room_pdu::UpdateBoardMsg m;
    m.set_opertype(1);
    m.set_opernodeid(22);
    m.set_operuserid("u2");
    m.set_boardid(id);
    m.mutable_board()->set_objectid(id);
    m.mutable_board()->set_owneruserid("u2");
    m.mutable_board()->set_width(800);
    m.mutable_board()->set_height(600);
    Send(room_pdu::UPDATE_BOARD_MSG, room_pdu::SerializeBody(m), 22);
    SyncWorker();
  }

  RestServiceFixture service_;
  std::string folder_;
};

TEST_F(WhiteboardTransferTest, AnUploadIsOneFormPartAndItsAddressBecomesTheBackground) {
  // The length is given because the bytes hold a NUL, at which a plain C string would end: 8 bytes
  // stand before it and 2 after it, 11 in all.
  const std::string bytes("\x89PNG\r\n\x1a\n\0\x01\x02", 11);
  vexo::nyx::Whiteboard b;
  b.id = "b1";
  b.ownerId = "u1";
  b.width = 800;
  b.height = 600;
  b.backgroundFile = File("sea.png", bytes);
  // Creating the board with a local file as background is what starts the upload.
  ASSERT_EQ(0, wb()->createBoard(b));

  ServiceRequest request;
  ASSERT_TRUE(service_.NextRequest(&request));
  EXPECT_EQ("POST", request.method);
  EXPECT_EQ("/uploadfile", request.path);
  // The header is compared to the letter, with no space after the semicolon. Its boundary has to
  // be the one used in the body.
  EXPECT_EQ(std::string("multipart/form-data;boundary=") +
                WhiteBoardTransferFile::kBoundary,
            request.headers["Content-Type"]);
  EXPECT_EQ("gzip,deflate", request.headers["Accept-Encoding"]);
  EXPECT_EQ(WhiteBoardTransferFile::MultipartBody(
                "sea.png", std::vector<char>(bytes.begin(), bytes.end())),
            request.body);
  // Python's email package reads the same one part.
  Json::Value upload;
  ASSERT_TRUE(service_.NextUpload(&upload));
  EXPECT_EQ("sea.png", upload["filename"].asString());
  // All 11 bytes arrive, so the NUL did not cut the file short. The part says image/jpeg even for
  // a .png, as the type is fixed.
  EXPECT_EQ(11, upload["size"].asInt());
  EXPECT_EQ("image/jpeg", upload["content_type"].asString());
  EXPECT_EQ("file", upload["name"].asString());

  const std::string url =
      "http://127.0.0.1:" + std::to_string(service_.port()) + "/files/sea.png";
  // The record changes when the reply is handled on another thread, hence the wait.
  ASSERT_TRUE(WaitFor([&] { return Stored("b1").backgroundFile == url; }));
  // The others hear of the background in one update, which carries the service's address and not
  // the local path.
  ASSERT_EQ(1u, Updates().size());
  EXPECT_EQ(url, Updates()[0].board().extenddata());
}

TEST_F(WhiteboardTransferTest, AFileThatCannotBeReadIsNotSent) {
  MyBoard("b1");
  for (const std::string& path :
       {folder_ + "/missing.png", File("empty.png", "")}) {
    // Sets a marker first: finding it empty afterwards proves that the failed read cleared it.
    wb()->applyBackgroundFile("b1", "before");
    EXPECT_EQ(1000, wb()->transfer()->uploadfile(5, "b1", path)) << path;
    EXPECT_EQ("", wb()->lastBackgroundFile()) << path;
  }
  // Waits 200 ms for a request that must not come.
  EXPECT_FALSE(service_.HasRequest(200));
}

TEST_F(WhiteboardTransferTest, OnlyAGoodReplyMakesTheBackground) {
  MyBoard("b1");
  const std::string file = File("sea.png", "pixels");
  const std::string good =
      "{\"ret\":0,\"msg\":\"ok\",\"download_url\":\"http://127.0.0.1/f/sea.png\"}";
  // In order: no "ret", a refusal code, "ret" as text, success without an address, and a good text
  // under status 500. The one good reply stands last, so the count of updates stays exactly 0 for
  // all the others.
  const struct {
    int status;
    const char* body;
    bool taken;
  } cases[] = {
      {200, "{}", false},
      {200, "{\"ret\":1,\"msg\":\"no room\"}", false},
      {200, "{\"ret\":\"0\",\"download_url\":\"http://127.0.0.1/f/x.png\"}",
       false},
      {200, "{\"ret\":0,\"download_url\":\"\"}", false},
      {500, good.c_str(), false},
      {200, good.c_str(), true},
  };
  int served = 0;
  for (const auto& c : cases) {
    ASSERT_TRUE(service_.SetReply("/uploadfile", c.status, c.body));
    wb()->applyBackgroundFile("b1", "before");
    // 0 tells that the upload was started. The reply is judged later, so even the refused cases
    // begin with 0.
    ASSERT_EQ(0, wb()->setBackground("b1", file)) << c.body;
    // The service counts the requests per path over the whole test, so the number to wait for
    // grows with each case.
    ASSERT_TRUE(service_.WaitServed("/uploadfile", ++served)) << c.body;
    ASSERT_TRUE(WaitFor([&] {
      return c.taken ? Stored("b1").backgroundFile ==
                           "http://127.0.0.1/f/sea.png"
                     : wb()->lastBackgroundFile().empty();
    })) << c.body;
    EXPECT_EQ(c.taken ? 1u : 0u, Updates().size()) << c.body;
  }
}

TEST_F(WhiteboardTransferTest, ADownloadLandsInTheDownloadFolderOnlyWhenGood) {
  TheirBoard("b2");
  // Seven bytes with a NUL in the middle show that the download is copied by length, not as text.
  const std::string bytes("JFIF\0\xff\xd8", 7);
  ASSERT_TRUE(service_.SetReplyBytes("/files/bg.jpg", 200, bytes));
  const std::string base = "http://127.0.0.1:" + std::to_string(service_.port());
  AnnounceUpdate("b2", base + "/files/bg.jpg");
  const std::string local = folder_ + "/cache/bg.jpg";
  // The record first holds the address and then changes to the local path once the file is
  // written.
  ASSERT_TRUE(WaitFor([&] { return Stored("b2").backgroundFile == local; }));
  EXPECT_EQ(bytes, ReadAll(local));
  EXPECT_EQ(local, wb()->lastBackgroundFile());

  // A refusal writes nothing and changes nothing.
  ASSERT_TRUE(service_.SetReplyBytes("/files/gone.jpg", 404, "not here"));
  AnnounceUpdate("b2", base + "/files/gone.jpg");
  ASSERT_TRUE(service_.WaitServed("/files/gone.jpg", 1));
  // After the 404 the record keeps the address, as there is no local file to put in its place.
  ASSERT_TRUE(WaitFor([&] {
    return Stored("b2").backgroundFile == base + "/files/gone.jpg";
  }));
  // WaitServed tells that the service has answered, not that the reply was handled here; the pause
  // leaves time for that.
  usleep(100 * 1000);
  EXPECT_EQ("<none>", ReadAll(folder_ + "/cache/gone.jpg"));
  // A failed download leaves the last applied file alone, unlike a failed upload, which clears it.
  EXPECT_EQ(local, wb()->lastBackgroundFile());

  // Addresses that are not the service's plain files are not fetched.
  while (service_.HasRequest(100)) {
  }
  // In order: wrong scheme, foreign host, the service's host merely in the query, ".." as file
  // name, a backslash, a colon, and no file name at all.
  const std::vector<std::string> refused = {
      "file:///etc/passwd",  "http://other.invalid/x.jpg",
      "http://x/?h=127.0.0.1", base + "/files/..",
      base + "/a\\b.jpg",    base + "/c:d.jpg",
      base + "/"};
  for (const std::string& url : refused) {
    // 1001 comes back before a request is made, which the check after the loop confirms.
    EXPECT_EQ(1001, wb()->transfer()->downloadfile(6, "b2", url)) << url;
  }
  EXPECT_FALSE(service_.HasRequest(200));
}

}  // namespace
}  // namespace rtcimp
