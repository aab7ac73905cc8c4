#include "panels/c_user_item.h"

#include <QEvent>
#include <QFileInfo>
#include <QPixmap>
#include <QtDebug>

#include "mainwindow/addressbook/address_book_person.h"
#include "mainwindow/lists/list_avatars.h"
#include "panels/panel_icons.h"
#include "shell/string_vars.h"
#include "ui_useritem.h"

namespace {

const char kAudioOpen[] = "custom/images/bt_audio_open.png";
const char kAudioClose[] = "custom/images/bt_audio_close.png";
const char kVideoOpen[] = "custom/images/bt_video_open.png";
const char kVideoClose[] = "custom/images/bt_video_close.png";
const char kHandup[] = "custom/images/bt_handup.png";
const char kMore[] = "custom/images/bt_more.png";

QPushButton* hoverButton(QWidget* parent, const char* name, const QString& text) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(name);
  button->hide();
  return button;
}

bool isIdeograph(QChar c) {
  return c.unicode() >= 0x4E00 && c.unicode() <= 0x9FA5;
}

}  // namespace

CUserItem::CUserItem(const vexo::nyx::User& user, QWidget* parent)
    : QWidget(parent),
      user_(user),
      userId_(QString::fromStdString(user.userId)),
      ui_(new Ui::useritem) {
  ui_->setupUi(this);
  initHoverButtons();
  setAudioState(false);
  setVideoState(false);
  ui_->stackedWidget->setCurrentIndex(0);
  const QPixmap hand = panelIcon(kHandup);
  if (!hand.isNull())
    ui_->label_handup->setPixmap(hand);
  ui_->label_handup->hide();
  setAttribute(Qt::WA_TranslucentBackground);
  ui_->label_share->clear();
  ui_->label_share->hide();
}

CUserItem::~CUserItem() {
  delete ui_;
}

void CUserItem::initHoverButtons() {
  putdownButton_ = hoverButton(this, "btn_useritem_putdown", QString::fromUtf8("放下手"));
  releaseAudioButton_ = hoverButton(this, "btn_useritem_relaseaudio",
                                    getStringVar("nyx3.meeting.cancel_mute"));
  renameButton_ = hoverButton(this, "btn_useritem_chnageName",
                              getStringVar("nyx3.meeting.menu.other_rename"));
  moreButton_ = hoverButton(this, "btn_useritem_more", QString());
  connect(putdownButton_, &QPushButton::clicked, this, &CUserItem::slot_putdownUser);
  connect(renameButton_, &QPushButton::clicked, this, &CUserItem::slot_renameUser);
  connect(ui_->btn_more, &QPushButton::clicked, this, &CUserItem::slot_more);
  const QPixmap more = panelIcon(kMore);
  if (!more.isNull()) {
    ui_->btn_more->setIcon(more);
    ui_->btn_more->setIconSize(more.size());
  }
  ui_->btn_more->setAccessibleName("btn_more");
  ui_->btn_more->hide();
}

QString CUserItem::account() const {
  const QString id = getUserId();
  return id.left(id.indexOf('@') < 0 ? id.size() : id.indexOf('@'));
}

void CUserItem::updateItem() {
  ui_->label_name->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  ui_->label_Flag->setAlignment(Qt::AlignCenter);

  const QString userName = QString::fromStdString(user_.userName);
  const QString who = account();
  const QSharedPointer<AddressBookPerson> person = findPerson(who);
  QString name = userName;
  if (name.isEmpty())
    name = person ? person->getName() : who;
  if (host_)
    name += " (" + getStringVar("nyx3.meeting.host") + ")";
  ui_->label_name->setText(name);

  const int size = ui_->label_Flag->width();
  QPixmap avatar;
  if (person && !person->getHeadFilePath().isEmpty() &&
      QFileInfo(person->getHeadFilePath()).isFile())
    avatar = cachedRoundPicture(person->getHeadFilePath(), size, size);
  // A photo that does not load is as good as none.
  if (avatar.isNull())
    avatar = cachedAvatar(who, userName, size, size, true);
  ui_->label_Flag->setPixmap(avatar);
}

