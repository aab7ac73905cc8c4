/*
 * Draws one participant's tile in a meeting and turns clicks on it into signals that carry the
 * view. Video is rendered by a child surface; without video setHasVideo hides that surface and
 * paintEvent fills the panel itself, with a waiting text for a placeholder or an avatar from a
 * cache shared by the views. The centre and thumbnail flags between them decide where the caption
 * goes, whether a border is drawn and what a double click does. No layout places the children:
 * relayout works out their geometry again on a resize and after changes to the focus button's top
 * or the audio state.
 */
#include "room/video/c_video_view.h"

#include <QAccessible>
#include <QApplication>
#include <QDebug>
#include <QDesktopWidget>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

#include "core/records/address_book_person.h"
#include "http/address_book.h"
#include "http/http_handle.h"
#include "widgets/c_video_view_qt.h"
#include "shell/display_helpers.h"
#include "shell/setting_manager.h"
#include "shell/string_vars.h"

namespace {

constexpr int kAvatarSize = 40;
const QColor kPanel(51, 51, 51, 255);

// The avatars by user id; the address book's photo files were read at
// every paint before.
QHash<QString, QPixmap>& avatarCache() {
  static QHash<QString, QPixmap> cache;
  return cache;
}

bool avcMode() {
  return CSettingManager::instance()->isAvcMode();
}

}  // namespace

// Runs the address book lookup once per user id and answers from the cache afterwards. The result
// may be a null pixmap, which callers must test before drawing. QPixmap ties this to the GUI
// thread.
QPixmap CVideoView::avatarFor(const QString& userId, const QString& userName) {
  // The static's initialiser runs on the first call only, so one connection serves every view.
  // With qApp as its context it does not depend on the life of any single view.
  static const bool watching = [] {
    QObject::connect(CHttpHandle::instance(),
                     &CHttpHandle::sig_get_AddressBook_respond, qApp,
                     [] { CVideoView::clearAvatarCache(); });
    return true;
  }();
  (void)watching;
  auto found = avatarCache().constFind(userId);
  if (found != avatarCache().constEnd())
    return *found;

  QPixmap avatar;
  // The address book is asked for the part before the first '@': "1001@host" looks up "1001", and
  // an id without '@' is used whole.
  const QString account = userId.section('@', 0, 0);
  const QList<QSharedPointer<AddressBookPerson>> persons =
      CHttpHandle::instance()->getPersonById(account);
  if (!persons.isEmpty()) {
    // Several entries may carry the account; the last one counts.
    const QSharedPointer<AddressBookPerson>& person = persons.last();
    // The drawn avatar stands in only for an empty path. A path whose image does not load leaves
    // the avatar null, and the panel then stays plain.
    const QString path = person->getHeadFilePath();
    if (!path.isEmpty()) {
      QPixmap photo(path);
      if (!photo.isNull())
        avatar = makeRoundPixmap(photo, kAvatarSize, kAvatarSize);
    } else {
      avatar = makeAvatarPixmap(QString::number(person->getId()),
                                person->getName(), kAvatarSize, kAvatarSize,
                                true);
    }
  } else if (userId.startsWith("vistor")) {
    avatar = makeAvatarPixmap(userId, userName, kAvatarSize, kAvatarSize, true);
  }
  // paintEvent centres by kAvatarSize, not by the pixmap's own size, so whatever is cached must
  // have exactly that size.
  if (!avatar.isNull() && avatar.size() != QSize(kAvatarSize, kAvatarSize))
    avatar = avatar.scaled(kAvatarSize, kAvatarSize);
  // Null results are stored too. A user without a picture then costs no further lookup or file
  // read until the cache is cleared.
  avatarCache().insert(userId, avatar);
  return avatar;
}

void CVideoView::clearAvatarCache() {
  // Only the cache is emptied here; a view picks up a new picture the next time it paints.
  avatarCache().clear();
}

