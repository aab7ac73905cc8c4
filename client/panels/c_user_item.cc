#include "panels/c_user_item.h"

#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QPixmap>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtDebug>

#include "core/avatars.h"
#include "core/records/address_book_person.h"
#include "panels/panel_icons.h"
#include "shell/string_vars.h"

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

template <class W>
W* child(QWidget* parent, const char* name) {
  auto* w = new W(parent);
  w->setObjectName(QLatin1String(name));
  return w;
}

QLabel* label(QWidget* parent, const char* name, QSize maximum) {
  auto* l = child<QLabel>(parent, name);
  l->setMaximumSize(maximum);
  l->setAlignment(Qt::AlignCenter);
  return l;
}

}  // namespace

// The form "useritem". Every widget is made as a child of its final parent:
// a widget given to a layout without one is moved under it, which costs
// more than making it.
//
// A list holds hundreds of rows and each widget and each widget's layout
// costs a row more than its part in the picture: the name and the grey
// line share a layout of the row's own, the icons sit in a plain fixed box
// (the form's stack never shows its second page), and the parts most rows
// never show (the raised hand, the more button, the second page) are made
// when first asked for, in their places.
struct CUserItem::Form {
  explicit Form(QWidget* item);
  // The raised hand, first in the icon box.
  QLabel* handup();
  // The more button, last in the icon box, hidden until shown.
  QPushButton* more();
  // The second page (rename and audio buttons) is never shown and only
  // slot_audioControl reads it: made on that first call.
  void makeSecondPage();

  QLabel* label_Flag;
  QLabel* label_name;
  QLabel* label_share;
  QWidget* stackedWidget;
  QHBoxLayout* pageLayout;
  QLabel* label_handup = nullptr;
  QLabel* label_audio;
  QLabel* label_video;
  QPushButton* btn_more = nullptr;
  QWidget* page_2 = nullptr;
  QPushButton* btn_rename = nullptr;
  QToolButton* btn_audio = nullptr;
};

CUserItem::Form::Form(QWidget* item) {
  item->setObjectName("useritem");
  item->resize(399, 42);
  item->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  item->setMaximumSize(QWIDGETSIZE_MAX, 42);
  item->setWindowTitle("Form");
  auto* horizontalLayout = new QHBoxLayout(item);
  horizontalLayout->setObjectName("horizontalLayout");
  horizontalLayout->setSpacing(1);
  horizontalLayout->setContentsMargins(0, 0, 0, 0);

  label_Flag = label(item, "label_Flag", QSize(40, 40));
  label_Flag->setMinimumSize(40, 40);
  horizontalLayout->addWidget(label_Flag);

  auto* verticalLayout = new QVBoxLayout;
  verticalLayout->setObjectName("verticalLayout");
  verticalLayout->setSpacing(0);
  verticalLayout->setContentsMargins(0, 0, 0, 0);
  horizontalLayout->addLayout(verticalLayout);
  label_name = child<QLabel>(item, "label_name");
  label_name->setMaximumSize(QWIDGETSIZE_MAX, 40);
  label_share = child<QLabel>(item, "label_share");
  // Grey through the palette: a style sheet of its own gives every row's
  // line a style object of its own, which costs more than the rest of the
  // row together.
  QPalette grey = label_share->palette();
  grey.setColor(QPalette::WindowText, QColor(0x99, 0x99, 0x99));
  label_share->setPalette(grey);
  for (QLabel* l : {label_name, label_share}) {
    l->setTextFormat(Qt::PlainText);
    l->setAlignment(Qt::AlignLeading | Qt::AlignLeft | Qt::AlignVCenter);
    verticalLayout->addWidget(l);
  }

  stackedWidget = child<QWidget>(item, "stackedWidget");
  stackedWidget->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  stackedWidget->setMinimumSize(100, 30);
  QPalette palette;
  palette.setBrush(QPalette::Active, QPalette::Midlight, QColor(85, 255, 255));
  palette.setBrush(QPalette::Inactive, QPalette::Midlight,
                   QColor(227, 227, 227));
  palette.setBrush(QPalette::Disabled, QPalette::Midlight,
                   QColor(247, 247, 247));
  stackedWidget->setPalette(palette);

  // The first page's layout, on the box itself.
  pageLayout = new QHBoxLayout(stackedWidget);
  pageLayout->setObjectName("horizontalLayout_2");
  // Their texts stand in for pictures that do not load (the item sets
  // them then).
  label_audio = label(stackedWidget, "label_audio", QSize(14, 20));
  label_video = label(stackedWidget, "label_video", QSize(20, 11));
  pageLayout->addWidget(label_audio);
  pageLayout->addWidget(label_video);
  horizontalLayout->addWidget(stackedWidget);
}

