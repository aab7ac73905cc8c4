// The outgoing-device, invitation and live-stream requests driven through
// HttpSender against the fake meeting service over HTTPS: what the service
// received, in which order, what came back, and that the access token, the
// session id and the stream keys stay out of the client log.

#include <QNetworkReply>
#include <QUuid>

#include "gtest/gtest.h"
#include "http/http_handle.h"
#include "http/http_sender.h"
#include "http/testing/client_over_https.h"
#include "src/nyxengine/testing/rest_service_fixture.h"

namespace {

using rtcimp::testing::ServiceRequest;
using namespace client_over_https;
using Names = std::vector<std::string>;

const QString kToken = "AT-secret-41d2&x";
const QString kSession = "SID-secret-77e1";
const QString kRoom = "8800123";

// The next request the service received, which must be a GET of |path|.
ServiceRequest expectRequest(RestServiceFixture& service, const std::string& path) {
  ServiceRequest request;
  EXPECT_TRUE(service.NextRequest(&request)) << path;
  EXPECT_EQ("GET", request.method);
  EXPECT_EQ(path, request.path);
  return request;
}

TEST_F(ClientOverHttps, InvitesDevicesAndAddressesAndListsTheInvitedRooms) {
  GuiSpy protocols(&handle_, &CHttpHandle::sig_get_enum_data_respond);
  Q_EMIT sender_.sig_http_get_enum_bit_data(site());
  ASSERT_TRUE(waitFor([&] { return protocols.size() == 1; }));
  EXPECT_TRUE(protocols[0][0].toBool());
  // Ordered by name, not as the service listed them.
  EXPECT_EQ((QStringList{"h323", "pstn", "rtmp", "rtsp", "sip"}),
            QStringList(protocols[0][1].value<EnumBitData>().proto_type.keys()));
  EXPECT_TRUE(expectRequest(service_, "/nyx2api/v1/device/get_enum_bit_data").query.empty());

  GuiSpy devices(&handle_, &CHttpHandle::sig_search_devs_respond);
  // One at a time, so that the service takes them in this order (requests
  // in flight together go out on connections of their own).
  Q_EMIT sender_.sig_http_search_outgoing_devs(site(), "3", "1", "tag-only", "count-only");
  ASSERT_TRUE(waitFor([&] { return devices.size() == 1; }));
  Q_EMIT sender_.sig_http_search_outgoing_devs(site(), "3", "2", "", "");
  ASSERT_TRUE(waitFor([&] { return devices.size() == 2; }));
  for (const char* protocol : {"1", "2"}) {
    const ServiceRequest r =
        expectRequest(service_, "/nyx2api/v1/device/search_outgoing_devices");
    EXPECT_EQ((Names{"site_id", "proto_type"}), r.names());
    EXPECT_EQ(protocol, r.param("proto_type"));
    EXPECT_EQ(std::string::npos, r.target.find("only"));
  }
  const OutgoingDevs first = devices[0][1].value<OutgoingDevs>();
  const OutgoingDevs second = devices[1][1].value<OutgoingDevs>();
  ASSERT_EQ(1, first.devices.size());
  ASSERT_EQ(1, second.devices.size());
  EXPECT_EQ("42", first.devices[0].id);
  EXPECT_EQ("3", first.devices[0].site_id);
  EXPECT_EQ("Lobby camera", first.devices[0].name);
  EXPECT_EQ("7", second.devices[0].id);
  EXPECT_EQ(2, second.devices[0].protocol_type);

  GuiSpy invited(&handle_, &CHttpHandle::sig_invite_devs_respond);
  Q_EMIT sender_.sig_http_invite_outgoing_devs(site(), "3", "7", kRoom, kToken);
  ASSERT_TRUE(waitFor([&] { return invited.size() == 1; }));
  EXPECT_TRUE(invited[0][0].toBool());
  EXPECT_EQ(0, invited[0][1].value<InviteDevRespond>().ret);
  EXPECT_EQ("7", invited[0][1].value<InviteDevRespond>().device_id);
  {
    const ServiceRequest r =
        expectRequest(service_, "/nyx2api/v1/device/invite_outgoing_device");
    EXPECT_EQ((Names{"site_id", "device_id", "room_id", "access_token"}), r.names());
    EXPECT_EQ(kToken.toStdString(), r.param("access_token"));
  }

  GuiSpy types(&handle_, &CHttpHandle::sig_get_invite_types);
  Q_EMIT sender_.sig_getInviteTypes(site());
  ASSERT_TRUE(waitFor([&] { return types.size() == 1; }));
  const InviteTypes kinds = types[0][1].value<InviteTypes>();
  EXPECT_EQ((QStringList{"h323", "pstn", "rtmp", "rtsp", "sip"}), QStringList(kinds.types.keys()));
  EXPECT_EQ(3, kinds.types.value("pstn"));
  expectRequest(service_, "/nyx2api/v1/room/get_invite_types");

  // A typed address, called under a fresh id, and its state asked twice.
  const QString call = QUuid::createUuid().toString(QUuid::WithoutBraces);
  GuiSpy calling(&handle_, &CHttpHandle::sig_invite_device);
  GuiSpy state(&handle_, &CHttpHandle::sig_get_invite_status);
  Q_EMIT sender_.sig_inviteDevice(site(), kToken, kRoom, call, call, "rtsp://cam 1/a&b");
  ASSERT_TRUE(waitFor([&] { return calling.size() == 1; }));
  const InviteDevice started = calling[0][1].value<InviteDevice>();
  EXPECT_EQ(call, started.call_id);
  EXPECT_EQ(0, started.status);
  {
    const ServiceRequest r = expectRequest(service_, "/nyx2api/v1/room/invite_device");
    EXPECT_EQ((Names{"access_token", "room_id", "user_id", "call_id", "addr"}), r.names());
    EXPECT_EQ("rtsp://cam 1/a&b", r.param("addr"));
  }
  for (int status : {0, 1}) {
    Q_EMIT sender_.sig_getInviteStatus(site(), kSession, kRoom, call);
    ASSERT_TRUE(waitFor([&] { return state.size() == status + 1; }));
    const InviteStatus s = state[status][1].value<InviteStatus>();
    EXPECT_TRUE(state[status][0].toBool());
    EXPECT_EQ(call, s.call_id);
    EXPECT_EQ(status, s.status);
    const ServiceRequest r = expectRequest(service_, "/nyx2api/v1/room/get_invite_status");
    EXPECT_EQ((Names{"session_id", "room_id", "call_id"}), r.names());
    EXPECT_EQ(kSession.toStdString(), r.param("session_id"));
  }
  // A call the service never started is a refusal, read as understood.
  Q_EMIT sender_.sig_getInviteStatus(site(), kSession, kRoom, "no-such-call");
  ASSERT_TRUE(waitFor([&] { return state.size() == 3; }));
  EXPECT_TRUE(state[2][0].toBool());
  EXPECT_EQ(404, state[2][1].value<InviteStatus>().ret);
  expectRequest(service_, "/nyx2api/v1/room/get_invite_status");

  GuiSpy rooms(&handle_, &CHttpHandle::sig_get_invite_list);
  Q_EMIT sender_.sig_getInvitedList(site(), "alice", kSession);
  Q_EMIT sender_.sig_getInvitedList(site(), "alice", "");
  ASSERT_TRUE(waitFor([&] { return rooms.size() == 2; }));
  // The two requests run on parallel connections: their answers come in
  // either order.
  const bool refusalFirst = rooms[0][1].value<GetInviteListRespond>().ret == 401;
  const GetInviteListRespond list = rooms[refusalFirst ? 1 : 0][1].value<GetInviteListRespond>();
  ASSERT_EQ(2, list.rooms.size());
  EXPECT_EQ(kRoom, list.rooms[0].room_id);
  EXPECT_EQ("demo", list.rooms[0].owner_id);
  EXPECT_EQ("alice", list.rooms[1].owner_id);
  EXPECT_EQ("Weekly review", list.rooms[1].topic);
  EXPECT_EQ(401, rooms[refusalFirst ? 0 : 1][1].value<GetInviteListRespond>().ret);
  for (int i = 0; i < 2; ++i) {
    const ServiceRequest r = expectRequest(service_, "/nyx2api/v1/room/get_invited_list");
    EXPECT_EQ((Names{"user_id", "session_id"}), r.names());
  }

  expectNoSecretInLog({kToken, QString(kToken).replace("&", "%26"), kSession});
}

TEST_F(ClientOverHttps, RegistersListsAndEndsALiveStream) {
  GuiSpy defaults(&handle_, &CHttpHandle::sig_get_def_pub_url);
  Q_EMIT sender_.sig_getDefPubUrl(site(), kSession, kRoom);
  ASSERT_TRUE(waitFor([&] { return defaults.size() == 1; }));
  const GetDefPubUrlRespond address = defaults[0][1].value<GetDefPubUrlRespond>();
  EXPECT_TRUE(defaults[0][0].toBool());
  EXPECT_EQ(0, address.ret);
  EXPECT_TRUE(address.msg.isEmpty());  // the service's "ok" is not taken
  EXPECT_EQ("rtmp://127.0.0.1:1935/live/room-8800123?token=pub-8800123", address.publishurl);
  EXPECT_EQ("http://127.0.0.1:8080/hls/room-8800123.m3u8", address.hlsurl);
  EXPECT_EQ((Names{"session_id", "room_id"}),
            expectRequest(service_, "/nyx2api/v1/liver/get_default_publish_url").names());

  GuiSpy created(&handle_, &CHttpHandle::sig_create_user_liver);
  Q_EMIT sender_.sig_createUserLive(site(), kToken, kRoom, "demo", "Demo User");
  ASSERT_TRUE(waitFor([&] { return created.size() == 1; }));
  ASSERT_TRUE(created[0][0].toBool());
  const CreateLiveRespond live = created[0][1].value<CreateLiveRespond>();
  EXPECT_EQ(0, live.ret);
  EXPECT_EQ("created for Demo User", live.msg);
  ASSERT_TRUE(live.rtmp_url.startsWith("rtmp://127.0.0.1:1935/live/"));
  const QString key = live.rtmp_url.section('/', -1);
  EXPECT_EQ(12, key.size());
  EXPECT_TRUE(live.publish_url.contains(key));
  {
    const ServiceRequest r = expectRequest(service_, "/nyx2api/v1/live/createUserLive");
    EXPECT_EQ((Names{"accessToken", "room_id", "creator_id", "liver_name"}), r.names());
    EXPECT_EQ(kToken.toStdString(), r.param("accessToken"));
    EXPECT_EQ("Demo User", r.param("liver_name"));
  }

  GuiSpy lives(&handle_, &CHttpHandle::sig_getlive_by_roomid);
  GuiSpy ended(&handle_, &CHttpHandle::sig_destroy_user_liver);
  // One at a time: requests in flight together go out on connections of
  // their own, and the service may take them in either order.
  for (int round = 1; round <= 2; ++round) {
    Q_EMIT sender_.sig_getLiveByRoomid(site(), kRoom);
    ASSERT_TRUE(waitFor([&] { return lives.size() == round; }));
    Q_EMIT sender_.sig_destroyUserLive(site(), kRoom, live.id);
    ASSERT_TRUE(waitFor([&] { return ended.size() == round; }));
  }
  const GetRoomLiveRespond before = lives[0][1].value<GetRoomLiveRespond>();
  ASSERT_EQ(1, before.lives.size());
  EXPECT_EQ(live.id, before.lives[0].id);
  EXPECT_EQ(kRoom, before.lives[0].room_id);
  EXPECT_EQ(live.hls_url, before.lives[0].hls_url);
  EXPECT_TRUE(lives[1][0].toBool());
  EXPECT_TRUE(lives[1][1].value<GetRoomLiveRespond>().lives.isEmpty());
  EXPECT_EQ(0, ended[0][1].value<DestroyLiveRespond>().ret);
  // Ending it again is refused, and read as understood.
  EXPECT_TRUE(ended[1][0].toBool());
  EXPECT_EQ(404, ended[1][1].value<DestroyLiveRespond>().ret);
  for (const char* path : {"getLiveByRoomId", "destroyLive", "getLiveByRoomId", "destroyLive"})
    expectRequest(service_, std::string("/nyx2api/v1/live/") + path);

  // The default address is asked even without a base address, which fails
  // as a transfer and reaches no service.
  Q_EMIT sender_.sig_getDefPubUrl("", kSession, kRoom);
  ASSERT_TRUE(waitFor([&] { return defaults.size() == 2; }));
  EXPECT_FALSE(defaults[1][0].toBool());
  EXPECT_EQ(int(QNetworkReply::ProtocolUnknownError),
            defaults[1][1].value<GetDefPubUrlRespond>().ret);
  EXPECT_FALSE(service_.HasRequest(200));

  expectNoSecretInLog({kToken, QString(kToken).replace("&", "%26"), kSession, key,
                       "room-8800123", "pub-8800123"});
  // The bodies were logged, with the keys masked.
  const QByteArray log = readFile(clientLog().currentPath());
  EXPECT_TRUE(log.contains("slot_finished SET_RTMPADDR"));
  EXPECT_TRUE(log.contains("slot_finished CREATE_LIVE"));
  EXPECT_TRUE(log.contains(R"("publishurl": "rtmp://127.0.0.1:1935/live/***?***")"));
}

}  // namespace