CVideoView::CVideoView(QWidget* parent, bool useGdi)
    : QWidget(parent), m_useGdi(useGdi) {
  m_surface = new CVideoView_qt(this, m_useGdi);
  m_surface->setScalingType(3);
  // Without video the panel shows, not the native window.
  m_surface->setVisible(m_hasVideo);

  m_audioTip = new QLabel(this);
  m_audioTip->setObjectName("video_audioTip");
  m_caption = new QLabel(this);
  m_caption->setObjectName("video_labname");
  // The stream's rate and size labels come with the first stream
  // information (makeStreamLabels): most views never show them.
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  m_caption->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  m_caption->setMargin(1);
  m_caption->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  m_caption->setFixedHeight(20);
  m_caption->setTextFormat(Qt::PlainText);
  m_audioTip->setGeometry(2, height() - 20, 20, 20);

  m_menuButton = new QPushButton(this);
  m_menuButton->setObjectName("usermenu");
  m_menuButton->setToolTip(QString::fromUtf8("参会人菜单"));
  connect(m_menuButton, &QPushButton::clicked, this,
          &CVideoView::slot_menu_btn_clicked);
  m_focusButton = new QPushButton(this);
  m_focusButton->setObjectName("center_wnd_btn");
  m_focusButton->setToolTip(QString::fromUtf8("设为焦点视频"));
  connect(m_focusButton, &QPushButton::clicked, this,
          &CVideoView::slot_video_select_mode);
  // Hidden explicitly, since Qt would otherwise show this child together with its parent.
  m_focusButton->hide();
  m_focusButton->setAttribute(Qt::WA_TranslucentBackground);

  // With tracking on, move events arrive even while no button is held.
  setMouseTracking(true);
  setFocusPolicy(Qt::NoFocus);
  // Naming a widget makes its accessibility interface at once, whether
  // anyone reads it or not; most views of a large meeting are never shown.
  if (QAccessible::isActive())
    nameButtons();
}

CVideoView::~CVideoView() = default;

void CVideoView::nameButtons() {
  if (m_buttonsNamed)
    return;
  m_buttonsNamed = true;
  m_menuButton->setAccessibleName(QString::fromUtf8("参会人菜单"));
  m_focusButton->setAccessibleName(QString::fromUtf8("设为焦点视频"));
}

bool CVideoView::event(QEvent* event) {
  // Before the view's own accessibility learns it is shown.
  if (event->type() == QEvent::Show)
    nameButtons();
  return QWidget::event(event);
}

void CVideoView::SetVideoText(const QString& text) {
  m_userName = text;
  m_caption->setText(text);
  m_caption->adjustSize();
  qDebug() << "SetVideoText :" << text;
}

void CVideoView::setHasVideo(bool on) {
  m_hasVideo = on;
  refreshCaptionFont();
  m_surface->setVisible(on);
  update();
}

// Both directions end with no video, so after leaving the placeholder the surface stays hidden
// until setHasVideo(true) is called. Entering it also drops the user and device ids, so nothing of
// the former participant is left in the view.
void CVideoView::setPlaceholder(bool on) {
  m_placeholder = on;
  setHasVideo(false);
  if (on) {
    m_deviceId.clear();
    m_deviceIdText.clear();
    m_userId.clear();
    SetVideoText(QString());
    setAudioLevel(-2);
    m_caption->hide();
  } else {
    m_audioTip->show();
    m_audioTip->update();
    m_caption->show();
    update();
  }
}

void CVideoView::setCenterMode(bool on) {
  m_centerMode = on;
  m_audioTip->show();
}

void CVideoView::setThumbnailMode(bool on) {
  m_thumbnailMode = on;
  // Only leaving the mode touches the sizes: a maximum set while the view was a thumbnail is
  // lifted, so it can grow again.
  if (!on) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  }
}

void CVideoView::clearModes() {
  m_centerMode = false;
  m_thumbnailMode = false;
}

void CVideoView::setLevelProperty(const char* value) {
  // A changed dynamic property does not restyle the label by itself; callers must unpolish and
  // polish afterwards for style sheet rules on "level" to apply.
  m_audioTip->setProperty("level", value);
}

