// Other participants' screens in a joined room over a scripted stream
// session: the lists, subscribing, renders of a shared desktop, the desktop
// messages of the room, the session's reports and a participant leaving.

#include "src/screen/screenimp.h"

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "room_cmd_2.1.0.pb.h"
#include "src/screen/testing/screen_test_fixture.h"

namespace rtcimp {
namespace {

using testing::Lines;
using testing::ScreenTest;
using vexo::nyx::ScreenWindow;

class RemoteScreenTest : public ScreenTest {
 protected:
  void UpdateDesktop(int32_t node,
                     const std::string& id,
                     int32_t level,
                     const std::string& description,
                     int src) {
    room_pdu::UpdateDesktopMsg message;
    message.set_node_id(node);
    message.set_resource_id(id);
    room_pdu::Desktop* desktop = message.mutable_desktop();
    desktop->set_id(id);
    desktop->set_name("Desktop");
    desktop->set_status(room_pdu::published);
    desktop->set_type(room_pdu::ShareScreen);
    desktop->set_level(level);
    desktop->set_description(description);
    Send(room_pdu::UPDATE_DESKTOP_MSG, room_pdu::SerializeBody(message), src);
  }
  const MediaId kDesk{"u2", "desk", MediaId::kScreen};
};

TEST_F(RemoteScreenTest, ListsNeedTheScreenListAndTheSession) {
  Joined();
  screen()->SetStreamSession(nullptr);
  std::vector<ScreenWindow> screens;
  EXPECT_EQ(1015, screen()->getSubscribedScreens(screens));
  EXPECT_FALSE(screen()->isScreenSubscribed("u2_desk"));
  EXPECT_EQ(1015, screen()->detachRender("u2_desk"));
  EXPECT_EQ(1005, screen()->attachRender("u2_desk", testing::kRender));
  EXPECT_EQ(1008, screen()->detachRender(
                      static_cast<vexo::nyx::IVideoRender*>(nullptr)));
  EXPECT_EQ(0, screen()->getPublishedScreens(screens));
  EXPECT_TRUE(screens.empty());
}

TEST_F(RemoteScreenTest, SubscribingNeedsAnotherParticipantsPublishedScreen) {
  Joined();
  EXPECT_EQ(1008, screen()->subscribe(""));
  EXPECT_EQ(1011, screen()->subscribe(Local("Desktop").id));
  EXPECT_EQ(1011, screen()->subscribe("u2_desk"));
  AnnounceDesktop(22, "desk", "Desktop", 22);
  EXPECT_EQ(Lines{}, events_.Await(0));  // an announcement raises nothing
  EXPECT_EQ(1015, screen()->subscribe("u2_desk"));
  EXPECT_TRUE(session_->Take().empty());
  EXPECT_EQ(1011, screen()->unsubscribe("u2_nothing"));

  session_->SetPublished(kDesk, true, false);
  EXPECT_EQ(0, screen()->subscribe("u2_desk"));
  EXPECT_EQ(0, screen()->unsubscribe("u2_desk"));
  EXPECT_EQ((Lines{"subscribeMedia u2/desk/3", "unsubscribeMedia u2/desk/3"}),
            session_->Take());
}

TEST_F(RemoteScreenTest, AMissingStreamFallsBackToWhatThePublicationOffers) {
  Joined();
  AnnounceDesktop(22, "desk", "Desktop", 22);
  vexo::nyx::PublishVideoOptions main;
  main.setStreamOptions(vexo::nyx::stream_main,
                        vexo::nyx::CameraCapability(1920, 1080, 10),
                        vexo::nyx::codec_vp8);
  session_->screenSink()->onPublishScreenNotify("u2", "desk", main);
  events_.Await(2);
  ASSERT_EQ(0, screen()->subscribe("u2_desk", vexo::nyx::stream_assist2));
  ASSERT_EQ(0, screen()->subscribe("u2_desk", vexo::nyx::stream_main));
  EXPECT_EQ((Lines{"subscribeMedia u2/desk/3 stream 0 level 4",
                   "subscribeMedia u2/desk/3 stream 0 level 4"}),
            session_->Take());
}

TEST_F(RemoteScreenTest, APublishedRemoteDesktopIsReportedAndRecorded) {
  Joined();
  AnnounceDesktop(22, "desk", "Desktop", 22);
  session_->screenSink()->onPublishScreenNotify(
      "u2", "desk", vexo::nyx::PublishVideoOptions());
  EXPECT_EQ((Lines{"published u2_desk 2", "status 2 u2_desk"}),
            events_.Await(2));
  EXPECT_TRUE(screen()->isSharedDesktop("u2_desk"));
  EXPECT_FALSE(screen()->isSharedDesktop(""));
  EXPECT_TRUE(room_->getUserManagerImp()->getUser("u2").status.value() &
              0x2000000u);
  std::vector<ScreenWindow> published;
  screen()->getPublishedScreens(published);
  ASSERT_EQ(1u, published.size());
  EXPECT_EQ("Desktop", published[0].name);

  session_->screenSink()->onUnpublishScreenNotify("u2", "desk");
  EXPECT_EQ((Lines{"unpublished u2_desk 1", "status 1 u2_desk"}),
            events_.Await(2));
  EXPECT_FALSE(room_->getUserManagerImp()->getUser("u2").status.value() &
               0x2000000u);
}

TEST_F(RemoteScreenTest, ARenderOfASharedDesktopMakesThisSideItsController) {
  Joined();
  const std::string desk = RemoteDesktopPublished();
  testing::WindowedRender render(target_);
  ASSERT_EQ(0, screen()->attachRender(desk, &render));
  // The render steers the room's own remote control, whose controller side
  // now knows whose desktop it would control.
  EXPECT_EQ(room_->getRemoteCtlModule(), render.remote_ctrl_);
  EXPECT_EQ("u2", render.controlled_user_);
  EXPECT_EQ((Lines{"mode 10", "controller u2 3001", "controlled  0"}),
            RemoteControl());
  EXPECT_EQ(Lines{"attachRender u2/desk/3"}, session_->Take());

  // A window that is no desktop leaves the remote control alone.
  AnnounceDesktop(33, "notes", "Notes", 33);
  testing::WindowedRender other(target_);
  ASSERT_EQ(0, screen()->attachRender("u3_notes", &other));
  EXPECT_EQ(nullptr, other.remote_ctrl_);
  EXPECT_EQ((Lines{"mode 10", "controller u2 3001", "controlled  0"}),
            RemoteControl());
}

// The publication and the desktop's record come on different threads: a
// render attached to the published screen before its record said it is a
// desktop gets its hand-over when the record comes; one detached before
// gets none.
TEST_F(RemoteScreenTest, ARenderAttachedBeforeTheDesktopsRecordIsHandedOverByIt) {
  Joined();
  session_->SetPublished(MediaId("u2", "desk", MediaId::kScreen), true, false);
  session_->screenSink()->onPublishScreenNotify(
      "u2", "desk", vexo::nyx::PublishVideoOptions());
  testing::WindowedRender render(target_);
  ASSERT_EQ(0, screen()->attachRender("u2_desk", &render));
  EXPECT_EQ(nullptr, render.remote_ctrl_);
  EXPECT_EQ("mode 12", RemoteControl().at(0));
  AnnounceDesktop(22, "desk", "Desktop", 22, room_pdu::published);
  EXPECT_EQ(room_->getRemoteCtlModule(), render.remote_ctrl_);
  EXPECT_EQ("u2", render.controlled_user_);
  EXPECT_EQ("mode 10", RemoteControl().at(0));

  session_->SetPublished(MediaId("u3", "desk", MediaId::kScreen), true, false);
  session_->screenSink()->onPublishScreenNotify(
      "u3", "desk", vexo::nyx::PublishVideoOptions());
  testing::WindowedRender gone(target_);
  ASSERT_EQ(0, screen()->attachRender("u3_desk", &gone));
  ASSERT_EQ(0, screen()->detachRender(&gone));
  AnnounceDesktop(33, "desk", "Desktop", 33, room_pdu::published);
  EXPECT_EQ(nullptr, gone.remote_ctrl_);
}

// While it is handed the remote control, the application detaches it
// from a thread of its own and would destroy it as soon as the detach
// returns.
class DetachingRender : public testing::WindowedRender {
 public:
  DetachingRender(vexo::nyx::NativeWindowHandle window, ScreenImp* screen)
      : WindowedRender(window), screen_(screen) {}
  int SetRemoteCtrlModule(vexo::nyx::IRemoteCtrl* remoteCtrl,
                          std::string userId) override {
    WindowedRender::SetRemoteCtrlModule(remoteCtrl, userId);
    detacher = std::thread([this] {
      screen_->detachRender(this);
      detached_.set_value();
    });
    // A detach that does not wait returns as soon as its thread has
    // started: at most 10 ms measured on the loaded shared machine
    // (see OtherThreadCalls); 200 ms is what it is given to show it.
    detachReturnedDuringTheCall =
        done_.wait_for(std::chrono::milliseconds(200)) ==
        std::future_status::ready;
    return 0;
  }
  std::thread detacher;
  bool detachReturnedDuringTheCall = false;

