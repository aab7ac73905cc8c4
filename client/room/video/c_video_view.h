#pragma once

// The widget that shows one participant's video: a native render surface
// the SDK draws into, overlaid with the caption, the microphone and level
// indicator, two statistics labels, a menu button and the focus button.
// Without video it paints a dark panel with the participant's avatar;
// as a placeholder (a free slot) it paints a waiting text. GUI thread only.

#include <string>

#include <QString>
#include <QWidget>

class CVideoView_qt;
class QLabel;
class QPushButton;

namespace vexo {
namespace nyx {
class IVideoRender;
}
}  // namespace vexo

// The status of a view as the video page assigns it.
enum E_VIDEO_STATUS {
  VIDEO_STATUS_NORMAL = 0,
  VIDEO_STATUS_LECTURER = 1,
  VIDEO_STATUS_LOCKED = 2,
  VIDEO_STATUS_FOCUS = 3,
  VIDEO_STATUS_SCREEN = 4,
};

class CVideoView : public QWidget {
  Q_OBJECT
 public:
  CVideoView(QWidget* parent, bool useGdi);
  ~CVideoView() override;

  void setDeviceId(const QString& id) { m_deviceId = id; }
  QString getDeviceId() const { return m_deviceId; }
  void setDeviceIdText(const std::string& id) { m_deviceIdText = id; }
  std::string deviceIdText() const { return m_deviceIdText; }
  void setUserId(const QString& id) { m_userId = id; }
  QString getUserId() const { return m_userId; }
  void SetVideoText(const QString& text);
  QString getUserName() const { return m_userName; }

  void setHasVideo(bool on);
  bool hasVideo() const { return m_hasVideo; }
  void setPlaceholder(bool on);
  bool isPlaceholder() const { return m_placeholder; }
  void setAttached(bool on) { m_attached = on; }
  bool isAttached() const { return m_attached; }
  void setLocal(bool on) { m_local = on; }
  bool isLocal() const { return m_local; }
  void setCenterMode(bool on);
  bool isCenterMode() const { return m_centerMode; }
  void setThumbnailMode(bool on);
  bool isThumbnailMode() const { return m_thumbnailMode; }
  void clearModes();
  void setVideoStatus(int status) { m_videoStatus = status; }
  int videoStatus() const { return m_videoStatus; }
  bool videoOrderFlag() const { return m_orderFlag; }

  void setAudioLevel(int level);
  int audioLevel() const { return m_audioLevel; }
  void setAudioOpen(bool open);
  void setStreamInfo(const QString& rateText, const QString& sizeText);
  void showStreamInfo(bool on);

  void setFocusButtonStatus(int status);
  void showSetFocusButton(int status);
  void setFocusButtonTop(int y);
  void setCaptionBottom(int offset);
  void refreshCaptionFont();

  vexo::nyx::IVideoRender* getRenderer();
  vexo::nyx::IVideoRender* switchRender(bool useGdi);
  bool setScalingType(int type);
  void refreshRender();
  // Callers pass true and false before they make the view the centre
  // view; it changes nothing.
  void setSelected(bool, bool) {}

  CVideoView_qt* renderSurface() const { return m_surface; }

  // The avatar the panel shows for a user (null when none): the address
  // book's photo, a generated one, or for a visitor one from its id and
  // name. Cached per user id until the address book changes.
  static QPixmap avatarFor(const QString& userId, const QString& userName);
  static void clearAvatarCache();

 Q_SIGNALS:
  void doubleClick(CVideoView* view);
  void click(CVideoView* view);
  void rightClick(CVideoView* view);
  void sig_status_selected(CVideoView* view);

 public Q_SLOTS:
  void slot_menu_btn_clicked();
  void slot_video_select_mode();
  void doubleClickSlot();

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void enterEvent(QEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void relayout(const QSize& size);
  void makeStreamLabels();
  void setLevelProperty(const char* value);
  // The buttons' accessible names: given when accessibility is on at the
  // start, else as the view is first shown.
  void nameButtons();

  CVideoView_qt* m_surface;
  QLabel* m_audioTip;
  QLabel* m_caption;
  // Made with the first stream information (both or neither).
  QLabel* m_bitstream = nullptr;
  QLabel* m_sizeLabel = nullptr;
  QString m_deviceId;
  QString m_userId;
  QString m_userName;
  QPushButton* m_menuButton;
  bool m_hasVideo = false;
  bool m_attached = false;
  int m_borderWidth = 2;
  QPushButton* m_focusButton;
  bool m_local = false;
  bool m_centerMode = false;
  bool m_thumbnailMode = false;
  int m_videoStatus = VIDEO_STATUS_NORMAL;
  int m_captionBottom = 0;
  int m_focusTop = 2;
  bool m_orderFlag = false;
  std::string m_deviceIdText;
  bool m_useGdi;
  bool m_placeholder = false;
  int m_audioLevel = 0;
  bool m_buttonsNamed = false;
};
