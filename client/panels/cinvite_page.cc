/*
 * Builds the meeting invite window and runs its three pages: a QR code with the join link, calls
 * to a typed address, and a device search. Requests go out as HttpSender signals, and answers
 * return through CHttpHandle signals connected in the constructor. Calls and device invitations
 * share pending_, which maps a key to its result item, and timers_, which maps a timer id to the
 * same key. Whichever comes first, a final answer or the time limit, takes the key out of pending_
 * and settles the item. show() must run before the window is used, because it arranges the rows
 * and tabs by the current room settings.
 */
#include "panels/cinvite_page.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QMutexLocker>
#include <QTableWidget>
#include <QClipboard>
#include <QComboBox>
#include <QDateTime>
#include <QCryptographicHash>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimerEvent>
#include <QUuid>
#include <QtDebug>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QStyleOption>
#include <QToolButton>
#include <QVBoxLayout>

#include "http/http_handle.h"
#include "http/http_records.h"
#include "http/http_sender.h"
#include "panels/cinvite_rep_item.h"
#include "panels/invite_history.h"
#include "panels/qcheckbox_ex.h"
#include "panels/qr_code_bitmap.h"
#include "room/faces/room_window_face.h"
#include "shell/setting_manager.h"
#include "shell/string_vars.h"

namespace {

constexpr int kQrSide = 210;
// The white border in modules. Times kPixelsPerModule it gives 4 * 4 = 16 pixels on each side of
// the symbol.
constexpr int kQuietModules = 4;
constexpr int kPixelsPerModule = 4;
constexpr int kTipMs = 3000;
// Multiplied by scale_ when a timer starts, so a scale of 0.002 turns 60000 ms into 120 ms.
constexpr int kCallLimitMs = 60000;
// Keeps device keys apart from the bare UUID keys of typed calls, since both kinds live in
// pending_ and timers_. Device id 11 is stored as "device-id-11".
const char kDeviceKeyPrefix[] = "device-id-";

QString u8(const char* text) {
  return QString::fromUtf8(text);
}

// The object name matters beyond styling: widgets are looked up by it through findChild, so
// renaming one breaks those lookups.
QToolButton* toolButton(QWidget* parent, const char* name, const char* text, bool checkable) {
  auto* b = new QToolButton(parent);
  b->setObjectName(name);
  b->setText(u8(text));
  b->setCheckable(checkable);
  b->setToolButtonStyle(Qt::ToolButtonTextOnly);
  return b;
}

QLabel* label(QWidget* parent, const char* name, const char* text, const QRect& geometry) {
  auto* l = new QLabel(u8(text), parent);
  l->setObjectName(name);
  l->setGeometry(geometry);
  return l;
}

QPushButton* button(QWidget* parent, const char* name, const char* text) {
  auto* b = new QPushButton(u8(text), parent);
  b->setObjectName(name);
  return b;
}

}  // namespace