 private:
  ScreenImp* const screen_;
  std::promise<void> detached_;
  std::future<void> done_ = detached_.get_future();
};

TEST_F(RemoteScreenTest, ADetachWaitsForTheHandOverUnderWay) {
  Joined();
  session_->SetPublished(MediaId("u2", "desk", MediaId::kScreen), true, false);
  session_->screenSink()->onPublishScreenNotify(
      "u2", "desk", vexo::nyx::PublishVideoOptions());
  DetachingRender render(target_, screen());
  ASSERT_EQ(0, screen()->attachRender("u2_desk", &render));
  AnnounceDesktop(22, "desk", "Desktop", 22, room_pdu::published);
  ASSERT_TRUE(render.detacher.joinable());
  render.detacher.join();
  EXPECT_EQ("u2", render.controlled_user_);
  EXPECT_FALSE(render.detachReturnedDuringTheCall);
}

TEST_F(RemoteScreenTest, AnUnsubscribedScreensRenderIsNotHandedOverLater) {
  Joined();
  session_->SetPublished(MediaId("u3", "desk", MediaId::kScreen), true, false);
  session_->screenSink()->onPublishScreenNotify(
      "u3", "desk", vexo::nyx::PublishVideoOptions());
  std::unique_ptr<testing::WindowedRender> render(
      new testing::WindowedRender(target_));
  ASSERT_EQ(0, screen()->attachRender("u3_desk", render.get()));
  session_->Take();
  ASSERT_EQ(0, screen()->unsubscribe("u3_desk"));
  EXPECT_EQ(Lines{"unsubscribeMedia u3/desk/3"}, session_->Take());
  // Kept here to see what the record would do; the application may have
  // destroyed it.
  AnnounceDesktop(33, "desk", "Desktop", 33, room_pdu::published);
  EXPECT_EQ(nullptr, render->remote_ctrl_);
}

TEST_F(RemoteScreenTest, AnApplicationsRemoteControlIsWhatTheRenderIsHanded) {
  Joined();
  const std::string desk = RemoteDesktopPublished();
  auto* remoteCtrl = reinterpret_cast<vexo::nyx::IRemoteCtrl*>(0x2000);
  screen()->setRemoteCtrlModule(remoteCtrl);
  testing::WindowedRender render(target_);
  ASSERT_EQ(0, screen()->attachRender(desk, &render));
  EXPECT_EQ(remoteCtrl, render.remote_ctrl_);
  EXPECT_EQ("u2", render.controlled_user_);
  EXPECT_EQ((Lines{"mode 10", "controller u2 3001", "controlled  0"}),
            RemoteControl());
}

TEST_F(RemoteScreenTest, ASubscriptionOfADepartedOwnerIsUndone) {
  Joined();
  session_->screenSink()->onSubscriptionScreenResult(0, "u2", "desk");
  EXPECT_EQ(Lines{"subscribe 0 u2_desk"}, events_.Await(1));
  session_->screenSink()->onSubscriptionScreenResult(0, "u9", "desk");
  EXPECT_EQ(Lines{"subscribe 1015 u9_desk"}, events_.Await(1));
  EXPECT_EQ(Lines{"unsubscribeMedia u9/desk/3"}, session_->Take());
  session_->screenSink()->onUnSubscriptionScreenResult(0, "u9", "desk");
  session_->screenSink()->onUnSubscriptionScreenResult(0, "u2", "desk");
  EXPECT_EQ(Lines{"unsubscribe 0 u2_desk"}, events_.Await(1));
}

TEST_F(RemoteScreenTest, DesktopMessagesChangeOnlyTheSendersOwnRecords) {
  Joined();
  AnnounceDesktop(22, "desk", "Desktop", 22, room_pdu::subed);
  // Forged: node 33 speaks for node 22.
  AnnounceDesktop(22, "fake", "Fake", 33);
  UpdateDesktop(22, "desk", 9, "forged", 33);
  EXPECT_EQ(Lines{}, events_.Await(0));
  EXPECT_TRUE(devices()->GetInternalScreen("u2_fake").id.empty());
  ScreenWindow desk = devices()->GetInternalScreen("u2_desk");
  EXPECT_EQ(3, desk.level);
  EXPECT_EQ(vexo::nyx::ds_published, desk.status);  // subed reads published

  UpdateDesktop(22, "desk", 5, "slides", 22);
  EXPECT_EQ(Lines{"data 5 slides u2_desk"}, events_.Await(1));
  desk = devices()->GetInternalScreen("u2_desk");
  EXPECT_EQ(5, desk.level);
  EXPECT_EQ("slides", desk.description);
  // Bytes that are no message change nothing.
  Send(room_pdu::UPDATE_DESKTOP_MSG, "\xff\xff", 22);
  Send(room_pdu::ADD_DESKTOP_MSG, "\x0a", 22);
  EXPECT_EQ(Lines{}, events_.Await(0));
}

TEST_F(RemoteScreenTest, UserInformationRecordsEachParticipantsDesktops) {
  Joined();
  room_pdu::UserInfoMsg message;
  const auto add = [&](const char* userId, int32_t node) {
    room_pdu::UserInfo* info = message.add_user();
    info->set_user_id(userId);
    info->set_user_name(std::string("name-") + userId);
    info->set_node_id(node);
    return info;
  };
  const auto desktop = [](room_pdu::UserInfo* info, const std::string& id,
                          const std::string& name,
                          room_pdu::ResourceStatus status) {
    room_pdu::Desktop* d = info->add_desktops();
    d->set_id(id);
    d->set_name(name);
    d->set_status(status);
    d->set_type(room_pdu::ShareScreen);
    d->set_level(4);
    d->set_description("d");
  };
  room_pdu::UserInfo* u4 = add("u4", 44);
  desktop(u4, "desk", "Desktop", room_pdu::published);
  desktop(u4, "slides", "Slides", room_pdu::muted);
  desktop(u4, "", "Nameless id", room_pdu::published);
  desktop(u4, "noname", "", room_pdu::init);
  desktop(add("u2", 22), "desk", "Desktop", room_pdu::init);
  Send(room_pdu::USER_INFO_MSG, room_pdu::SerializeBody(message));
  // Recorded silently: the application hears of a desktop with its stream.
  EXPECT_EQ(Lines{}, events_.Await(0));
  struct Case {
    const char* id;
    const char* name;
    int status;
  } cases[] = {{"u4_desk", "Desktop", vexo::nyx::ds_published},
               {"u4_slides", "Slides", vexo::nyx::ds_muted},
               {"u2_desk", "Desktop", vexo::nyx::ds_ready},
               {"u4_noname", "", vexo::nyx::ds_ready},
               {"u4_", "", 0}};
  for (const Case& c : cases) {
    const ScreenWindow record = devices()->GetInternalScreen(c.id);
    EXPECT_EQ(c.name, record.name) << c.id;
    if (c.status != 0) {
      EXPECT_EQ(c.id, record.id);
      EXPECT_EQ(c.status, record.status) << c.id;
      EXPECT_EQ(4, record.level) << c.id;
    } else {
      EXPECT_TRUE(record.id.empty()) << c.id;
    }
  }
}

TEST_F(RemoteScreenTest, ALeavingOwnersScreensEndAndGoBackToReady) {
  Joined();
  const std::string desk = RemoteDesktopPublished();
  session_->SetSubscribed({kDesk});
  screen()->CloseAllSubscriptionScreen("u2");
  EXPECT_EQ((Lines{"detachRender u2/desk/3", "unsubscribeMedia u2/desk/3"}),
            session_->Take());
  EXPECT_EQ((Lines{"unpublished u2_desk 0", "status 0 u2_desk"}),
            events_.Await(2));
  EXPECT_EQ(vexo::nyx::ds_ready, devices()->GetInternalScreen(desk).status);
}

TEST_F(RemoteScreenTest, SubscribedScreensAreListedByTheirRecords) {
  Joined();
  RemoteDesktopPublished();
  session_->SetSubscribed({kDesk, MediaId("u3", "gone", MediaId::kScreen)});
  std::vector<ScreenWindow> subscribed;
  ASSERT_EQ(0, screen()->getSubscribedScreens(subscribed));
  ASSERT_EQ(1u, subscribed.size());
  EXPECT_EQ("u2_desk", subscribed[0].id);
  EXPECT_TRUE(screen()->isScreenSubscribed("u2_desk"));
}

}  // namespace
}  // namespace rtcimp
