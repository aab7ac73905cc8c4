// The live page against the scripted web service: who may broadcast, which
// focus video a start needs, the four steps from the control button to a
// running broadcast, the stop answers, the heights and the address
// choice, the watch link as copied and opened, results the page did not
// ask for, and the session id kept out of the log.

#include "panels/clive_page.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDesktopServices>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QUrl>
#include <QUrlQuery>

#include "gtest/gtest.h"
#include "panels/testing/panels_test_util.h"
#include "shell/setting_manager.h"
#include "testing/fake_room_window.h"
#include "testing/qt_log_capture.h"
#include "testing/scripted_http_handle.h"

namespace {

const QString kSite = "https://meet.example.com";
// The value doubles as both the room asked about and the owner of the lists the page accepts;
// "9900" serves further down as some other room.
const QString kRoom = "8800123";
// Session id and room token differ on purpose: the address request is expected to carry the first
// and the create request the second, so a mix-up shows in the recorded arguments.
const QString kSession = "SID-live-secret-5521";
const QString kToken = "AT-live-room-token";
// Closes a recorded showTipMsg call. Tips are compared as whole strings, so the second argument,
// 3000, is checked along with the text.
const QString kTipMs = ",3000)";

// Records the links handed to the desktop's handler.
class LinkRecorder : public QObject {
  Q_OBJECT
 public:
  // URL handlers are process-wide and found by scheme. While a recorder lives, an http or https
  // link opened through QDesktopServices reaches open() by its slot name instead of starting a
  // browser.
  LinkRecorder() {
    QDesktopServices::setUrlHandler("http", this, "open");
    QDesktopServices::setUrlHandler("https", this, "open");
  }
  // Gives both schemes back to the desktop, so that links opened after this test are no longer
  // recorded.
  ~LinkRecorder() override {
    QDesktopServices::unsetUrlHandler("http");
    QDesktopServices::unsetUrlHandler("https");
  }
  QStringList links;

 public Q_SLOTS:
  // Fully encoded, the recorded string keeps its percent escapes and can be compared letter for
  // letter with the copied text.
  void open(const QUrl& url) { links << url.toString(QUrl::FullyEncoded); }
};

// The addresses are filled in for a refusal too. A page that went by their presence instead of by
// ret would show them, which RefusedStepsLeaveThePageAsItWas rules out.
GetDefPubUrlRespond defaults(int ret) {
  GetDefPubUrlRespond r;
  r.ret = ret;
  r.msg = ret == 0 ? "" : "no publish address";
  r.publishurl = "rtmp://pub.example.com/live/k?token=pub";
  r.rtmpurl = "rtmp://play.example.com/live/k";
  r.hlsurl = "http://play.example.com/hls/k.m3u8";
  return r;
}

// A refusal carries just ret and msg. A success has the same id, "live-7", each time, so tests
// that need to tell two broadcasts apart do it by the addresses.
CreateLiveRespond created(int ret, const QString& rtmp, const QString& hls) {
  CreateLiveRespond r;
  r.ret = ret;
  r.msg = ret == 0 ? "" : u8("直播创建失败");
  if (ret == 0) {
    r.id = "live-7";
    r.rtmp_url = rtmp;
    r.hls_url = hls;
    r.publish_url = "rtmp://pub.example.com/live/k?token=pub";
  }
  return r;
}

class CLivePageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CSettingManager* s = CSettingManager::instance();
    previousSite_ = s->getInitSite();
    s->setInitSite("meet.example.com");
    // The bare host goes in and the https form comes out. Expected requests and links are built on
    // kSite, so a mismatch ends the test here.
    ASSERT_EQ(kSite, s->getInitSite());
    s->SetRoomID(kRoom);
    s->setSessionId(kSession);
    s->setRoomToken(kToken);
    setParams(true, false, false);
    room_.host = true;
    room_.userId = "alice";
    room_.focusVideoId = "alice@20_cam0";
    page_ = std::make_unique<CLivePage>(&room_);
  }
  // The page goes first, while the room window it points to still exists. The settings are a
  // singleton, so the parameters, session id and token would otherwise reach the next test.
  void TearDown() override {
    page_.reset();
    CSettingManager* s = CSettingManager::instance();
    s->updateRoomParams(ParamInfo());
    s->setSessionId(QString());
    s->setRoomToken(QString());
  }

  static void setParams(bool hostMay, bool userMay, bool avc) {
    // Starting from a fresh ParamInfo puts the parameters not named here at their defaults,
    // whatever an earlier case had set.
    ParamInfo p;
    p.is_host_have_liver = hostMay;
    p.is_user_have_liver = userMay;
    p.is_auto_avc_mode = avc;
    CSettingManager::instance()->updateRoomParams(p);
  }
  template <typename T>
  T* child(const char* name) {
    return page_->findChild<T*>(name);
  }
  void settle() {
    // Answers are queued onto the GUI thread, so the service has to finish before the events are
    // processed; the other way round the checks could still see the old state.
    scripted_.drain();
    QCoreApplication::processEvents();
  }
  void click() {
    child<QToolButton>("btn_liveContrl")->click();
    settle();
  }
  // The whole history in order, so comparing it with a list also proves that no further request
  // went out.
  QStringList kinds() const {
    QStringList out;
    for (const auto& r : scripted_.journal())
      out << r.kind;
    return out;
  }
  // Start, default address, confirm, create: a running broadcast.
  void goLive(const QString& rtmp, const QString& hls) {
    scripted_.answerDefPubUrl(defaults(0));
    scripted_.answerCreateLive(created(0, rtmp, hls));
    click();
    child<QPushButton>("btn_confirm")->click();
    settle();
    // A fatal check leaves just this helper; the calling test goes on after it.
    ASSERT_TRUE(page_->isLive());
  }
  QWidget* addressBar() { return child<QWidget>("widget"); }
  QWidget* settingsPanel() { return child<QWidget>("widget_2"); }

  FakeRoomWindow room_;
  ScriptedHttpHandle scripted_;
  std::unique_ptr<CLivePage> page_;
  QString previousSite_;
};