void CVideoView::setAudioLevel(int level) {
  // Indexed by level + 2: -2 gives "null", -1 gives "-1", and from 0 on two levels share a step,
  // so level 7 reads index 9 and gives "3".
  static const char* const kLevels[] = {"null", "-1", "0", "0", "1", "1",
                                        "2",    "2",  "3", "3", "4", "4"};
  // A level outside -2 to 9 would index past the table. The label then keeps its last step, though
  // the number itself is still stored.
  if (level >= -2 && level <= 9)
    setLevelProperty(kLevels[level + 2]);
  m_audioLevel = level;
  m_audioTip->style()->unpolish(m_audioTip);
  m_audioTip->style()->polish(m_audioTip);
  m_audioTip->update();
}

void CVideoView::setAudioOpen(bool open) {
  m_audioLevel = open ? 0 : -1;
  setLevelProperty(open ? "0" : "-1");
  m_audioTip->style()->unpolish(m_audioTip);
  m_audioTip->style()->polish(m_audioTip);
  relayout(size());
}

void CVideoView::makeStreamLabels() {
  // Both labels are made together, so testing one answers for both and repeated calls do nothing.
  if (m_bitstream)
    return;
  m_bitstream = new QLabel(this);
  m_bitstream->setObjectName("video_bitstream");
  m_sizeLabel = new QLabel(this);
  m_sizeLabel->setObjectName("video_size_lab");
  for (QLabel* stats : {m_bitstream, m_sizeLabel}) {
    stats->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    stats->setTextFormat(Qt::PlainText);
    stats->hide();
    // Where they stand had they come with the view: under its buttons.
    stats->stackUnder(m_menuButton);
  }
  m_bitstream->setGeometry(2, 2, 50, 12);
  m_sizeLabel->setGeometry(2, 15, 30, 12);
}

void CVideoView::setStreamInfo(const QString& rateText, const QString& sizeText) {
  makeStreamLabels();
  // If either text is empty, both labels keep their earlier text and visibility.
  if (rateText.isEmpty() || sizeText.isEmpty())
    return;
  m_bitstream->clear();
  m_bitstream->setText(rateText);
  m_bitstream->adjustSize();
  m_sizeLabel->clear();
  m_sizeLabel->setText(sizeText);
  m_sizeLabel->adjustSize();
  m_bitstream->show();
  m_sizeLabel->show();
}

void CVideoView::showStreamInfo(bool on) {
  // Nothing to hide before there is something to show.
  if (!on && !m_bitstream)
    return;
  makeStreamLabels();
  m_bitstream->setVisible(on);
  m_sizeLabel->setVisible(on);
  if (on)
    m_sizeLabel->raise();
}

// Offers the way out of the current state: cancelling the focus video, or switching back to the
// speaker when locked. Other statuses, and AVC mode, hide the button.
void CVideoView::setFocusButtonStatus(int status) {
  m_focusButton->setText(QString());
  m_focusButton->update();
  const bool avc = avcMode();
  if (status == VIDEO_STATUS_FOCUS && !avc) {
    m_focusButton->setText(getStringVar("nyx3.meeting.cancel_focus_video"));
    m_focusButton->setGeometry(5, m_focusTop, 100, 25);
    m_focusButton->hide();
    m_focusButton->show();
  } else if (status == VIDEO_STATUS_LOCKED && !avc) {
    m_focusButton->setText(getStringVar("nyx3.meeting.switch_to_speaker"));
    m_focusButton->setGeometry(5, m_focusTop, 135, 25);
    m_focusButton->hide();
    m_focusButton->show();
  } else {
    m_focusButton->setText(QString());
    m_focusButton->hide();
  }
}