// The form must be built first, because the connections and settings below use its widgets. The
// page keeps room as a plain pointer and does not delete it, so the room must outlive the page; a
// null room is accepted and is treated as a participant who is not the host.
CinvitePage::CinvitePage(QString inviteSite, QString roomId, RoomWindowFace* room)
    : QWidget(nullptr), inviteSite_(std::move(inviteSite)), roomId_(std::move(roomId)), room_(room) {
  buildForm();
  setWindowTitle(u8("邀请他人加入会议"));
  setWindowFlags((windowFlags() & ~Qt::WindowMinimizeButtonHint) | Qt::WindowStaysOnTopHint |
                 Qt::MSWindowsFixedSizeDialogHint);

  connect(pushButtonCpUrl_, &QPushButton::clicked, this, &CinvitePage::slot_cp_url);
  connect(pushButtonCpInvite_, &QPushButton::clicked, this, &CinvitePage::slot_cp_invate);
  connect(btnDevsPage_, &QToolButton::clicked, this, &CinvitePage::slot_switch_devsPage);
  connect(btnQrCodePage_, &QToolButton::clicked, this, &CinvitePage::slot_switch_qrcodePage);
  connect(btnResultPage_, &QToolButton::clicked, this, &CinvitePage::slot_result_page);
  connect(btnClearResult_, &QPushButton::clicked, this, &CinvitePage::slot_clear_result);
  connect(btnClearHistory_, &QPushButton::clicked, this, &CinvitePage::slot_clear_invite_history);
  connect(listWidgetInviteHistory_, &QListWidget::itemClicked, this,
          &CinvitePage::slot_historyItem_clicked);

  btnResultPage_->hide();
  listInviteResult_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  listWidgetInviteHistory_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  tableWidget_->horizontalHeader()->hide();
  tableWidget_->verticalHeader()->hide();
  tableWidget_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  tableWidget_->setShowGrid(false);
  tableWidget_->setStyleSheet("border:none");
  lineEditEnquireKey_->setPlaceholderText(u8("请输入检索关键字"));
  lineEditInviteAddr_->setPlaceholderText(u8("邀请地址"));
  connect(btnCall_, &QPushButton::clicked, this, &CinvitePage::slot_call);
  connect(btnEnquire_, &QPushButton::clicked, this, &CinvitePage::slot_enquire);
  connect(btnInviteDevices_, &QPushButton::clicked, this, &CinvitePage::slot_invite_devs);
  connect(checkBoxSelAllDevs_, &QCheckBox::stateChanged, this, &CinvitePage::slot_selall_devs);
  connect(checkBoxSelAllTypes_, &QCheckBox::stateChanged, this, &CinvitePage::slot_selall_types);
  QWidget::hide();
  CHttpHandle* http = CHttpHandle::instance();
  // The slot has two overloads that differ in their payload type, so qOverload has to name the one
  // wanted. The same holds for the other qOverload connections below.
  connect(http, &CHttpHandle::sig_get_enum_data_respond, this,
          qOverload<bool, EnumBitData>(&CinvitePage::slot_update_types));
  connect(http, &CHttpHandle::sig_search_devs_respond, this, &CinvitePage::slot_update_devs);
  connect(http, &CHttpHandle::sig_invite_devs_respond, this,
          qOverload<bool, InviteDevRespond>(&CinvitePage::slot_handle_invite_respond));
  connect(http, &CHttpHandle::sig_get_invite_types, this,
          qOverload<bool, InviteTypes>(&CinvitePage::slot_update_types));
  connect(http, &CHttpHandle::sig_invite_device, this,
          qOverload<bool, InviteDevice>(&CinvitePage::slot_handle_invite_respond));
  connect(http, &CHttpHandle::sig_get_invite_status, this,
          &CinvitePage::slot_handle_invite_status_respond);
  // Index 3 is the copy row only because buildForm() adds the rows in that order. show() moves
  // this item around, so adding a row above it in buildForm() means changing this index and the
  // one in show().
  copyRow_ = verticalLayout_->itemAt(3);
}

CinvitePage::~CinvitePage() {
  for (auto it = timers_.cbegin(); it != timers_.cend(); ++it)
    killTimer(it.key());
}