QLabel* CUserItem::Form::handup() {
  if (label_handup)
    return label_handup;
  label_handup = label(stackedWidget, "label_handup", QSize(30, 30));
  label_handup->hide();
  const QPixmap hand = panelIcon(kHandup);
  if (!hand.isNull())
    label_handup->setPixmap(hand);
  pageLayout->insertWidget(0, label_handup);
  return label_handup;
}

QPushButton* CUserItem::Form::more() {
  if (btn_more)
    return btn_more;
  btn_more = child<QPushButton>(stackedWidget, "btn_more");
  btn_more->hide();
  const QPixmap picture = panelIcon(kMore);
  if (!picture.isNull()) {
    btn_more->setIcon(picture);
    btn_more->setIconSize(picture.size());
  }
  btn_more->setAccessibleName(QString::fromUtf8("更多操作"));
  btn_more->setToolTip(QString::fromUtf8("更多操作"));
  pageLayout->addWidget(btn_more);
  return btn_more;
}

void CUserItem::Form::makeSecondPage() {
  if (page_2)
    return;
  page_2 = child<QWidget>(stackedWidget, "page_2");
  page_2->hide();
  btn_rename = child<QPushButton>(page_2, "btn_rename");
  btn_rename->setText("rename");
  btn_rename->setGeometry(70, 0, 30, 30);
  btn_audio = child<QToolButton>(page_2, "btn_audio");
  btn_audio->setText("...");
  btn_audio->setGeometry(35, 0, 30, 30);
  for (QWidget* w : {static_cast<QWidget*>(btn_rename),
                     static_cast<QWidget*>(btn_audio)})
    w->setFixedSize(30, 30);
}

CUserItem::CUserItem(const vexo::nyx::User& user, QWidget* parent)
    : QWidget(parent),
      user_(user),
      userId_(QString::fromStdString(user.userId)),
      ui_(new Form(this)) {
  setAudioState(false);
  if (!audioKey_)
    ui_->label_audio->setText("s");
  setVideoState(false);
  if (ui_->label_video->pixmap(Qt::ReturnByValue).isNull())
    ui_->label_video->setText("3");
  setAttribute(Qt::WA_TranslucentBackground);
  ui_->label_share->hide();
}

CUserItem::~CUserItem() {
  delete ui_;
}

void CUserItem::initHoverButtons() {
  if (putdownButton_)
    return;
  // The form's more button first: it keeps its place before the hover
  // buttons in the focus chain.
  connect(ui_->more(), &QPushButton::clicked, this, &CUserItem::slot_more);
  putdownButton_ = hoverButton(this, "btn_useritem_putdown", QString::fromUtf8("放下手"));
  releaseAudioButton_ = hoverButton(this, "btn_useritem_relaseaudio",
                                    getStringVar("nyx3.meeting.cancel_mute"));
  renameButton_ = hoverButton(this, "btn_useritem_chnageName",
                              getStringVar("nyx3.meeting.menu.other_rename"));
  moreButton_ = hoverButton(this, "btn_useritem_more", QString());
  connect(putdownButton_, &QPushButton::clicked, this, &CUserItem::slot_putdownUser);
  connect(renameButton_, &QPushButton::clicked, this, &CUserItem::slot_renameUser);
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
    audioKey_ = picture.cacheKey();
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
  // Level reports come several times a second and mostly repeat a row's
  // picture: the label is left alone then (setting it lays the row out
  // again). The picture shown is known by its key, not asked of the label
  // (which hands out a copy).
  if (!picture.isNull() && picture.cacheKey() == audioKey_)
    return;
  ui_->label_audio->setPixmap(picture);
  audioKey_ = picture.cacheKey();
}

void CUserItem::showHandup(bool show) {
  // No hand to take down before one was raised.
  if (show || ui_->label_handup)
    ui_->handup()->setVisible(show);
}

bool CUserItem::isHandupShown() const {
  return ui_->label_handup && !ui_->label_handup->isHidden();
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
    if (!putdownButton_)
      return;
    ui_->btn_more->hide();
    releaseAudioButton_->hide();
    renameButton_->hide();
    putdownButton_->hide();
    return;
  }
  initHoverButtons();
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
  ui_->makeSecondPage();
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
  if (e->type() == QEvent::Enter) {
    initHoverButtons();
    Q_EMIT sig_listItemEntered(this);
  }
  else if (e->type() == QEvent::Leave)
    showHoverButtons(false, false);
  return QWidget::event(e);
}