// The counterpart of setFocusButtonStatus: here the focus status labels the button for setting the
// focus video, not for cancelling it. In AVC mode it always ends hidden.
void CVideoView::showSetFocusButton(int status) {
  m_focusButton->setText(QString());
  m_focusButton->update();
  const bool avc = avcMode();
  if (status == VIDEO_STATUS_FOCUS) {
    m_focusButton->setText(avc ? QString()
                               : getStringVar("nyx3.meeting.set_focus_video"));
    m_focusButton->setGeometry(5, m_focusTop, 100, 25);
    if (!avc)
      m_focusButton->show();
  }
  if (avc)
    m_focusButton->hide();
}

void CVideoView::setFocusButtonTop(int y) {
  m_focusTop = y;
  relayout(size());
}

void CVideoView::setCaptionBottom(int offset) {
  m_captionBottom = offset;
  // The 30 is the caption's height in centre mode, so its lower edge ends offset pixels above the
  // view's bottom: at height 720 and offset 50 the top is 640 and the lower edge 670.
  const QPoint target(2, height() - offset - 30);
  if (m_caption->pos() != target)
    m_caption->move(target);
}

void CVideoView::refreshCaptionFont() {
  if (m_centerMode) {
    QFont font = m_caption->font();
    font.setFamily("Times");
    font.setPixelSize(24);
    m_caption->setFont(font);
    m_caption->setFixedHeight(30);
  }
  m_caption->adjustSize();
}

vexo::nyx::IVideoRender* CVideoView::getRenderer() {
  return m_surface->getRenderer();
}

vexo::nyx::IVideoRender* CVideoView::switchRender(bool useGdi) {
  vexo::nyx::IVideoRender* render = m_surface->switchRender(useGdi);
  m_useGdi = useGdi;
  // Puts back the scaling type the constructor chose; one set through setScalingType has to be set
  // again after a switch.
  m_surface->setScalingType(3);
  return render;
}

bool CVideoView::setScalingType(int type) {
  return m_surface && m_surface->setScalingType(type);
}

void CVideoView::refreshRender() {
  m_surface->refreshRender();
}

void CVideoView::slot_menu_btn_clicked() {
  Q_EMIT rightClick(this);
}

void CVideoView::slot_video_select_mode() {
  Q_EMIT sig_status_selected(this);
}

// A thumbnail passes the double click on to its owner, a centre view toggles full screen by
// itself, and a view in neither mode ignores it.
void CVideoView::doubleClickSlot() {
  if (m_thumbnailMode) {
    Q_EMIT doubleClick(this);
    return;
  }
  if (!m_centerMode)
    return;
  if (isFullScreen()) {
    showNormal();
    return;
  }
  // screenAt returns null when the view's centre lies on no screen, hence the primary screen as a
  // fallback.
  QScreen* screen = QGuiApplication::screenAt(mapToGlobal(rect().center()));
  if (!screen)
    screen = QGuiApplication::primaryScreen();
  const QRect area = screen->geometry();
  // The desktop's widget is every screen's widget.
  setParent(QApplication::desktop(), Qt::Window);
  // The geometry is in desktop coordinates, so a second screen may start at x 1920. Placing the
  // window there first makes showFullScreen fill the screen the view was on.
  setGeometry(area);
  move(area.topLeft());
  showFullScreen();
}