// Creates the widgets at fixed positions and fills the vertical layout in the order tabs, pages,
// line, copy row. The other methods address pages and rows by index, so the order of the addWidget
// and addLayout calls is part of the contract.
void CinvitePage::buildForm() {
  setWindowModality(Qt::WindowModal);
  resize(440, 465);
  setMinimumSize(440, 465);
  setMaximumSize(1224, 4065);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

  auto* line2 = new QFrame(this);
  line2->setObjectName("line_2");
  line2->setGeometry(440, 0, 20, 471);
  line2->setFrameShape(QFrame::VLine);
  line2->setFrameShadow(QFrame::Sunken);
  line2->setLineWidth(3);

  listInviteResult_ = new QListWidget(this);
  listInviteResult_->setObjectName("list_invite_result");
  // The list starts at x = 450, outside the 440 pixel window, so it is out of sight until the
  // window is widened. Its right edge is at 450 + 300 = 750, which equals the narrow width plus
  // the list's width plus 10.
  listInviteResult_->setGeometry(450, 0, 300, 465);
  listInviteResult_->setMinimumSize(300, 400);
  listInviteResult_->setMaximumWidth(300);
  listInviteResult_->setSpacing(0);

  btnClearResult_ = button(this, "btn_clear_result", "清空");
  btnClearResult_->setGeometry(690, 425, 51, 23);

  auto* layoutWidget = new QWidget(this);
  layoutWidget->setObjectName("layoutWidget");
  layoutWidget->setGeometry(0, 12, 442, 451);
  verticalLayout_ = new QVBoxLayout(layoutWidget);
  verticalLayout_->setObjectName("verticalLayout");
  verticalLayout_->setContentsMargins(0, 0, 0, 0);

  // Row 0: the tab buttons and the results toggle.
  auto* row0 = new QHBoxLayout;
  row0->setObjectName("horizontalLayout_5");
  row0->setContentsMargins(0, 10, 0, 0);
  row0->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
  auto* tabs = new QHBoxLayout;
  tabs->setObjectName("horizontalLayout_4");
  btnQrCodePage_ = toolButton(layoutWidget, "btn_qrCode_page", "扫码加会", true);
  btnQrCodePage_->setChecked(true);
  btnDevsPage_ = toolButton(layoutWidget, "btn_devs_page", "邀请加会", true);
  tabs->addWidget(btnQrCodePage_);
  tabs->addWidget(btnDevsPage_);
  row0->addLayout(tabs);
  row0->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
  auto* toggle = new QHBoxLayout;
  toggle->setObjectName("horizontalLayout_3");
  toggle->setSpacing(0);
  toggle->setSizeConstraint(QLayout::SetMinimumSize);
  toggle->setContentsMargins(0, 0, 10, 0);
  btnResultPage_ = toolButton(layoutWidget, "btn_result_page", ">>", true);
  toggle->addWidget(btnResultPage_);
  row0->addLayout(toggle);
  verticalLayout_->addLayout(row0);

  // Row 1: the three pages.
  stackedWidget_ = new QStackedWidget(layoutWidget);
  stackedWidget_->setObjectName("stackedWidget");
  auto* page1 = new QWidget;
  page1->setObjectName("page_1");
  label(page1, "label_01", "会议二维码", QRect(0, 30, 440, 20))->setAlignment(Qt::AlignCenter);
  labelQrcode_ = label(page1, "label_qrcode", "TextLabel", QRect(115, 60, kQrSide, kQrSide));
  labelQrcode_->setAlignment(Qt::AlignCenter);
  label(page1, "label", "扫码加会", QRect(0, 280, 440, 20))->setAlignment(Qt::AlignCenter);
  // The order of the addWidget calls sets the page numbers used elsewhere: 0 is the QR code, 1 the
  // typed call and 2 the device search.
  stackedWidget_->addWidget(page1);

  auto* page = new QWidget;
  page->setObjectName("page");
  comboBoxInviteType_ = new QComboBox(page);
  comboBoxInviteType_->setObjectName("comboBox_inviteType");
  comboBoxInviteType_->setGeometry(30, 20, 91, 22);
  comboBoxInviteType_->setEditable(true);
  lineEditInviteAddr_ = new QLineEdit(page);
  lineEditInviteAddr_->setObjectName("lineEdit_inviteAddr");
  lineEditInviteAddr_->setGeometry(30, 70, 281, 20);
  btnCall_ = button(page, "btn_call", "呼叫");
  btnCall_->setGeometry(350, 70, 75, 23);
  labelErrorTip_ = label(page, "label_error_tip", "", QRect(30, 120, 291, 16));
  listWidgetInviteHistory_ = new QListWidget(page);
  listWidgetInviteHistory_->setObjectName("listWidget_inviteHistory");
  listWidgetInviteHistory_->setGeometry(0, 145, 441, 221);
  btnClearHistory_ = button(page, "btn_clearHistory", "清除历史");
  btnClearHistory_->setGeometry(20, 320, 75, 23);
  stackedWidget_->addWidget(page);

  auto* page3 = new QWidget;
  page3->setObjectName("page_3");
  auto* typesRow = new QWidget(page3);
  typesRow->setObjectName("layoutWidget_7");
  typesRow->setGeometry(0, 10, 431, 51);
  auto* typesLayout = new QHBoxLayout(typesRow);
  typesLayout->setObjectName("horizontalLayout_11");
  typesLayout->setContentsMargins(20, 0, 10, 0);
  gridLayoutTypes_ = new QGridLayout;
  gridLayoutTypes_->setObjectName("gridLayout_types");
  typesLayout->addLayout(gridLayoutTypes_);
  typesLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
  checkBoxSelAllTypes_ = new QCheckBox(u8("全选类型"), typesRow);
  checkBoxSelAllTypes_->setObjectName("checkBox_selAll_types");
  typesLayout->addWidget(checkBoxSelAllTypes_);
  lineEditEnquireKey_ = new QLineEdit(page3);
  lineEditEnquireKey_->setObjectName("lineEdit_enquire_key");
  lineEditEnquireKey_->setGeometry(20, 70, 311, 41);
  lineEditEnquireKey_->setToolTip("g");
  btnEnquire_ = button(page3, "btn_enquire", "查询");
  btnEnquire_->setGeometry(370, 70, 60, 23);
  tableWidget_ = new QTableWidget(page3);
  tableWidget_->setObjectName("tableWidget");
  tableWidget_->setGeometry(20, 120, 391, 191);
  tableWidget_->setColumnCount(2);
  tableWidget_->setHorizontalHeaderItem(0, new QTableWidgetItem(u8("新建列")));
  tableWidget_->setHorizontalHeaderItem(1, new QTableWidgetItem(u8("新建列")));
  // Devices are placed by position, left to right and two to a row, so the table must not reorder
  // its rows.
  tableWidget_->setSortingEnabled(false);
  checkBoxSelAllDevs_ = new QCheckBox(u8("全选设备"), page3);
  checkBoxSelAllDevs_->setObjectName("checkBox_selAll_devs");
  checkBoxSelAllDevs_->setGeometry(20, 330, 71, 16);
  btnInviteDevices_ = button(page3, "btn_invite_devices", "邀请设备");
  btnInviteDevices_->setGeometry(340, 315, 90, 40);
  stackedWidget_->addWidget(page3);
  stackedWidget_->setCurrentIndex(0);
  verticalLayout_->addWidget(stackedWidget_);

  // Row 2: the line whose width is the page's reference width.
  line_ = new QFrame(layoutWidget);
  line_->setObjectName("line");
  line_->setFixedSize(440, 3);
  line_->setFrameShape(QFrame::HLine);
  line_->setFrameShadow(QFrame::Sunken);
  line_->setLineWidth(3);
  verticalLayout_->addWidget(line_);

  // Row 3: the copy row.
  auto* copy = new QHBoxLayout;
  copy->setObjectName("horizontalLayout");
  copy->setSpacing(0);
  copy->setContentsMargins(0, 0, 0, 5);
  copy->addItem(new QSpacerItem(40, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
  pushButtonCpUrl_ = button(layoutWidget, "pushButton_cp_url", "拷贝URL");
  pushButtonCpUrl_->setMinimumHeight(30);
  copy->addWidget(pushButtonCpUrl_);
  copy->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
  labelPwdTip_ = new QLabel(u8("密码："), layoutWidget);
  labelPwdTip_->setObjectName("label_pwd_tip");
  labelPwdTip_->setMaximumSize(30, 20);
  copy->addWidget(labelPwdTip_);
  labelInvitePwd_ = new QLabel(layoutWidget);
  labelInvitePwd_->setObjectName("label_invite_pwd");
  labelInvitePwd_->setMaximumHeight(20);
  copy->addWidget(labelInvitePwd_);
  copy->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
  pushButtonCpInvite_ = button(layoutWidget, "pushButton_cp_invite", "拷贝邀请信息");
  pushButtonCpInvite_->setMinimumHeight(30);
  copy->addWidget(pushButtonCpInvite_);
  copy->addItem(new QSpacerItem(40, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
  verticalLayout_->addLayout(copy);
}

// The host and the other participants have separate switches, and only the one for the caller's
// own role counts. A host with only is_user_invite_device_on set gets false. The settings and the
// role are read at each call, so a change takes effect at the next check.
bool CinvitePage::mayInviteDevices() const {
  const ParamInfo& p = CSettingManager::instance()->getRoomParams();
  const bool host = room_ && room_->isHost();
  return (p.is_host_invite_device_on && host) || (p.is_user_invite_device_on && !host);
}

// Builds the link and also updates the password labels, so each call changes what the copy row
// shows. Room 123 gives the invite site followed by "/j?id=123"; with a password, "&pwd=" and the
// 32 hex digits of its MD5 follow.
QString CinvitePage::genJoinUrl() {
  QString link = inviteSite_ + "/j?id=" + roomId_;
  labelPwdTip_->hide();
  const ParamInfo& p = CSettingManager::instance()->getRoomParams();
  if (p.is_have_password) {
    labelPwdTip_->show();
    const QByteArray md5 =
        QCryptographicHash::hash(p.room_password.toUtf8(), QCryptographicHash::Md5).toHex();
    link += "&pwd=" + QString::fromLatin1(md5);
    // The link carries the digest for everyone, but the readable password is shown only to someone
    // who joined as host; others see six asterisks.
    labelInvitePwd_->setText(joinedAsHost_ ? p.room_password : QString("******"));
  }
  return link;
}

// Encodes the link to BMP bytes in memory, adds the border and shows the result. The finished
// image is kept in qrImage_ as well as in the label.
void CinvitePage::setQrCode(const QString& link) {
  // Kept in memory: no picture file in the working directory. The symbol
  // gets its white quiet zone and is scaled to fit the label whole.
  const std::string bmp = qrCodeBitmapBytes(link.toUtf8().toStdString());
  QImage symbol;
  if (bmp.empty() || !symbol.loadFromData(reinterpret_cast<const uchar*>(bmp.data()),
                                          int(bmp.size()), "BMP")) {
    // With no bytes or an undecodable picture, both the image and the label are emptied, so a code
    // for an earlier link does not stay on screen.
    qrImage_ = QImage();
    labelQrcode_->setPixmap(QPixmap());
    return;
  }
  const int margin = kQuietModules * kPixelsPerModule;
  QImage framed(symbol.width() + 2 * margin, symbol.height() + 2 * margin, QImage::Format_RGB32);
  framed.fill(Qt::white);
  {
    // The inner block ends the painter before framed is copied or scaled; an image should not be
    // read while a painter is still active on it.
    QPainter painter(&framed);
    painter.drawImage(margin, margin, symbol);
  }
  // A symbol 180 pixels wide becomes 180 + 32 = 212 and is scaled down to 210, while one of 132
  // becomes 164 and keeps its size. The fast transformation takes the nearest pixel, so modules
  // stay pure black or white instead of blurring to grey.
  qrImage_ = framed.width() > kQrSide
                 ? framed.scaled(kQrSide, kQrSide, Qt::KeepAspectRatio, Qt::FastTransformation)
                 : framed;
  labelQrcode_->setPixmap(QPixmap::fromImage(qrImage_));
}

// True while the results list is folded away, judged by the 440 pixel line. Callers test it before
// adding the list's width, so the window is not widened twice.
bool CinvitePage::narrow() const {
  return width() == line_->width();
}

// setFixedWidth() moves both the minimum and the maximum to w, so the user cannot drag the window
// to another width and the width checks elsewhere keep their meaning.
void CinvitePage::fixWidth(int w) {
  QRect g = geometry();
  g.setWidth(w);
  setGeometry(g);
  setFixedWidth(w);
}

// Hides QWidget::show() with a version that first redraws the code and lays the window out again
// from the current settings. It can be called repeatedly, for example after the room settings or
// the user's role have changed.
void CinvitePage::show() {
  setQrCode(genJoinUrl());
  const int at = verticalLayout_->indexOf(copyRow_);
  const ParamInfo& p = CSettingManager::instance()->getRoomParams();
  const bool devices = mayInviteDevices();
  // takeAt() hands the row back without deleting it, so copyRow_ stays usable and is put in again
  // below. The row must leave the layout first, or it would be in there twice.
  if (at >= 0)
    verticalLayout_->takeAt(at);
  if (p.is_meeting_code_on || devices) {
    setFixedHeight(465);
    // Brings the window back to its wide form if the results were left open. When device
    // invitations are not allowed, the switch to the QR page below folds it again.
    if (btnResultPage_->isChecked() && narrow())
      fixWidth(width() + listInviteResult_->width() + 10);
    verticalLayout_->insertItem(3, copyRow_);
  } else {
    // With neither the meeting code nor invitations allowed, the window shrinks to a strip 50
    // pixels high. The copy row moves to the top of the layout because only the top of it is
    // visible there.
    setFixedSize(440, 50);
    verticalLayout_->insertItem(0, copyRow_);
    QWidget::show();
    return;
  }
  if (!devices) {
    slot_switch_qrcodePage();
    btnQrCodePage_->show();
    btnDevsPage_->hide();
  } else if (p.is_meeting_code_on) {
    // Both tabs are allowed, so no switch is made and the page that was last in front stays there.
    btnQrCodePage_->show();
    btnDevsPage_->show();
  } else {
    slot_switch_devsPage();
    btnQrCodePage_->hide();
    btnDevsPage_->show();
  }
  QWidget::show();
}

void CinvitePage::slot_switch_qrcodePage() {
  stackedWidget_->setCurrentIndex(0);
  // The tab buttons are checkable and toggle themselves on a click, so both states are set by
  // hand. Without this, clicking the active tab again would leave it unchecked.
  btnDevsPage_->setChecked(false);
  btnQrCodePage_->setChecked(true);
  btnResultPage_->hide();
  if (width() > line_->width())
    fixWidth(line_->width());
}

void CinvitePage::slot_switch_devsPage() {
  // The right is checked again at the click, since the role or the settings may have changed since
  // show(). On refusal the button's own check mark is undone and the page in front stays.
  if (!mayInviteDevices()) {
    btnDevsPage_->setChecked(false);
    if (room_)
      room_->showTipMsg(u8("权限不足"), kTipMs);
    return;
  }
  stackedWidget_->setCurrentIndex(1);
  btnDevsPage_->setChecked(true);
  btnQrCodePage_->setChecked(false);
  btnResultPage_->show();
  showOutboundPage(true);
  // Leaving this tab folds the window but leaves the results button checked, so coming back
  // restores the wide form.
  if (btnResultPage_->isChecked() && narrow())
    fixWidth(width() + listInviteResult_->width() + 10);
}

// Opening works from the page stack's width, not the window's, so calling it again while open
// gives the same width. slot_call() and slot_invite_devs() rely on that. Closing subtracts from
// the current width and so must follow an opening.
void CinvitePage::slot_result_page() {
  int w;
  if (btnResultPage_->isChecked()) {
    w = stackedWidget_->width() + listInviteResult_->width() + 10;
    btnResultPage_->setText("<<");
  } else {
    w = width() - listInviteResult_->width() - 10;
    btnResultPage_->setText(">>");
  }
  fixWidth(w);
}

void CinvitePage::showOutboundPage(bool bShow) {
  if (!bShow) {
    hide();
    return;
  }
  // The invite types are requested and the saved history is read once per page object, at the
  // first opening. The flag is cleared even if the history cannot be loaded, in which case the
  // list just starts empty.
  if (firstOpen_) {
    Q_EMIT HttpSender::instance()->sig_getInviteTypes(CSettingManager::instance()->getInitSite());
    QVector<InviteHistoryEntry> entries;
    if (loadInviteHistory(inviteHistoryPath(), &entries))
      for (const InviteHistoryEntry& e : entries)
        addInviteHistoryItem(listWidgetInviteHistory_, e);
    firstOpen_ = false;
  }
  activateWindow();
}

void CinvitePage::slot_cp_url() {
  QApplication::clipboard()->setText(genJoinUrl(), QClipboard::Clipboard);
  if (room_)
    room_->showTipMsg(u8("复制成功，请粘贴到支持webrtc的浏览器地址栏！"), kTipMs);
}

// The link is appended after arg() has filled in the name, so a percent sign in the link is not
// taken for a placeholder.
void CinvitePage::slot_cp_invate() {
  const QString text = u8("您好：您被邀请参加一个%1会议。在 PC、 Mac、 Android、 IPhone/IPad，"
                          "安卓手机/平板上，点击下面链接即可轻松加入 :")
                           .arg(getStringVar("nyx3.name")) +
                       genJoinUrl();
  QApplication::clipboard()->setText(text, QClipboard::Clipboard);
  if (room_)
    room_->showTipMsg(u8("复制成功，请粘贴到您的微信/QQ上发给您的好友！"), kTipMs);
}

void CinvitePage::slot_clear_result() {
  // The items go: nothing may reach them afterwards. Their timers stay and
  // fire without effect.
  pending_.clear();
  listInviteResult_->clear();
}

void CinvitePage::slot_update_types(bool, InviteTypes respond) {
  comboBoxInviteType_->clear();
  const ParamInfo& p = CSettingManager::instance()->getRoomParams();
  // Without a room the user's switch decides, as for anyone who is not the host.
  const bool phone = room_ && room_->isHost() ? p.is_host_phone_call_on : p.is_user_phone_call_on;
  for (auto it = respond.types.cbegin(); it != respond.types.cend(); ++it) {
    // Type 3 is the telephone entry. It gets a fixed label instead of the service's name, which is
    // why slot_call() picks its scheme by number and not by the text shown.
    if (it.value() == 3) {
      if (phone)
        comboBoxInviteType_->addItem(u8("电话"), 3);
      continue;
    }
    comboBoxInviteType_->addItem(it.key(), it.value());
  }
  // Nothing is preselected, so a call is refused until a type has been chosen.
  comboBoxInviteType_->setCurrentIndex(-1);
}

// Checks the typed address, refuses one that is already being called, then lists the call, sends
// it, starts its time limit and records it in the history. Each refusal leaves before anything is
// sent or stored.
void CinvitePage::slot_call() {
  qInfo().noquote() << "CinvitePage::slot_call" << "start";
  labelErrorTip_->clear();
  const QString wrongFormat = u8("请输入正确的邀请格式！");
  const int index = comboBoxInviteType_->currentIndex();
  // No selection gives type 0, which falls to the user pattern and is then refused by the offered
  // check.
  const int type = index >= 0 ? comboBoxInviteType_->itemData(index).toInt() : 0;
  const QString address = lineEditInviteAddr_->text();
  static const QRegularExpression phone("^[1][3,4,5,7,8][0-9]{9}$");
  static const QRegularExpression rtmp(
      "^((([a-z0-9]{1,20}.){1,3})([a-z0-9]{1,3}([:]?)([0-9]{1,5})?).*)");
  static const QRegularExpression user(
      "^(([a-z0-9:]{1,25})@(([a-z0-9]{1,20}.){1,3})([a-z0-9]{1,3}([:]?)([0-9]{1,5})?).*)");
  const QRegularExpression& pattern = type == 3 ? phone : type == 5 ? rtmp : user;
  const QRegularExpressionMatch match = pattern.match(address);
  // White space or control characters would break the history's line.
  static const QRegularExpression unsafe("[\\s\\x00-\\x1f\\x7f]");
  // The scheme is the name of an offered type: an edited combo text that
  // names none is no address the service knows.
  const QString typed = comboBoxInviteType_->currentText();
  const bool offered = type == 3 || (index >= 0 && comboBoxInviteType_->itemText(index) == typed);
  // The match must cover the whole address. "$" also accepts a position before a final line break
  // and "." stops at one, so hasMatch() alone would let such text through.
  if (!match.hasMatch() || match.capturedLength() != address.size() ||
      address.contains(unsafe) || !offered) {
    labelErrorTip_->setText(wrongFormat);
    return;
  }
  const QString scheme = type == 3 ? QString("pstn") : typed;
  const QString target = scheme + (type == 1 || type == 5 ? "://" : ":") + address;
  for (const CInviteRepItem* item : qAsConst(pending_)) {
    if (item->target() == target) {
      labelErrorTip_->setText(u8("正在邀请！"));
      return;
    }
  }
  // A new UUID for each call lets the same address be called again later: a timer left over from a
  // finished call finds its old key gone and cannot touch the new one.
  const QString callKey = QUuid::createUuid().toString(QUuid::WithoutBraces);
  // The item goes into pending_ before the request is sent, so an answer delivered during the emit
  // already finds it. The list widget holds the item; pending_ only points to it while the result
  // is open.
  pending_.insert(callKey, new CInviteRepItem(listInviteResult_, callKey, target));
  CSettingManager* settings = CSettingManager::instance();
  Q_EMIT HttpSender::instance()->sig_inviteDevice(settings->getInitSite(), settings->getRoomToken(),
                                                  settings->getRoomId(), callKey, callKey, target);
  timers_.insert(startTimer(int(kCallLimitMs * scale_)), callKey);
  // The time is in seconds since the epoch, taken from clock_ when one is set, which lets a caller
  // fix the time.
  addInviteHistoryItem(listWidgetInviteHistory_,
                       {type, address, clock_ ? clock_() : QDateTime::currentSecsSinceEpoch()});
  saveHistory();
  // setChecked() does not emit clicked(), so the slot that widens the window has to be called
  // directly.
  btnResultPage_->setChecked(true);
  slot_result_page();
  qInfo().noquote() << "CinvitePage::slot_call" << "end";
}

// Shared end of the call and status answers. Status 0 means no result yet and leaves the call
// pending, 1 is success and other values are failures. An unknown key, from a call already
// settled, timed out or cleared, is ignored.
void CinvitePage::finishCall(const QString& callKey, int status, int ret) {
  if (status == 0 || !pending_.contains(callKey))
    return;
  updateInviteInfo(callKey, status == 1, ret);
}

void CinvitePage::slot_handle_invite_respond(bool, InviteDevice respond) {
  finishCall(respond.call_id, respond.status, respond.ret);
}

void CinvitePage::slot_handle_invite_status_respond(bool, InviteStatus respond) {
  finishCall(respond.call_id, respond.status, respond.ret);
}

// take() removes the key as it fetches the item, so the first result stands and later ones find
// nothing. The item itself stays in the list to show the outcome.
void CinvitePage::updateInviteInfo(QString userId, bool bsuc, int error) {
  CInviteRepItem* item = pending_.take(userId);
  if (item)
    item->setResult(bsuc ? CInviteRepItem::kSucceeded : CInviteRepItem::kFailed, error);
}

void CinvitePage::timerEvent(QTimerEvent* event) {
  const auto it = timers_.find(event->timerId());
  if (it == timers_.end()) {
    QWidget::timerEvent(event);
    return;
  }
  // The key is copied before erase(), which invalidates the iterator. Qt timers repeat, so
  // killTimer() is what makes this a single time limit.
  const QString callKey = it.value();
  killTimer(it.key());
  timers_.erase(it);
  if (pending_.contains(callKey))
    updateInviteInfo(callKey, false, CInviteRepItem::kTimedOut);
}

void CinvitePage::slot_update_types(bool, EnumBitData respond) {
  QWidget* page = stackedWidget_->widget(2);
  int i = 0;
  // The boxes follow the map's key order, four to a row: the fifth entry has i = 4 and lands in
  // row 1, column 0. They are also kept in typeBoxes_, which slot_enquire() reads for the bits to
  // search.
  for (auto it = respond.proto_type.cbegin(); it != respond.proto_type.cend(); ++it, ++i) {
    auto* box = new QCheckBoxEx(it.key(), page);
    box->setValue(it.value());
    box->setFixedSize(80, 20);
    typeBoxes_.append(box);
    gridLayoutTypes_->addWidget(box, i / 4, i % 4);
  }
}

void CinvitePage::slot_selall_types() {
  const bool on = checkBoxSelAllTypes_->isChecked();
  for (int i = 0; i < gridLayoutTypes_->count(); ++i)
    if (auto* box = qobject_cast<QCheckBox*>(gridLayoutTypes_->itemAt(i)->widget()))
      box->setChecked(on);
}

void CinvitePage::slot_selall_devs() {
  const bool on = checkBoxSelAllDevs_->isChecked();
  for (int r = 0; r < tableWidget_->rowCount(); ++r)
    for (int c = 0; c < tableWidget_->columnCount(); ++c)
      if (auto* box = qobject_cast<QCheckBox*>(tableWidget_->cellWidget(r, c)))
        box->setChecked(on);
}

// Sends one request for each ticked type and counts them in searchCount_, the number of replies
// still due. With no type ticked nothing is sent and the table is only emptied.
void CinvitePage::slot_enquire() {
  searchCount_ = 0;
  foundDevs_.clear();
  CSettingManager* settings = CSettingManager::instance();
  for (QCheckBoxEx* box : qAsConst(typeBoxes_)) {
    if (!box->isChecked())
      continue;
    ++searchCount_;
    Q_EMIT HttpSender::instance()->sig_http_search_outgoing_devs(
        settings->getInitSite(), settings->getSiteId(), QString::number(box->value()), QString(),
        QString());
  }
  // The replies have to arrive after this slot returns, because this clear would remove any boxes
  // they had already put up.
  tableWidget_->clear();
}

// Merges the replies in order of arrival and shows them once the last one due is in. Devices 11
// and 12 followed by 12 and 13 give 11, 12, 13.
void CinvitePage::slot_update_devs(bool, OutgoingDevs respond) {
  for (const OutgoingDevice& d : qAsConst(respond.devices))
    if (!foundDevs_.contains(d))
      foundDevs_.append(d);
  // Testing for less than 1 also covers a reply that no search is waiting for: the count drops to
  // -1 and is set back to 0, so the next search starts clean.
  if (--searchCount_ < 1) {
    searchCount_ = 0;
    showDevsinfo(foundDevs_, false);
  }
}

// Places the devices two to a row, either replacing the table's content or continuing after the
// shownCount_ devices already there. An empty list returns at once and leaves the table as it is.
void CinvitePage::showDevsinfo(QVector<OutgoingDevice> devsInfo, bool bAppend) {
  QMutexLocker lock(&devTableLock_);
  if (devsInfo.isEmpty())
    return;
  if (!bAppend) {
    // Rows go with their boxes: the table holds only this list's devices.
    tableWidget_->clear();
    tableWidget_->setRowCount(0);
    shownCount_ = 0;
  }
  const int half = tableWidget_->width() / 2;
  tableWidget_->setColumnWidth(0, half);
  tableWidget_->setColumnWidth(1, half);
  // Rounds up, so three devices need (0 + 3 + 1) / 2 = 2 rows. The rows must exist before
  // setCellWidget() is called on them.
  tableWidget_->setRowCount((shownCount_ + devsInfo.size() + 1) / 2);
  tableWidget_->setColumnCount(2);
  qDebug().noquote() << "devs num:" << devsInfo.size();
  QWidget* page = stackedWidget_->widget(2);
  for (int k = 0; k < devsInfo.size(); ++k) {
    // The third device of a new list has at = 2 and goes to row 1, column 0. shownCount_ is the
    // base for the whole loop, so it is raised only afterwards.
    const int at = shownCount_ + k;
    const int row = at / 2;
    const int column = at % 2;
    auto* box = new QCheckBoxEx(devsInfo[k].name, page);
    box->setDeviceId(devsInfo[k].id);
    qDebug().noquote() << "outboundpage lastindex:" << shownCount_ << "pos:" << row << ","
                       << column;
    tableWidget_->setCellWidget(row, column, box);
  }
  shownCount_ += devsInfo.size();
}

// Invites the ticked devices column by column: 11 and 12 in the first row with 13 below go out as
// 11, 13, 12. A device whose invitation is still pending is skipped, so a second click does not
// send it twice.
void CinvitePage::slot_invite_devs() {
  CSettingManager* settings = CSettingManager::instance();
  for (int c = 0; c < tableWidget_->columnCount(); ++c) {
    for (int r = 0; r < tableWidget_->rowCount(); ++r) {
      auto* box = dynamic_cast<QCheckBoxEx*>(tableWidget_->cellWidget(r, c));
      if (!box || !box->isChecked())
        continue;
      const QString key = kDeviceKeyPrefix + box->deviceId();
      if (pending_.contains(key))
        continue;
      // The item carries the bare device id and the name shown on the box; the prefixed key is
      // used only in pending_ and timers_.
      pending_.insert(key, new CInviteRepItem(listInviteResult_, box->deviceId(), box->text()));
      Q_EMIT HttpSender::instance()->sig_http_invite_outgoing_devs(
          settings->getInitSite(), settings->getSiteId(), box->deviceId(), roomId_,
          settings->getRoomToken());
      timers_.insert(startTimer(int(kCallLimitMs * scale_)), key);
    }
  }
  btnResultPage_->setChecked(true);
  slot_result_page();
}

// Rebuilds the prefixed key from the device id, since the reply carries no call key. Settling the
// entry frees the key, so the device can be invited again.
void CinvitePage::slot_handle_invite_respond(bool, InviteDevRespond respond) {
  const QString key = kDeviceKeyPrefix + respond.device_id;
  if (pending_.contains(key))
    updateInviteInfo(key, false, respond.ret);
}

// Writes the whole history from the list widget, which is the working copy. Any change to the list
// must be followed by this call to reach the file.
void CinvitePage::saveHistory() {
  saveInviteHistory(inviteHistoryPath(), inviteHistoryEntries(listWidgetInviteHistory_));
}

void CinvitePage::slot_clear_invite_history() {
  listWidgetInviteHistory_->clear();
  saveHistory();
}

void CinvitePage::slot_historyItem_clicked(QListWidgetItem* item) {
  applyInviteHistoryItem(item, lineEditInviteAddr_, comboBoxInviteType_);
}

// The link is put together from roomId_ at each show() and each copy, so the picture on screen
// follows the new id at the next show().
void CinvitePage::updateRoomId(QString roomid) {
  roomId_ = std::move(roomid);
}

// A QWidget subclass does not paint a style sheet's background or border by itself; drawing
// PE_Widget through the style makes them appear.
void CinvitePage::paintEvent(QPaintEvent*) {
  QStyleOption option;
  option.initFrom(this);
  QPainter painter(this);
  style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}