TEST_F(CLivePageTest, StartsInTheStateRowOnly) {
  EXPECT_EQ(u8("直播"), page_->windowTitle());
  // Height, minimum and maximum agree, so the window cannot be resized vertically by hand: the
  // page alone decides what fits in.
  EXPECT_EQ(55, page_->height());
  EXPECT_EQ(55, page_->minimumHeight());
  EXPECT_EQ(55, page_->maximumHeight());
  EXPECT_EQ(u8("开始直播"), child<QToolButton>("btn_liveContrl")->text());
  EXPECT_EQ(0, child<QStackedWidget>("stackedWidget")->currentIndex());
  EXPECT_NE(nullptr, child<QComboBox>("live_combox"));
  EXPECT_FALSE(page_->windowFlags() & Qt::WindowMinimizeButtonHint);
  EXPECT_TRUE(page_->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_FALSE(page_->isLive());
}

TEST_F(CLivePageTest, OnlyThoseTheRoomAllowsMayStartOrStop) {
  struct Case {
    bool host, hostMay, userMay, allowed;
  };
  // Each role has its own permission and the other one does not help: the second row is a host in
  // a room where only users may broadcast, and is refused.
  const Case cases[] = {
      {true, true, false, true},   {true, false, true, false},
      {false, true, false, false}, {false, false, true, true},
      {true, false, false, false}, {false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.host << c.hostMay << c.userMay);
    room_.calls.clear();
    room_.host = c.host;
    setParams(c.hostMay, c.userMay, false);
    // A refusal hides the page, so it is shown again for each case; otherwise isVisible() would
    // say nothing about this click.
    page_->show();
    // The journal grows over all cases, hence the difference.
    const int before = scripted_.journal().size();
    click();
    EXPECT_EQ(c.allowed ? 1 : 0, scripted_.journal().size() - before);
    EXPECT_EQ(c.allowed, page_->isVisible());
    // Start and stop each ask on one click: a refused click tips twice.
    EXPECT_EQ(c.allowed ? 0 : 2,
              room_.calls.count(u8("showTipMsg(权限不足！") + kTipMs));
  }
}

TEST_F(CLivePageTest, AStartNeedsTheFocusVideoOfTheRoomsMode) {
  struct Case {
    bool avc;
    std::string focus, avcFocus;
    bool asks;
  };
  // The room's mode decides which of the two ids counts. In the second row the mode is off and
  // just the other id, bob's, is set, so the page tips instead of asking.
  const Case cases[] = {
      {false, "alice@20_cam0", "", true},
      {false, "", "bob@20_cam0", false},
      {true, "alice@20_cam0", "", false},
      {true, "", "bob@20_cam0", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.avc);
    room_.calls.clear();
    setParams(true, false, c.avc);
    room_.focusVideoId = c.focus;
    room_.avcFocusVideoId = c.avcFocus;
    const int before = scripted_.journal("def_pub_url").size();
    click();
    EXPECT_EQ(c.asks ? 1 : 0, scripted_.journal("def_pub_url").size() - before);
    EXPECT_EQ(c.asks ? 0 : 1,
              room_.calls.count(u8("showTipMsg(请设置焦点视频！") + kTipMs));
  }
}

TEST_F(CLivePageTest, StartSettingsConfirmAndCreateMakeTheBroadcastLive) {
  scripted_.answerDefPubUrl(defaults(0));
  click();
  ASSERT_EQ(QStringList{"def_pub_url"}, kinds());
  EXPECT_EQ((QStringList{kSite, kSession, kRoom}), scripted_.journal()[0].args);
  // The settings panel under the line, the service's addresses in it.
  EXPECT_EQ(250, page_->height());
  EXPECT_FALSE(settingsPanel()->isHidden());
  EXPECT_TRUE(addressBar()->isHidden());
  // Both panels take the same place below the 55 high state row, one hidden while the other shows.
  // The height follows the visible one: 250 for the settings, 106 for the addresses.
  EXPECT_EQ(QPoint(10, 59), settingsPanel()->pos());
  EXPECT_EQ(defaults(0).publishurl,
            child<QLineEdit>("lineEdit_pubAddr")->text());
  EXPECT_EQ(defaults(0).rtmpurl, child<QLineEdit>("lineEdit_rtmpAddr")->text());
  EXPECT_EQ(defaults(0).hlsurl, child<QLineEdit>("lineEdit_hlsAddr")->text());
  EXPECT_FALSE(page_->isLive());

  // What the user types is shown only: the request carries the room.
  child<QLineEdit>("lineEdit_pubAddr")->setText("rtmp://typed");
  // Scripted before the confirm, because the answer is fetched while settle() runs.
  scripted_.answerCreateLive(
      created(0, "rtmp://play/live-7", "http://play/live-7.m3u8"));
  child<QPushButton>("btn_confirm")->click();
  settle();
  ASSERT_EQ((QStringList{"def_pub_url", "create_live"}), kinds());
  // Room token in place of the session id, and the room id twice; the typed address appears
  // nowhere.
  EXPECT_EQ((QStringList{kSite, kToken, kRoom, "alice", kRoom}),
            scripted_.journal()[1].args);
  EXPECT_TRUE(page_->isLive());
  EXPECT_EQ("live-7", page_->liveRecord().id);
  EXPECT_EQ(u8("停止直播"), child<QToolButton>("btn_liveContrl")->text());
  EXPECT_EQ(1, child<QStackedWidget>("stackedWidget")->currentIndex());
  EXPECT_EQ(106, page_->height());
  EXPECT_TRUE(settingsPanel()->isHidden());
  EXPECT_FALSE(addressBar()->isHidden());
  EXPECT_EQ(QPoint(10, 59), addressBar()->pos());
  // The created record's publish address replaces what was typed above.
  EXPECT_EQ("rtmp://pub.example.com/live/k?token=pub",
            child<QLineEdit>("lineEdit_pubAddr")->text());
  EXPECT_TRUE(room_.calls.contains(
      "updateRoomAppData(meeting_focusVideo,alice@20_cam0)"));

  // While live the same button sends only the end.
  click();
  EXPECT_EQ((QStringList{"def_pub_url", "create_live", "destroy_live"}),
            kinds());
  // The end names the broadcast by the id the create answer brought.
  EXPECT_EQ((QStringList{kSite, kRoom, "live-7"}), scripted_.journal()[2].args);
}

TEST_F(CLivePageTest, RefusedStepsLeaveThePageAsItWas) {
  scripted_.answerDefPubUrl(defaults(1));
  click();
  EXPECT_EQ(55, page_->height());
  EXPECT_TRUE(child<QLineEdit>("lineEdit_rtmpAddr")->text().isEmpty());

  scripted_.answerCreateLive(created(3, "", ""));
  // click() also works on a button that is not on screen, so the create step can be refused on its
  // own, without addresses having arrived first.
  child<QPushButton>("btn_confirm")->click();
  settle();
  EXPECT_FALSE(page_->isLive());
  // The refused answer is still kept as the record, so ret alone being stored does not mean a
  // broadcast runs.
  EXPECT_EQ(3, page_->liveRecord().ret);
  EXPECT_TRUE(room_.calls.contains(u8("showTipMsg(直播创建失败") + kTipMs));
  // On the list itself contains() would look for a whole entry; joined into one string it finds
  // the call whatever its arguments.
  EXPECT_FALSE(room_.calls.join(' ').contains("updateRoomAppData"));
}

TEST_F(CLivePageTest, StopEndsTheBroadcastOnZeroOrOneOnly) {
  for (int ret : {0, 1, 2, 404}) {
    SCOPED_TRACE(ret);
    goLive("rtmp://play/a", "http://play/a.m3u8");
    scripted_.answerDestroyLive(ret);
    click();
    const bool stopped = ret == 0 || ret == 1;
    EXPECT_EQ(!stopped, page_->isLive());
    EXPECT_EQ(stopped ? 55 : 106, page_->height());
    EXPECT_EQ(stopped ? QString() : QString("live-7"), page_->liveRecord().id);
    EXPECT_EQ(stopped, page_->liveRecord().rtmp_url.isEmpty());
    // The publish address outlives the stop.
    EXPECT_FALSE(page_->liveRecord().publish_url.isEmpty());
    // After 2 or 404 the page is still live, and the next goLive() would begin with a stop instead
    // of a start. A second stop answered with 0 brings it back.
    if (!stopped) {
      scripted_.answerDestroyLive(0);
      click();
      ASSERT_FALSE(page_->isLive());
    }
  }
}

TEST_F(CLivePageTest, TheAddressesAtHandSetHeightAndChoice) {
  struct Case {
    QString rtmp, hls;
    int height, index;
    bool enabled;
  };
  // With one address the choice is forced and the box locked; with both or none the user's choice
  // stays, shown as -1. A live broadcast without addresses keeps the 55 high window.
  const Case cases[] = {
      {"rtmp://a", "http://a.m3u8", 106, -1, true},
      {"rtmp://a", "", 106, 0, false},
      {"", "http://a.m3u8", 106, 1, false},
      {"", "", 55, -1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rtmp.toStdString() + " " + c.hls.toStdString());
    auto* combo = child<QComboBox>("live_combox");
    // An earlier case may have left the box locked.
    combo->setEnabled(true);
    // Starts on the entry the page must move away from: an expected 0 starts at 1 and an expected
    // 1 at 0. For -1 it starts at 1 and has to stay there.
    combo->setCurrentIndex(1 - std::max(0, c.index));  // the other one
    const int chosenBefore = combo->currentIndex();
    const int asked = scripted_.journal("live_by_room").size();
    GetRoomLiveRespond list;
    list.ret = 0;
    // The entry names no room and is still accepted as the answer for the room asked about.
    list.lives << LiveStreamInfo{"live-9", "", c.rtmp, c.hls};
    scripted_.answerLiveByRoom(list);
    page_->showPage();
    settle();
    ASSERT_TRUE(page_->isLive());
    EXPECT_EQ(c.height, page_->height());
    EXPECT_EQ(c.index < 0 ? chosenBefore : c.index, combo->currentIndex());
    EXPECT_EQ(c.enabled, combo->isEnabled());
    EXPECT_TRUE(settingsPanel()->isHidden());
    EXPECT_FALSE(addressBar()->isHidden());
    // A live id known: showing again asks nothing.
    page_->showPage();
    settle();
    EXPECT_EQ(asked + 1, scripted_.journal("live_by_room").size());
    scripted_.answerDestroyLive(0);
    click();
    ASSERT_FALSE(page_->isLive());
    // Ended: a showing asks again, and a failed list leaves it ended.
    GetRoomLiveRespond failed;
    // The failed list holds a complete entry, so ret is what keeps the page from going live.
    failed.ret = 500;
    failed.lives << LiveStreamInfo{"live-9", "", c.rtmp, c.hls};
    scripted_.answerLiveByRoom(failed);
    page_->showPage();
    settle();
    EXPECT_EQ(asked + 2, scripted_.journal("live_by_room").size());
    EXPECT_FALSE(page_->isLive());
    EXPECT_EQ(55, page_->height());
  }
}

TEST_F(CLivePageTest, TheWatchLinkCarriesTheChosenAddressEncoded) {
  LinkRecorder recorder;
  // The address has its own query and fragment. Unescaped, "&b=2" would become a parameter of the
  // player link and "#x" its fragment, and the player would get a shortened address.
  goLive("rtmp://play.example.com/live/k?a=1&b=2#x",
         "http://play.example.com/hls/k.m3u8");
  auto* combo = child<QComboBox>("live_combox");
  const QString player = kSite + "/ckplayer/rtmpPlayer.html?src=";
  const QString links[] = {
      player + "rtmp%3A%2F%2Fplay.example.com%2Flive%2Fk%3Fa%3D1%26b%3D2%23x",
      player + "http%3A%2F%2Fplay.example.com%2Fhls%2Fk.m3u8",
  };
  for (int index : {0, 1}) {
    combo->setCurrentIndex(index);
    room_.calls.clear();
    child<QPushButton>("btn_copyLiveAddr")->click();
    EXPECT_EQ(links[index], QApplication::clipboard()->text());
    // Comparing the whole list shows that copying calls the room window once and for nothing else.
    EXPECT_EQ(
        QStringList{u8("showTipMsg(复制成功，请粘贴到浏览器地址栏") + kTipMs},
        room_.calls);
    child<QPushButton>("btn_watchLive")->click();
    // One link per round; fatal, because last() below needs an entry.
    ASSERT_EQ(index + 1, recorder.links.size());
    // The opened link is the copied one, and its query gives the address
    // back whole.
    EXPECT_EQ(links[index], recorder.links.last());
    EXPECT_EQ(
        index == 0 ? page_->liveRecord().rtmp_url : page_->liveRecord().hls_url,
        QUrlQuery(QUrl(recorder.links.last()))
            .queryItemValue("src", QUrl::FullyDecoded));
  }
}

TEST_F(CLivePageTest, ResultsThePageDidNotAskForChangeNothing) {
  CHttpHandle* http = CHttpHandle::instance();
  // Nothing asked: another window's results pass by.
  Q_EMIT http->sig_get_def_pub_url(true, defaults(0));
  Q_EMIT http->sig_create_user_liver(true, created(0, "rtmp://x", "http://x"));
  GetRoomLiveRespond other;
  other.ret = 0;
  // This list even names the page's own room, which is not enough without a query outstanding.
  other.lives << LiveStreamInfo{"live-1", kRoom, "rtmp://x", ""};
  Q_EMIT http->sig_getlive_by_roomid(true, other);
  EXPECT_FALSE(page_->isLive());
  EXPECT_EQ(55, page_->height());
  EXPECT_TRUE(room_.calls.isEmpty());

  // Asked about its room: another room's list is not its answer, its own
  // is, and a second copy of that arrives late.
  page_->showPage();
  other.lives.first().room_id = "9900";
  Q_EMIT http->sig_getlive_by_roomid(true, other);
  EXPECT_FALSE(page_->isLive());
  other.lives.first().room_id = kRoom;
  Q_EMIT http->sig_getlive_by_roomid(true, other);
  // Emitted on the page's own thread, the result has been handled by the time the emit returns, so
  // no events need processing first.
  EXPECT_TRUE(page_->isLive());
  // The answer before used up the one query, so this empty list is dropped and the broadcast
  // stands.
  Q_EMIT http->sig_getlive_by_roomid(true, GetRoomLiveRespond());
  EXPECT_TRUE(page_->isLive());

  // A stop answered twice: the late copy finds the next broadcast alone.
  scripted_.answerDestroyLive(0);
  click();
  ASSERT_FALSE(page_->isLive());
  goLive("rtmp://b", "");
  DestroyLiveRespond late;
  late.ret = 0;
  // With a stop outstanding, ret 0 would end the broadcast; the click above already took its
  // answer.
  Q_EMIT http->sig_destroy_user_liver(true, late);
  EXPECT_TRUE(page_->isLive());
  EXPECT_EQ("rtmp://b", page_->liveRecord().rtmp_url);
}

TEST_F(CLivePageTest, TheSessionIdStaysOutOfTheLog) {
  QtLogCapture log;
  goLive("rtmp://a", "http://a");
  EXPECT_EQ(1, log.count(",slot_startLive url= " + kSite +
                         ",sessinid=***,roomid=" + kRoom));
  EXPECT_EQ(1, log.count("slot_startLive_respond: focusid=alice@20_cam0"));
  EXPECT_FALSE(log.all().contains(kSession));
  // The mask is for the log alone: the request still carries the real id.
  EXPECT_EQ(kSession, scripted_.journal("def_pub_url")[0].args[1]);
}

}  // namespace

#include "clive_page_unittest.moc"