void CUserItem::setUser(const vexo::nyx::User& user) {
  user_ = user;
  userId_ = QString::fromStdString(user.userId);
}

QString CUserItem::getUserId() const {
  return userId_;
}

QByteArray CUserItem::getUserIdString() const {
  return QByteArray::fromStdString(user_.userId);
}

QString CUserItem::nameText() const {
  return ui_->label_name->text();
}

void CUserItem::setAudioState(bool on) {
  const char* file = on ? kAudioOpen : kAudioClose;
  const QPixmap picture = panelIcon(file);
  if (!picture.isNull()) {
    qDebug().noquote() << "setMicorphoneStat uid=" + getUserId() +
                              ",icon=" + panelIconPath(file);
    ui_->label_audio->setPixmap(picture);
  }
  audioOn_ = on;
}

void CUserItem::setVideoState(bool on) {
  const QPixmap picture = panelIcon(on ? kVideoOpen : kVideoClose);
  if (!picture.isNull())
    ui_->label_video->setPixmap(picture);
  videoOn_ = on;
}

void CUserItem::setAudioPixmap(const QPixmap& picture) {
  ui_->label_audio->setPixmap(picture);
}

void CUserItem::showHandup(bool show) {
  ui_->label_handup->setVisible(show);
}

bool CUserItem::isHandupShown() const {
  return !ui_->label_handup->isHidden();
}

void CUserItem::setVideoIconVisible(bool visible) {
  ui_->label_video->setVisible(visible);
}

void CUserItem::hideMediaIcons(bool hide) {
  ui_->label_audio->setHidden(hide);
  ui_->label_video->setHidden(hide);
}

void CUserItem::setPlatformText(const QString& text) {
  if (text.isEmpty()) {
    ui_->label_share->hide();
    return;
  }
  deviceText_ = text;
  ui_->label_share->setText(text);
  ui_->label_share->show();
}

void CUserItem::setSharing(bool sharing) {
  if (sharing) {
    ui_->label_share->setText(QString::fromUtf8("正在共享屏幕"));
    ui_->label_share->show();
  } else {
    ui_->label_share->setText(deviceText_);
  }
}

void CUserItem::showHoverButtons(bool show, bool asHost) {
  if (!show) {
    releaseAudioButton_->hide();
    renameButton_->hide();
    putdownButton_->hide();
    ui_->btn_more->hide();
    return;
  }
  const int w = width();
  // Renaming goes through the participant menu; its button keeps its
  // place but stays hidden, as does the menu's own hover button.
  renameButton_->hide();
  renameButton_->setGeometry(w - 85, 5, 40, 30);
  moreButton_->setGeometry(w - 35, 9, 26, 22);
  ui_->btn_more->show();
  if (asHost && !self_ && isHandupShown()) {
    putdownButton_->setGeometry(w - 135, 5, 40, 30);
    putdownButton_->show();
  }
}

QString CUserItem::elideText(const QString& text, int maxUnits) {
  int units = 0;
  for (int i = 0; i < text.size(); ++i) {
    units += isIdeograph(text[i]) ? 2 : 1;
    if (units > maxUnits)
      return text.left(i);
  }
  return text;
}

void CUserItem::slot_renameUser() {
  QString uid = getUserId();
  Q_EMIT sig_renameUser(uid);
}

void CUserItem::slot_audioControl() {
  ui_->btn_audio->setText(QString::fromUtf8(ui_->btn_audio->isChecked() ? "静音" : "解除静音"));
}

void CUserItem::slot_putdownUser() {
  QString uid = getUserId();
  Q_EMIT sig_putdownUser(uid);
}

void CUserItem::slot_more() {
  QString uid = getUserId();
  Q_EMIT sig_userItemMenu(uid);
}

bool CUserItem::event(QEvent* e) {
  if (e->type() == QEvent::Enter)
    Q_EMIT sig_listItemEntered(this);
  else if (e->type() == QEvent::Leave)
    showHoverButtons(false, false);
  return QWidget::event(e);
}
