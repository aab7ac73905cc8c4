/*
 * Runs the window that starts, stops and previews a room's live broadcast. A start click fetches
 * default addresses and opens the settings panel, confirming sends the create request, and a stop
 * click sends the destroy request; the window turns live or idle only when an answer arrives.
 * Requests leave as HttpSender signals and answers come back through the shared CHttpHandle, so a
 * counter per request kind tells expected answers from others. setLiveState() is where an answer
 * becomes visible: it sets isLive_, fills or clears the addresses and resizes the window.
 */
#include "panels/clive_page.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDesktopServices>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QtDebug>

#include "http/http_handle.h"
#include "http/http_sender.h"
#include "room/faces/room_window_face.h"
#include "shell/setting_manager.h"

namespace {

constexpr int kTipMs = 3000;
// The three heights are the window's three forms: the state row alone, the state row with the
// address bar, and the state row with the settings panel.
constexpr int kStateRowHeight = 55;
constexpr int kAddressHeight = 106;
constexpr int kSettingsHeight = 250;
const char kFocusVideoKey[] = "meeting_focusVideo";
// Ends in an open query parameter; watchLink() appends the encoded stream address to it.
const char kPlayerPath[] = "/ckplayer/rtmpPlayer.html?src=";

QString u8(const char* text) {
  return QString::fromUtf8(text);
}

QLabel* label(QWidget* parent, const char* name, const char* text) {
  auto* l = new QLabel(u8(text), parent);
  l->setObjectName(name);
  return l;
}

QPushButton* button(QWidget* parent, const char* name, const char* text) {
  auto* b = new QPushButton(u8(text), parent);
  b->setObjectName(name);
  return b;
}

// One row of the settings panel: a caption at least 80 wide and its field.
QLineEdit* addressRow(QWidget* panel,
                      QVBoxLayout* column,
                      const char* rowName,
                      const char* labelName,
                      const char* editName,
                      const char* caption) {
  auto* row = new QHBoxLayout;
  row->setObjectName(rowName);
  QLabel* l = label(panel, labelName, caption);
  l->setMinimumWidth(80);
  auto* edit = new QLineEdit(panel);
  edit->setObjectName(editName);
  row->addWidget(l);
  row->addWidget(edit);
  column->addLayout(row);
  return edit;
}

}  // namespace

// The page has no parent and is a window of its own. The owner is kept as a plain pointer and used
// unchecked, so it must not be null and must outlive the page's use.
CLivePage::CLivePage(RoomWindowFace* owner) : QWidget(nullptr), owner_(owner) {
  // Has to come first: the connections and setLiveState() below use the widgets it creates.
  buildForm();
  setWindowFlags((windowFlags() & ~Qt::WindowMinimizeButtonHint) |
                 Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint);

  connect(btnCopyLiveAddr_, &QPushButton::clicked, this,
          &CLivePage::slot_copyLiveAddr);
  connect(btnWatchLive_, &QPushButton::clicked, this,
          &CLivePage::slot_wathcLive);
  // One click runs both: start first, which stops at once while live.
  connect(btnLiveContrl_, &QToolButton::clicked, this,
          &CLivePage::slot_startLive);
  // Slots run in the order they were connected. When idle, the start slot has only sent a request,
  // so isLive_ is still false here and the stop slot returns without doing anything.
  connect(btnLiveContrl_, &QToolButton::clicked, this,
          &CLivePage::slot_stopLive);
  connect(btnConfirm_, &QPushButton::clicked, this,
          &CLivePage::slot_setLiveAddr);

  CHttpHandle* http = CHttpHandle::instance();
  connect(http, &CHttpHandle::sig_create_user_liver, this,
          &CLivePage::slot_startLive_respond);
  connect(http, &CHttpHandle::sig_destroy_user_liver, this,
          &CLivePage::slot_stopLive_respond);
  connect(http, &CHttpHandle::sig_getlive_by_roomid, this,
          &CLivePage::slot_getroomLive_respond);
  connect(http, &CHttpHandle::sig_get_def_pub_url, this,
          &CLivePage::slot_getDefPubUrl_respond);

  setWindowTitle(u8("直播"));
  // Replaces the name given in buildForm(); lookups and style rules by object name have to use
  // this one.
  comboBox_->setObjectName("live_combox");
  setLiveState(false);
}

CLivePage::~CLivePage() = default;

