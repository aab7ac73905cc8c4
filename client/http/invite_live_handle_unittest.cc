// The outgoing-device, invitation and live-stream requests on the fake
// network: their addresses, what they log, how each code reports a reply
// that cannot be read or a failed transfer, and their replies dispatched on
// the HTTP thread while the GUI thread keeps asking.

#include <functional>
#include <map>
#include <memory>
#include <utility>

#include <QNetworkReply>
#include <QSignalSpy>
#include <QThread>
#include <QUrlQuery>

#include "gtest/gtest.h"
#include "http/http_handle.h"
#include "http/http_sender.h"
#include "http/meeting_parsers.h"
#include "http/testing/fake_network.h"
#include "testing/qt_log_capture.h"
#include "testing/thread_handover.h"

namespace {

using namespace fake_network;

const char kSite[] = "https://h:1";

// One request of each code, sent straight to the handle or through the
// sender, with the address it must go to.
struct Request {
  int code;
  std::function<void(CHttpHandle&, const QString& site)> call;
  std::function<void(HttpSender&, const QString& site)> emitted;
  const char* path;
  const char* query;  // fully encoded
};

const QList<Request>& requests() {
  static const QList<Request> all = {
      {HTTP_REQ_SEARCH_OUTGOING_DEVS,
       [](CHttpHandle& h, const QString& s) {
         h.http_search_outgoing_devs(s, "3", "1", "T-tag7", "C-count9");
       },
       [](HttpSender& h, const QString& s) {
         Q_EMIT h.sig_http_search_outgoing_devs(s, "3", "1", "T-tag7", "C-count9");
       },
       "/nyx2api/v1/device/search_outgoing_devices", "site_id=3&proto_type=1"},
      {HTTP_REQ_ENUM_BIT_DATA,
       [](CHttpHandle& h, const QString& s) { h.http_get_enum_bit_data(s); },
       [](HttpSender& h, const QString& s) { Q_EMIT h.sig_http_get_enum_bit_data(s); },
       "/nyx2api/v1/device/get_enum_bit_data", ""},
      {HTTP_REQ_INVITE_OUTGOING_DEV,
       [](CHttpHandle& h, const QString& s) {
         h.http_invite_outgoing_devs(s, "3", "42", "room 1", "TOK-a&b");
       },
       [](HttpSender& h, const QString& s) {
         Q_EMIT h.sig_http_invite_outgoing_devs(s, "3", "42", "room 1", "TOK-a&b");
       },
       "/nyx2api/v1/device/invite_outgoing_device",
       "site_id=3&device_id=42&room_id=room%201&access_token=TOK-a%26b"},
      {HTTP_REQ_INVITED_LIST,
       [](CHttpHandle& h, const QString& s) { h.http_get_invited_list(s, "u1", "SID-x=y"); },
       [](HttpSender& h, const QString& s) { Q_EMIT h.sig_getInvitedList(s, "u1", "SID-x=y"); },
       "/nyx2api/v1/room/get_invited_list", "user_id=u1&session_id=SID-x%3Dy"},
      {HTTP_REQ_INVITE_DEVICE,
       [](CHttpHandle& h, const QString& s) {
         h.http_invite_device(s, "TOK-a&b", "r1", "c-1", "c-1", "sip:a#b+c");
       },
       [](HttpSender& h, const QString& s) {
         Q_EMIT h.sig_inviteDevice(s, "TOK-a&b", "r1", "c-1", "c-1", "sip:a#b+c");
       },
       "/nyx2api/v1/room/invite_device",
       "access_token=TOK-a%26b&room_id=r1&user_id=c-1&call_id=c-1&addr=sip%3Aa%23b%2Bc"},
      {HTTP_REQ_INVITE_STATUS,
       [](CHttpHandle& h, const QString& s) {
         h.http_get_invite_status(s, "SID-x=y", "r1", "c-1");
       },
       [](HttpSender& h, const QString& s) {
         Q_EMIT h.sig_getInviteStatus(s, "SID-x=y", "r1", "c-1");
       },
       "/nyx2api/v1/room/get_invite_status", "session_id=SID-x%3Dy&room_id=r1&call_id=c-1"},
      {HTTP_REQ_INVITE_TYPES,
       [](CHttpHandle& h, const QString& s) { h.http_get_invite_types(s); },
       [](HttpSender& h, const QString& s) { Q_EMIT h.sig_getInviteTypes(s); },
       "/nyx2api/v1/room/get_invite_types", ""},
      {HTTP_REQ_CREATE_LIVE,
       [](CHttpHandle& h, const QString& s) {
         h.http_create_user_live(s, "TOK-a&b", "r1", "u1", "Ann B");
       },
       [](HttpSender& h, const QString& s) {
         Q_EMIT h.sig_createUserLive(s, "TOK-a&b", "r1", "u1", "Ann B");
       },
       "/nyx2api/v1/live/createUserLive",
       "accessToken=TOK-a%26b&room_id=r1&creator_id=u1&liver_name=Ann%20B"},
      {HTTP_REQ_DESTROY_LIVE,
       [](CHttpHandle& h, const QString& s) { h.http_destroy_user_live(s, "r1", "l7"); },
       [](HttpSender& h, const QString& s) { Q_EMIT h.sig_destroyUserLive(s, "r1", "l7"); },
       "/nyx2api/v1/live/destroyLive", "room_id=r1&liver_id=l7"},
      {HTTP_REQ_LIVE_BY_ROOM,
       [](CHttpHandle& h, const QString& s) { h.http_getlive_by_roomid(s, "r1"); },
       [](HttpSender& h, const QString& s) { Q_EMIT h.sig_getLiveByRoomid(s, "r1"); },
       "/nyx2api/v1/live/getLiveByRoomId", "room_id=r1"},
      {HTTP_REQ_DEFAULT_PUBLISH_URL,
       [](CHttpHandle& h, const QString& s) { h.http_get_def_pub_url(s, "SID-x=y", "r1"); },
       [](HttpSender& h, const QString& s) { Q_EMIT h.sig_getDefPubUrl(s, "SID-x=y", "r1"); },
       "/nyx2api/v1/liver/get_default_publish_url", "session_id=SID-x%3Dy&room_id=r1"},
  };
  return all;
}

const Request& requestOf(int code) {
  for (const Request& r : requests()) {
    if (r.code == code)
      return r;
  }
  ADD_FAILURE() << "no request " << code;
  return requests().front();
}

// What a result signal carried: the flag, the record's ret and msg.
struct Outcome {
  bool ok;
  int ret;
  QString msg;
};

// A result signal of each code, with the reader of its record.
struct ResultSignals {
  template <typename Record, typename Signal>
  void watch(int code, CHttpHandle* handle, Signal signal) {
    spies[code] = std::make_unique<QSignalSpy>(handle, signal);
    readers[code] = [](const QList<QVariant>& args) {
      const Record r = args.at(1).value<Record>();
      return Outcome{args.at(0).toBool(), r.ret, r.msg};
    };
  }
  explicit ResultSignals(CHttpHandle* h) {
    watch<OutgoingDevs>(HTTP_REQ_SEARCH_OUTGOING_DEVS, h, &CHttpHandle::sig_search_devs_respond);
    watch<EnumBitData>(HTTP_REQ_ENUM_BIT_DATA, h, &CHttpHandle::sig_get_enum_data_respond);
    watch<InviteDevRespond>(HTTP_REQ_INVITE_OUTGOING_DEV, h,
                            &CHttpHandle::sig_invite_devs_respond);
    watch<GetInviteListRespond>(HTTP_REQ_INVITED_LIST, h, &CHttpHandle::sig_get_invite_list);
    watch<InviteDevice>(HTTP_REQ_INVITE_DEVICE, h, &CHttpHandle::sig_invite_device);
    watch<InviteStatus>(HTTP_REQ_INVITE_STATUS, h, &CHttpHandle::sig_get_invite_status);
    watch<InviteTypes>(HTTP_REQ_INVITE_TYPES, h, &CHttpHandle::sig_get_invite_types);
    watch<CreateLiveRespond>(HTTP_REQ_CREATE_LIVE, h, &CHttpHandle::sig_create_user_liver);
    watch<DestroyLiveRespond>(HTTP_REQ_DESTROY_LIVE, h, &CHttpHandle::sig_destroy_user_liver);
    watch<GetRoomLiveRespond>(HTTP_REQ_LIVE_BY_ROOM, h, &CHttpHandle::sig_getlive_by_roomid);
    watch<GetDefPubUrlRespond>(HTTP_REQ_DEFAULT_PUBLISH_URL, h,
                               &CHttpHandle::sig_get_def_pub_url);
  }
  int total() const {
    int n = 0;
    for (const auto& s : spies)
      n += s.second->size();
    return n;
  }

