#pragma once

// A small frameless window that stays on top at the right edge of a
// screen and shows the meeting's videos outside the room window: a
// one-line "speaker" strip, one video, a strip of videos (a videos bar) or
// one large video, one page each. It is a component of its own: nothing
// in the client opens it or connects it yet. GUI thread only.

#include <memory>

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

class CVideoView;
class CVideosBar;
class QCloseEvent;
class QKeyEvent;
class QMouseEvent;
namespace Ui {
class floatWidget;
}

class CFloatVideos : public QWidget {
  Q_OBJECT
 public:
  // The width of one video, the base of every size.
  static constexpr int kUnit = 160;
  // The pages, in the stacked widget's order.
  enum Page { kHidePage = 0, kMiniPage = 1, kMultiPage = 2, kMaxPage = 3 };
  static constexpr int kHideWidth = 228;
  static constexpr int kHideHeight = 60;
  static constexpr int kLabelMidLineWidth = 226;
  static constexpr int kMiniHeight = 206;
  // Room for three videos of the strip and its margins.
  static constexpr int kMultiHeight = 3 * kUnit + 40;
  static constexpr int kMultiWidth = 228;
  // Where the window stands on its screen: left of the right edge, below
  // the top.
  static constexpr int kRightOffset = kUnit + 80;
  static constexpr int kTopOffset = kUnit;

  explicit CFloatVideos(QWidget* parent = nullptr);
  ~CFloatVideos() override;

  // Views with a user id go to the videos bar; each change of the bar
  // resizes the window (slot_resize_self).
  void addView(CVideoView* view);
  void addViews(const QList<CVideoView*>& views);
  void removeView(const QString& id);
  void removeViewByDuplicateId(const QString& id, const QString& duplicateId);
  void removeViews(const QString& id, QList<CVideoView*>& views);
  // A view's device id changes from |id| to |text| in the bar.
  void forwardToBar(const QString& id, const QString& text);
  void clearViews();
  // The screen to stand on; an index beyond the screens chooses screen 0.
  void setScreen(int index);
  void showButtons();
  void setSpeaker(const QString& name);

  // The desktop's screens in index order; QScreen's when none are given
  // (tests give rectangles).
  void setScreenRects(const QList<QRect>& screens) { screens_ = screens; }

  int screen() const { return screen_; }
  int previousScreen() const { return previousScreen_; }
  bool isPlaced() const { return placed_; }
  bool isDragging() const { return dragging_; }
  QSize multiSize() const { return multiSize_; }
  QSize maxSize() const { return maxSize_; }
  int currentPage() const;
  CVideosBar* videosBar() const { return bar_; }
  CVideoView* miniView() const { return mini_; }
  CVideoView* maxView() const { return max_; }

 Q_SIGNALS:
  void sig_esc_key_press();
  void sig_timer(int command);
  void sig_floatWnd_closed();

 public Q_SLOTS:
  void slot_hide_wnd(bool on);
  void slot_min_wnd(bool on);
  void slot_muti_wnd(bool on);
  void slot_max_wnd(bool on);
  void slot_resize_self();
  void show();
  void hide();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  int screenCount() const;
  QRect screenRect() const;
  // Checks the button of |page| and unchecks the others, without running
  // their slots again.
  void checkButton(Page page);
  // Shows |page| and hides the other pages.
  void showOnly(Page page);

  std::unique_ptr<Ui::floatWidget> ui_;
  CVideosBar* bar_ = nullptr;
  CVideoView* mini_ = nullptr;
  CVideoView* max_ = nullptr;
  QSize multiSize_{0, 0};
  QSize maxSize_{400, 256};
  int screen_ = 0;
  int previousScreen_ = 0;
  bool placed_ = false;
  bool dragging_ = false;
  QPoint dragOrigin_;
  QList<QRect> screens_;
};