void CVideoView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setRenderHint(QPainter::TextAntialiasing, true);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
  const QRect r(0, 0, width(), height());
  // The placeholder is tested first, so it wins whatever the video flag says.
  if (m_placeholder) {
    painter.setPen(QPen(Qt::white, 25, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    QFont font = painter.font();
    font.setFamily("Microsoft YaHei");
    font.setPointSize(14);
    painter.setFont(font);
    painter.fillRect(r, kPanel);
    painter.drawText(r, Qt::AlignCenter | Qt::TextWrapAnywhere,
                     QString::fromUtf8("待进入"));
  } else if (!m_hasVideo) {
    painter.setPen(QPen(Qt::white, 50, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    QFont font = painter.font();
    if (height() / 6 > 0)
      font.setPixelSize(height() / 6);
    font.setFamily("Microsoft YaHei");
    font.setPointSize(m_centerMode ? 34 : 16);
    painter.setFont(font);
    painter.fillRect(r, kPanel);
    if (avcMode()) {
      painter.drawText(r, Qt::AlignCenter, QString());
    } else {
      const QPixmap avatar = avatarFor(m_userId, m_userName);
      // Centred by the fixed avatar size: in a view 320 wide it starts at x 140.
      if (!avatar.isNull())
        painter.drawPixmap((width() - kAvatarSize) / 2,
                           (height() - kAvatarSize) / 2, avatar);
    }
  }
  if (!m_centerMode) {
    painter.setPen(QPen(Qt::darkGray, m_borderWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(r);
  }
}

void CVideoView::relayout(const QSize& s) {
  if (!m_surface)
    return;
  // The surface is inset on every side so that it does not cover the border paintEvent draws: with
  // a border of 2, a view of 320 by 180 leaves it 316 by 176.
  m_surface->setGeometry(m_borderWidth, m_borderWidth,
                         s.width() - 2 * m_borderWidth,
                         s.height() - 2 * m_borderWidth);
  // In centre mode setCaptionBottom places the caption instead. Elsewhere it starts at 20, just
  // right of the audio tip, which resizeEvent puts at x 2 with a width of 18.
  if (!m_centerMode)
    m_caption->move(m_audioTip->isHidden() ? 1 : 20, s.height() - 21);
  m_caption->adjustSize();
  m_menuButton->setGeometry(s.width() - 28, 2, 26, 22);
  m_menuButton->hide();
  m_focusButton->setGeometry(
      15, m_focusTop, m_videoStatus == VIDEO_STATUS_LOCKED ? 135 : 100, 25);
}

void CVideoView::resizeEvent(QResizeEvent* event) {
  relayout(event->size());
  QWidget::resizeEvent(event);
  m_audioTip->setGeometry(2, height() - 21, 18, 20);
}

void CVideoView::moveEvent(QMoveEvent* event) {
  if (m_centerMode)
    setCaptionBottom(m_captionBottom);
  QWidget::moveEvent(event);
}

void CVideoView::mousePressEvent(QMouseEvent* event) {
  qDebug().noquote() << "CVideoView clicked"
                     << "\n\tName: " + m_caption->text()
                     << "\n\t_user_name: " + m_userName
                     << "\n\tUid: " + m_userId
                     << "\n\tVideoId: " + m_deviceId;
  // Ignoring the press lets Qt offer it to the parent widget as well.
  event->ignore();
}

void CVideoView::mouseReleaseEvent(QMouseEvent* event) {
  m_focusButton->raise();
  m_caption->raise();
  // Only a left button released inside the view counts as a click; dragging out before letting go
  // cancels it.
  if (event->button() == Qt::LeftButton && rect().contains(event->pos()))
    Q_EMIT click(this);
  event->accept();
}

void CVideoView::mouseDoubleClickEvent(QMouseEvent* event) {
  event->ignore();
  // The signal goes out even though the event was ignored above and so also travels to the parent.
  if (m_thumbnailMode || m_centerMode)
    Q_EMIT doubleClick(this);
}

void CVideoView::mouseMoveEvent(QMouseEvent* event) {
  if (!m_centerMode)
    m_menuButton->hide();
  QWidget::mouseMoveEvent(event);
}

void CVideoView::keyPressEvent(QKeyEvent* event) {
  // Escape is consumed only while full screen; otherwise it takes the normal route through
  // QWidget.
  if (event->key() == Qt::Key_Escape && isFullScreen()) {
    showNormal();
    return;
  }
  QWidget::keyPressEvent(event);
}

void CVideoView::enterEvent(QEvent* event) {
  m_menuButton->hide();
  QWidget::enterEvent(event);
}

void CVideoView::leaveEvent(QEvent* event) {
  m_menuButton->hide();
  QWidget::leaveEvent(event);
}

void CVideoView::showEvent(QShowEvent* event) {
  setAttribute(Qt::WA_Mapped);
  QWidget::showEvent(event);
}