  std::map<int, std::unique_ptr<QSignalSpy>> spies;
  std::map<int, std::function<Outcome(const QList<QVariant>&)>> readers;
};

class InviteLiveHandleTest : public ::testing::Test {
 protected:
  InviteLiveHandleTest()
      : plugins_((withoutNetworkStatusPlugins(), 0)),
        handle_(HTTP_REQ_LOGIN,
                [this](QObject* parent) { return new FakeManager(&service_, parent); }),
        results_((registerHttpMetaTypes(), &handle_)) {}

  // Sends the request of |code| and answers it with |body| or |error|;
  // returns once the reply is released.
  void exchange(int code, const QByteArray& body,
                QNetworkReply::NetworkError error = QNetworkReply::NoError) {
    const int before = g_released;
    const int i = service_.count();
    requestOf(code).call(handle_, kSite);
    ASSERT_EQ(i + 1, service_.count());
    service_.answer(i, body, error);
    ASSERT_TRUE(waitFor([&] { return g_released == before + 1; }));
  }

  int plugins_;
  FakeService service_;
  CHttpHandle handle_;
  ResultSignals results_;
};

TEST_F(InviteLiveHandleTest, RequestsGoToTheirPathsWithTheQueryInOrder) {
  for (const Request& r : requests()) {
    SCOPED_TRACE(r.code);
    const int i = service_.count();
    r.call(handle_, kSite);
    EXPECT_EQ(r.code, handle_.requestType());
    ASSERT_EQ(i + 1, service_.count());
    const QUrl url = service_.url(i);
    EXPECT_EQ("h", url.host());
    EXPECT_EQ(r.path, url.path());
    EXPECT_EQ(r.query, url.query(QUrl::FullyEncoded));
    EXPECT_EQ(r.code, MyNetworkAccessManager::tagOf(service_.request(i)));
  }
}

TEST_F(InviteLiveHandleTest, AnEmptySiteSendsNothingButTheDefaultAddressGoesOut) {
  QtLogCapture log;
  for (const Request& r : requests()) {
    if (r.code == HTTP_REQ_DEFAULT_PUBLISH_URL)
      continue;
    SCOPED_TRACE(r.code);
    const int urlEmpty = log.count("url is empty");
    r.call(handle_, "");
    EXPECT_EQ(r.code, handle_.requestType());
    EXPECT_EQ(urlEmpty + 1, log.count("url is empty"));
  }
  // Nothing went out, so nothing can answer.
  EXPECT_EQ(0, service_.count());

  // The default publish address has no such check: it leaves without a
  // host and fails as a transfer.
  requestOf(HTTP_REQ_DEFAULT_PUBLISH_URL).call(handle_, "");
  ASSERT_EQ(1, service_.count());
  EXPECT_EQ("/nyx2api/v1/liver/get_default_publish_url", service_.url(0).path());
  EXPECT_TRUE(service_.url(0).host().isEmpty());
}

TEST_F(InviteLiveHandleTest, LogsNameTheRequestButNoTokenOrSessionId) {
  QtLogCapture log;
  for (const Request& r : requests())
    r.call(handle_, kSite);
  const QString all = log.all();
  EXPECT_FALSE(all.contains("TOK-")) << all.toStdString();
  EXPECT_FALSE(all.contains("SID-")) << all.toStdString();
  EXPECT_FALSE(all.contains("access_token")) << all.toStdString();
  EXPECT_FALSE(all.contains("session_id")) << all.toStdString();
  // The device search's tag and count reach the log and nothing else.
  EXPECT_TRUE(all.contains("search_outgoing_devs,site=https://h:1,site_id=3,proto_type=1,"
                           "tag=T-tag7,count=C-count9"))
      << all.toStdString();
  EXPECT_FALSE(service_.url(0).toString().contains("tag7"));
  EXPECT_FALSE(service_.url(0).toString().contains("count9"));
  EXPECT_TRUE(all.contains("invite_outgoing_devs,site=https://h:1,site_id=3,dev_id=42,"
                           "room_id=room 1"));
  EXPECT_TRUE(all.contains("INVITE_DEVICE url https://h:1/nyx2api/v1/room/invite_device"
                           "?room_id=r1&user_id=c-1&call_id=c-1&addr=sip%3Aa%23b%2Bc"))
      << all.toStdString();
  EXPECT_TRUE(all.contains("GET_INVITE_STATUS url https://h:1/nyx2api/v1/room/"
                           "get_invite_status?room_id=r1&call_id=c-1"));
  // A camera's credentials in a called address stay out of the log too,
  // though the service gets them.
  handle_.http_invite_device(kSite, "t", "r1", "u", "c", "rtsp://cam7:s3cret9@10.0.0.5/s");
  EXPECT_FALSE(log.all().contains("s3cret9")) << log.all().toStdString();
  EXPECT_FALSE(log.all().contains("cam7"));
  EXPECT_TRUE(log.all().contains("addr=rtsp%3A%2F%2F%2A%2A%2A%4010.0.0.5%2Fs"))
      << log.all().toStdString();
  EXPECT_EQ("rtsp://cam7:s3cret9@10.0.0.5/s",
            QUrlQuery(service_.url(service_.count() - 1)).queryItemValue(
                "addr", QUrl::FullyDecoded));
  for (const char* line :
       {"get_enum_bit_data,site=https://h:1", "get_invited_list,site=https://h:1",
        "invite_device,site=https://h:1", "get_invite_status,site=https://h:1",
        "get_invite_types,site=https://h:1",
        "http_create_user_live,site=https://h:1,room_id=r1,creator_idu1",
        "http_destroy_user_live,site=https://h:1,room_id=r1,liver_idl7",
        "http_getlive_by_roomid,site=https://h:1,room_id=r1"})
    EXPECT_TRUE(all.contains(line)) << line;
}

TEST_F(InviteLiveHandleTest, EachCodeReportsAnUnreadableReplyItsOwnWay) {
  const QString noData = QString::fromUtf8("获取直播信息，无法解析data字段");
  const struct {
    int code;
    const char* body;
    bool ok;
    int ret;
    QString msg;
  } cases[] = {
      {HTTP_REQ_SEARCH_OUTGOING_DEVS, R"({"ret":0})", false, -1, missingKeyText("msg")},
      {HTTP_REQ_SEARCH_OUTGOING_DEVS, R"({"ret":5})", true, 5, ""},
      {HTTP_REQ_ENUM_BIT_DATA, "<html>", true, -1, ""},
      {HTTP_REQ_ENUM_BIT_DATA, R"({"ret":0,"msg":""})", false, -1,
       QString::fromUtf8("无法解析enum_bit_data字段")},
      // These keep the ret they read.
      {HTTP_REQ_INVITE_OUTGOING_DEV, R"({"ret":9,"msg":"busy"})", false, 9,
       missingKeyText("device_id")},
      {HTTP_REQ_INVITE_TYPES, R"({"ret":3,"data":{}})", false, 3, missingKeyText("msg")},
      {HTTP_REQ_INVITE_TYPES, "<html>", false, -1, ""},
      {HTTP_REQ_INVITED_LIST, R"({"ret":0,"msg":"m","data":null})", false, -1, ""},
      {HTTP_REQ_INVITED_LIST, "<html>", false, -1, ""},
      // These keep the whole record, which starts at ret 0.
      {HTTP_REQ_INVITE_DEVICE, "<html>", false, 0, ""},
      {HTTP_REQ_INVITE_DEVICE, R"({"ret":3,"msg":"no line"})", true, 3, "no line"},
      {HTTP_REQ_INVITE_STATUS, "<html>", false, 0, ""},
      {HTTP_REQ_INVITE_STATUS, "{}", true, 0, ""},
      {HTTP_REQ_CREATE_LIVE, R"({"ret":0,"msg":"ok"})", false, -1, noData},
      {HTTP_REQ_CREATE_LIVE, R"({"ret":7,"msg":"room closed"})", true, 7, "room closed"},
      {HTTP_REQ_CREATE_LIVE, "<html>", true, -1, ""},
      {HTTP_REQ_DESTROY_LIVE, "<html>", true, -1, ""},
      {HTTP_REQ_DESTROY_LIVE, R"({"ret":0})", false, -1, missingKeyText("msg")},
      {HTTP_REQ_LIVE_BY_ROOM, "<html>", false, -1, ""},
      {HTTP_REQ_LIVE_BY_ROOM,
       R"({"ret":0,"msg":"","data":[{"id":"a","rtmp_url":"r","hls_url":"h","room_id":"1"},
           {"id":"b","rtmp_url":"r","room_id":"1"}]})",
       false, -1, missingKeyText("hls_url")},
      {HTTP_REQ_DEFAULT_PUBLISH_URL,
       R"({"ret":0,"msg":"ok","data":{"rtmpurl":"r","hlsurl":"h","publishurl":"p"}})", true,
       0, ""},
      {HTTP_REQ_DEFAULT_PUBLISH_URL, "<html>", true, -1, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.code << " " << c.body);
    QSignalSpy& spy = *results_.spies.at(c.code);
    const int before = spy.size();
    const int total = results_.total();
    exchange(c.code, c.body);
    ASSERT_EQ(before + 1, spy.size());
    ASSERT_EQ(total + 1, results_.total());
    const Outcome o = results_.readers.at(c.code)(spy.last());
    EXPECT_EQ(c.ok, o.ok);
    EXPECT_EQ(c.ret, o.ret);
    EXPECT_EQ(c.msg, o.msg);
  }
  // The live list that failed on its second element still holds the first.
  const QList<QVariant> lives = results_.spies.at(HTTP_REQ_LIVE_BY_ROOM)->last();
  ASSERT_EQ(1, lives.at(1).value<GetRoomLiveRespond>().lives.size());
}