void CLivePage::buildForm() {
  setObjectName("livePage");
  resize(400, 321);
  setWindowTitle("Form");

  line_ = new QFrame(this);
  line_->setObjectName("line");
  line_->setGeometry(10, 50, 381, 10);
  line_->setFixedHeight(10);
  line_->setFrameShape(QFrame::HLine);
  line_->setFrameShadow(QFrame::Sunken);

  QLabel* state = label(this, "label", "直播状态：");
  state->setGeometry(30, 20, 61, 20);
  state->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

  stackedWidget_ = new QStackedWidget(this);
  stackedWidget_->setObjectName("stackedWidget");
  stackedWidget_->setGeometry(90, 20, 120, 21);
  auto* waiting = new QWidget;
  waiting->setObjectName("page");
  label(waiting, "label_2", "待直播")->setGeometry(0, 0, 40, 20);
  label(waiting, "lb_unLiveTip", "")->setGeometry(40, 0, 20, 20);
  // The order of the two pages matters: setLiveState() selects by index, 0 for waiting and 1 for
  // running.
  stackedWidget_->addWidget(waiting);
  auto* running = new QWidget;
  running->setObjectName("page_2");
  label(running, "label_3", "直播中")->setGeometry(0, 0, 40, 20);
  label(running, "lb_liveTip", "")->setGeometry(40, 0, 20, 20);
  stackedWidget_->addWidget(running);
  stackedWidget_->setCurrentIndex(0);

  btnLiveContrl_ = new QToolButton(this);
  btnLiveContrl_->setObjectName("btn_liveContrl");
  btnLiveContrl_->setGeometry(290, 15, 37, 18);
  btnLiveContrl_->setCheckable(true);
  btnLiveContrl_->setText(u8("开始直播"));

  addressBar_ = new QWidget(this);
  addressBar_->setObjectName("widget");
  // A starting position only: adjustHeight() moves the bar up under the line when it is needed.
  addressBar_->setGeometry(20, 250, 371, 51);
  auto* bar = new QHBoxLayout(addressBar_);
  bar->setObjectName("horizontalLayout");
  comboBox_ = new QComboBox(addressBar_);
  comboBox_->setObjectName("comboBox");
  // rtmp must stay at index 0 and hls at 1, as adjustHeight() and watchLink() go by index and not
  // by text.
  comboBox_->addItem("rtmp");
  comboBox_->addItem("hls");
  bar->addWidget(comboBox_);
  bar->addItem(
      new QSpacerItem(59, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
  btnCopyLiveAddr_ = button(addressBar_, "btn_copyLiveAddr", "拷贝直播地址");
  bar->addWidget(btnCopyLiveAddr_);
  bar->addItem(
      new QSpacerItem(59, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
  btnWatchLive_ = button(addressBar_, "btn_watchLive", "直播预览");
  bar->addWidget(btnWatchLive_);

  settingsPanel_ = new QWidget(this);
  settingsPanel_->setObjectName("widget_2");
  settingsPanel_->setGeometry(10, 60, 381, 191);
  auto* column = new QVBoxLayout(settingsPanel_);
  column->setObjectName("verticalLayout");
  QMargins margins = column->contentsMargins();
  margins.setTop(0);
  margins.setBottom(0);
  column->setContentsMargins(margins);
  QLabel* title = label(settingsPanel_, "label_4", "直播设置");
  title->setMaximumHeight(20);
  title->setAlignment(Qt::AlignCenter);
  column->addWidget(title);
  lineEditPubAddr_ = addressRow(settingsPanel_, column, "horizontalLayout_4",
                                "label_5", "lineEdit_pubAddr", "推流地址:");
  lineEditRtmpAddr_ =
      addressRow(settingsPanel_, column, "horizontalLayout_3", "label_6",
                 "lineEdit_rtmpAddr", "RTMP播放地址:");
  lineEditHlsAddr_ = addressRow(settingsPanel_, column, "horizontalLayout_2",
                                "label_7", "lineEdit_hlsAddr", "HLS播放地址:");
  auto* confirmRow = new QHBoxLayout;
  confirmRow->setObjectName("horizontalLayout_5");
  confirmRow->addItem(
      new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
  btnConfirm_ = button(settingsPanel_, "btn_confirm", "确认");
  confirmRow->addWidget(btnConfirm_);
  column->addLayout(confirmRow);
}

// Asks the server only while no broadcast id is known; setLiveState(false) clears the id, so the
// next opening asks again. The window appears at once and is corrected when the answer comes.
void CLivePage::showPage() {
  if (record_.id.isEmpty()) {
    CSettingManager* settings = CSettingManager::instance();
    // Remembered because the answer is matched against the room that was asked about, even if the
    // current room changes meanwhile.
    queriedRoom_ = settings->getRoomId();
    // Counted before the signal goes out, so that the answer is expected however soon it arrives.
    // The other requests keep the same order.
    ++roomAsked_;
    Q_EMIT HttpSender::instance()->sig_getLiveByRoomid(settings->getInitSite(),
                                                       queriedRoom_);
  }
  show();
}

// More than a query: a refusal also shows a tip and hides the page. The host and the other users
// each have their own switch in the room parameters.
bool CLivePage::mayBroadcast() {
  const ParamInfo& params = CSettingManager::instance()->getRoomParams();
  const bool allowed =
      owner_->isHost() ? params.is_host_have_liver : params.is_user_have_liver;
  if (!allowed) {
    tip(u8("权限不足！"));
    hide();
  }
  return allowed;
}

std::string CLivePage::focusVideoId() const {
  return CSettingManager::instance()->isAvcMode() ? owner_->getAvcFocusVideoId()
                                                  : owner_->getFocusVideoId();
}

void CLivePage::tip(const QString& text) {
  owner_->showTipMsg(text, kTipMs);
}

// Uses up one expected answer. It is a count and not a flag because requests can overlap: with two
// outstanding, two answers pass (2, 1, 0) and a third is ignored. Each answer slot calls it once,
// before it changes anything on the page.
bool CLivePage::takeAnswer(int* outstanding, const char* what) {
  if (*outstanding <= 0) {
    qDebug().noquote()
        << QString("CLivePage: %1 result not asked for, ignored").arg(what);
    return false;
  }
  --*outstanding;
  return true;
}

// Does not start the broadcast yet: it asks for the default addresses, whose answer opens the
// settings panel. The broadcast is created when the user confirms there.
void CLivePage::slot_startLive() {
  if (!mayBroadcast())
    return;
  if (isLive_)
    return;  // the stop slot of the same click ends the broadcast
  // A focus video is required up front because its id is published to the room once the broadcast
  // has been created.
  if (focusVideoId().empty()) {
    tip(u8("请设置焦点视频！"));
    return;
  }
  CSettingManager* settings = CSettingManager::instance();
  const QString site = settings->getInitSite();
  const QString room = settings->getRoomId();
  // The session id signs the user in: it stays out of the log.
  qDebug().noquote() << ",slot_startLive url= " + site + ",sessinid=***" +
                            ",roomid=" + room;
  ++defPubAsked_;
  Q_EMIT HttpSender::instance()->sig_getDefPubUrl(
      site, settings->getSessionId(), room);
}

// Goes by the reply's ret and ignores the transport flag. On failure the window stays as it is and
// only the log gets the message.
void CLivePage::slot_getDefPubUrl_respond(bool /*result*/,
                                          GetDefPubUrlRespond respond) {
  if (!takeAnswer(&defPubAsked_, "default publish address"))
    return;
  if (respond.ret != 0) {
    qDebug().noquote() << respond.msg;
    return;
  }
  setFixedHeight(kSettingsHeight);
  // The line starts at 50 and is 10 high, so its bottom is 59; the panel's 191 below that end
  // exactly at the 250 just set. The address bar uses the same spot, which is why it is hidden.
  settingsPanel_->move(line_->geometry().bottomLeft());
  settingsPanel_->show();
  addressBar_->hide();
  lineEditRtmpAddr_->setText(respond.rtmpurl);
  lineEditHlsAddr_->setText(respond.hlsurl);
  lineEditPubAddr_->setText(respond.publishurl);
}

// Only sends the request; the panel stays open until the answer switches the page to live, so a
// failed attempt can be confirmed again.
void CLivePage::slot_setLiveAddr() {
  CSettingManager* settings = CSettingManager::instance();
  const QString room = settings->getRoomId();
  ++createAsked_;
  Q_EMIT HttpSender::instance()->sig_createUserLive(
      settings->getInitSite(), settings->getRoomToken(), room,
      owner_->getUserId(), room);
}

void CLivePage::slot_startLive_respond(bool /*result*/,
                                       CreateLiveRespond respond) {
  if (!takeAnswer(&createAsked_, "create"))
    return;
  qDebug() << "CLivePage::slot_startLive_respond";
  // Stored before setLiveState(true), which fills the address fields from this record.
  record_ = respond;
  if (respond.ret != 0) {
    tip(respond.msg);
    return;
  }
  setLiveState(true);
  // Read again rather than kept from the start click, since the focus may have changed or gone
  // while the user was in the settings panel. An empty id is not published.
  const std::string focus = focusVideoId();
  qDebug().noquote() << "slot_startLive_respond: focusid=" +
                            QString::fromStdString(focus);
  if (!focus.empty())
    owner_->updateRoomAppData(kFocusVideoKey, focus);
}

// Sends the id of the running broadcast and leaves the state alone; the page goes idle when the
// answer confirms it.
void CLivePage::slot_stopLive() {
  if (!mayBroadcast())
    return;
  if (!isLive_)
    return;
  CSettingManager* settings = CSettingManager::instance();
  ++destroyAsked_;
  Q_EMIT HttpSender::instance()->sig_destroyUserLive(
      settings->getInitSite(), settings->getRoomId(), record_.id);
}

void CLivePage::slot_stopLive_respond(bool /*result*/,
                                      DestroyLiveRespond respond) {
  if (!takeAnswer(&destroyAsked_, "destroy"))
    return;
  // 0 and 1 both mean the broadcast is over.
  if (respond.ret != 0 && respond.ret != 1)
    return;
  // Reached only for the two accepted codes. With others the page stays live and keeps its id, so
  // the user can press stop again.
  setLiveState(false);
}

void CLivePage::slot_getroomLive_respond(bool /*result*/,
                                         GetRoomLiveRespond respond) {
  // A foreign list is dropped without using up the counter, or the page's own answer would later
  // be refused. The first entry's room stands for the whole list; an empty list names no room and
  // is taken as the page's own.
  if (roomAsked_ > 0 && !respond.lives.isEmpty() &&
      respond.lives.first().room_id != queriedRoom_) {
    qDebug().noquote() << "CLivePage: live list of room " +
                              respond.lives.first().room_id + " ignored";
    return;  // another requester's room; the page's own answer is still to come
  }
  if (!takeAnswer(&roomAsked_, "room live list"))
    return;
  if (respond.ret == 0 && !respond.lives.isEmpty()) {
    const LiveStreamInfo& live = respond.lives.first();
    // Copies just the fields the list supplies for playing and stopping; the first broadcast is
    // the one the page controls.
    record_.hls_url = live.hls_url;
    record_.rtmp_url = live.rtmp_url;
    record_.id = live.id;
    setLiveState(true);
    return;
  }
  // An empty list and an error code end here alike: the page shows idle and forgets the old id.
  setLiveState(false);
}

void CLivePage::setLiveState(bool live) {
  if (live) {
    lineEditRtmpAddr_->setText(record_.rtmp_url);
    lineEditHlsAddr_->setText(record_.hls_url);
    lineEditPubAddr_->setText(record_.publish_url);
    btnLiveContrl_->setText(u8("停止直播"));
    stackedWidget_->setCurrentIndex(1);
  } else {
    btnLiveContrl_->setText(u8("开始直播"));
    stackedWidget_->setCurrentIndex(0);
    // An empty id is what makes showPage() ask the server again.
    record_.id.clear();
    record_.hls_url.clear();
    record_.rtmp_url.clear();
  }
  isLive_ = live;
  // Must come last, as it reads isLive_ and the address fields set above.
  adjustHeight();
}

void CLivePage::adjustHeight() {
  // When idle, the height of 55 ends above both panels, which start at 59 or lower, so neither
  // needs hiding.
  if (!isLive_) {
    setFixedHeight(kStateRowHeight);
    return;
  }
  const bool hls = !lineEditHlsAddr_->text().isEmpty();
  const bool rtmp = !lineEditRtmpAddr_->text().isEmpty();
  if (!hls && !rtmp) {
    setFixedHeight(kStateRowHeight);
  } else {
    setFixedHeight(kAddressHeight);
    // With a single address the box is set to that kind and locked: only hls gives index 1,
    // disabled. With both, the user's choice stays and the box is enabled.
    if (!hls)
      comboBox_->setCurrentIndex(0);
    else if (!rtmp)
      comboBox_->setCurrentIndex(1);
    comboBox_->setEnabled(hls && rtmp);
  }
  settingsPanel_->hide();
  addressBar_->show();
  addressBar_->move(line_->geometry().bottomLeft());
}

// Builds the link to the player page for the kind chosen in the box. Encoding turns an address
// part such as "a/b?k=1&t=2" into "a%2Fb%3Fk%3D1%26t%3D2".
QString CLivePage::watchLink() const {
  const QString& chosen =
      comboBox_->currentIndex() == 0 ? record_.rtmp_url : record_.hls_url;
  // The address goes into the player's query: encoded, so that its own
  // "?", "&" and "#" stay part of it.
  return CSettingManager::instance()->getInitSite() + kPlayerPath +
         QString::fromLatin1(QUrl::toPercentEncoding(chosen));
}

void CLivePage::slot_copyLiveAddr() {
  // Copies the player page's link, not the bare stream address, so it can be pasted into a
  // browser.
  QApplication::clipboard()->setText(watchLink());
  tip(u8("复制成功，请粘贴到浏览器地址栏"));
}

void CLivePage::slot_wathcLive() {
  const QUrl url(watchLink());
  const QString scheme = url.scheme().toLower();
  // openUrl() hands the address to whatever program the desktop has registered for its scheme, so
  // only web addresses go through. A site without a scheme is refused as well, and the log names
  // just the scheme.
  if (!url.isValid() || (scheme != "http" && scheme != "https")) {
    qWarning().noquote()
        << "CLivePage: watch link not opened, not an http(s) address: " +
               url.scheme();
    return;
  }
  QDesktopServices::openUrl(url);
}