TEST_F(InviteLiveHandleTest, FailedTransfersPerCode) {
  const int kError = int(QNetworkReply::ContentNotFoundError);
  const struct {
    int code;
    bool signalled;
    int ret;
  } cases[] = {
      // Their callers time out on their own.
      {HTTP_REQ_SEARCH_OUTGOING_DEVS, false, 0},
      {HTTP_REQ_ENUM_BIT_DATA, false, 0},
      {HTTP_REQ_INVITE_OUTGOING_DEV, false, 0},
      {HTTP_REQ_INVITED_LIST, true, kError},
      {HTTP_REQ_INVITE_DEVICE, true, kError},
      // The state query's record as it starts.
      {HTTP_REQ_INVITE_STATUS, true, 0},
      {HTTP_REQ_INVITE_TYPES, true, kError},
      {HTTP_REQ_CREATE_LIVE, true, kError},
      {HTTP_REQ_DESTROY_LIVE, true, kError},
      {HTTP_REQ_LIVE_BY_ROOM, true, kError},
      {HTTP_REQ_DEFAULT_PUBLISH_URL, true, kError},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    const int before = results_.total();
    exchange(c.code, "", QNetworkReply::ContentNotFoundError);
    QSignalSpy& spy = *results_.spies.at(c.code);
    ASSERT_EQ(before + (c.signalled ? 1 : 0), results_.total());
    if (!c.signalled)
      continue;
    const Outcome o = results_.readers.at(c.code)(spy.last());
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(c.ret, o.ret);
    EXPECT_TRUE(o.msg.isEmpty());
  }
}

TEST_F(InviteLiveHandleTest, StreamKeysAreMaskedInTheLoggedBodies) {
  QtLogCapture log;
  exchange(HTTP_REQ_CREATE_LIVE,
           R"({"ret":0,"msg":"","data":{"msg":"created","id":"l1",
               "rtmp_url":"rtmp://h/live/KEY-r1","hls_url":"http://h/hls/KEY-h1.m3u8",
               "publish_url":"rtmp://h/live/KEY-p1?token=TOKEN-p1"}})");
  exchange(HTTP_REQ_DEFAULT_PUBLISH_URL,
           R"({"ret":0,"msg":"","data":{"rtmpurl":"rtmp://h/live/KEY-r2",
               "hlsurl":"http://h/hls/KEY-h2.m3u8?s=TOKEN-h2",
               "publishurl":"rtmp://h/live/KEY-p2?token=TOKEN-p2"}})");
  exchange(HTTP_REQ_LIVE_BY_ROOM,
           R"({"ret":0,"msg":"","data":[{"id":"l1","room_id":"r1",
               "rtmp_url":"rtmp://h/live/KEY-r3","hls_url":"http://h/hls/KEY-h3.m3u8"}]})");
  const QString all = log.all();
  EXPECT_EQ(1, log.count("slot_finished CREATE_LIVE"));
  EXPECT_EQ(1, log.count("slot_finished SET_RTMPADDR"));
  EXPECT_EQ(1, log.count("slot_finished GETLIVE_BY_ROOMID"));
  EXPECT_FALSE(all.contains("KEY-")) << all.toStdString();
  EXPECT_FALSE(all.contains("TOKEN-")) << all.toStdString();
  EXPECT_TRUE(all.contains(R"("publish_url":"rtmp://h/live/***?***")")) << all.toStdString();
  EXPECT_TRUE(all.contains(R"("hlsurl":"http://h/hls/***?***")")) << all.toStdString();
  // The records carry the addresses whole.
  const auto created =
      results_.spies.at(HTTP_REQ_CREATE_LIVE)->last().at(1).value<CreateLiveRespond>();
  EXPECT_EQ("rtmp://h/live/KEY-p1?token=TOKEN-p1", created.publish_url);
}

// The handle on its own thread behind the sender, as the program runs it:
// the GUI thread keeps sending while the HTTP thread dispatches the replies
// of the requests before, and every result arrives on the GUI thread.
TEST(InviteLiveThreadsTest, RepliesOnTheHttpThreadReachTheGuiThread) {
  withoutNetworkStatusPlugins();
  registerHttpMetaTypes();
  FakeService service;
  CHttpHandle handle(HTTP_REQ_LOGIN,
                     [&](QObject* parent) { return new FakeManager(&service, parent); });
  HttpSender sender;
  sender.initConnect(&handle);
  QThread thread;
  thread.setObjectName("http");
  handle.moveToThread(&thread);
  thread.start();

  // The windows' side: slots on this thread, counting per code.
  QObject window;
  std::map<int, int> results;
  int offThread = 0;
  const auto note = [&](int code) {
    ++results[code];
    if (QThread::currentThread() != window.thread())
      ++offThread;
  };
  QObject::connect(&handle, &CHttpHandle::sig_search_devs_respond, &window,
                   [&](bool, OutgoingDevs r) {
                     EXPECT_EQ(2, r.devices.size());
                     note(HTTP_REQ_SEARCH_OUTGOING_DEVS);
                   });
  QObject::connect(&handle, &CHttpHandle::sig_get_enum_data_respond, &window,
                   [&](bool, EnumBitData) { note(HTTP_REQ_ENUM_BIT_DATA); });
  QObject::connect(&handle, &CHttpHandle::sig_invite_devs_respond, &window,
                   [&](bool, InviteDevRespond) { note(HTTP_REQ_INVITE_OUTGOING_DEV); });
  QObject::connect(&handle, &CHttpHandle::sig_get_invite_list, &window,
                   [&](bool, GetInviteListRespond) { note(HTTP_REQ_INVITED_LIST); });
  QObject::connect(&handle, &CHttpHandle::sig_invite_device, &window,
                   [&](bool, InviteDevice) { note(HTTP_REQ_INVITE_DEVICE); });
  QObject::connect(&handle, &CHttpHandle::sig_get_invite_status, &window,
                   [&](bool, InviteStatus) { note(HTTP_REQ_INVITE_STATUS); });
  QObject::connect(&handle, &CHttpHandle::sig_get_invite_types, &window,
                   [&](bool, InviteTypes) { note(HTTP_REQ_INVITE_TYPES); });
  QObject::connect(&handle, &CHttpHandle::sig_create_user_liver, &window,
                   [&](bool, CreateLiveRespond) { note(HTTP_REQ_CREATE_LIVE); });
  QObject::connect(&handle, &CHttpHandle::sig_destroy_user_liver, &window,
                   [&](bool, DestroyLiveRespond) { note(HTTP_REQ_DESTROY_LIVE); });
  QObject::connect(&handle, &CHttpHandle::sig_getlive_by_roomid, &window,
                   [&](bool, GetRoomLiveRespond) { note(HTTP_REQ_LIVE_BY_ROOM); });
  QObject::connect(&handle, &CHttpHandle::sig_get_def_pub_url, &window,
                   [&](bool, GetDefPubUrlRespond) { note(HTTP_REQ_DEFAULT_PUBLISH_URL); });

  const std::map<int, QByteArray> bodies = {
      {HTTP_REQ_SEARCH_OUTGOING_DEVS,
       R"({"ret":0,"msg":"","data":[
           {"device_type":"c","id":42,"site_id":3,"name":"a","protocol_type":1},
           {"device_type":"c","id":7,"site_id":3,"name":"b","protocol_type":1}]})"},
      {HTTP_REQ_ENUM_BIT_DATA, R"({"ret":0,"msg":"","enum_bit_data":{"proto_type":{"a":1}}})"},
      {HTTP_REQ_INVITE_OUTGOING_DEV, R"({"ret":0,"device_id":42})"},
      {HTTP_REQ_INVITED_LIST, R"({"ret":0,"msg":"","data":{}})"},
      {HTTP_REQ_INVITE_DEVICE, R"({"ret":0,"call_id":"c","status":0})"},
      {HTTP_REQ_INVITE_STATUS, R"({"ret":0,"call_id":"c","status":1})"},
      {HTTP_REQ_INVITE_TYPES, R"({"ret":0,"msg":"","data":{"pstn":3}})"},
      {HTTP_REQ_CREATE_LIVE, R"({"ret":0,"data":{"msg":"","id":"l","rtmp_url":"rtmp://h/l/k",
                                 "hls_url":"h","publish_url":"p"}})"},
      {HTTP_REQ_DESTROY_LIVE, R"({"ret":0,"msg":""})"},
      {HTTP_REQ_LIVE_BY_ROOM, R"({"ret":0,"msg":"","data":[]})"},
      {HTTP_REQ_DEFAULT_PUBLISH_URL,
       R"({"ret":0,"data":{"rtmpurl":"r","hlsurl":"h","publishurl":"p"}})"},
  };
  const int kRounds = 5;
  const int perRound = requests().size();
  int answered = 0;
  for (int round = 0; round < kRounds; ++round) {
    for (const Request& r : requests())
      r.emitted(sender, kSite);
    // Answer what has arrived so far while the rest is still being sent.
    ASSERT_TRUE(waitFor([&] { return service.count() >= (round + 1) * perRound; }));
    for (; answered < service.count(); ++answered) {
      const int code = MyNetworkAccessManager::tagOf(service.request(answered));
      service.answer(answered, bodies.at(code));
    }
  }
  ASSERT_TRUE(waitFor([&] {
    int n = 0;
    for (const auto& r : results)
      n += r.second;
    return n == kRounds * perRound;
  }));
  for (const Request& r : requests())
    EXPECT_EQ(kRounds, results[r.code]) << r.code;
  EXPECT_EQ(0, offThread);

  runOnThread(&thread, [&] { handle.moveToThread(qApp->thread()); });
  thread.quit();
  thread.wait();
}

}  // namespace
