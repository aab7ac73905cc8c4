/*
 * Drives a frameless window of four stacked pages, each opened by its own tool button. A button's
 * toggled signal runs the page's slot, which syncs the buttons, hides the other pages, resizes the
 * window and switches the stack. Added and removed views go to the videos bar, after which
 * slot_resize_self keeps the strip's size in multiSize_ for the mini and strip pages to read. The
 * current and previous screen, with placed_, decide whether show() returns the window to its
 * default place or leaves it where it was dragged.
 */
#include "room/video/c_float_videos.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLayout>
#include <QMouseEvent>
#include <QScreen>
#include <QSignalBlocker>
#include <QtDebug>

#include "room/video/c_video_view.h"
#include "room/video/c_videos_bar.h"
#include "ui_floatWidget.h"

namespace {

constexpr int kPageMargin = 2;
constexpr int kPageSpacing = 2;

QString u8(const char* text) {
  return QString::fromUtf8(text);
}

void fitTight(QLayout* layout) {
  layout->setContentsMargins(kPageMargin, kPageMargin, kPageMargin,
                             kPageMargin);
  layout->setSpacing(kPageSpacing);
}

// A page's layout holding one widget.
void holdIn(QWidget* page, QWidget* content) {
  // The page must have no layout yet. addWidget makes the page the parent of the content, so Qt
  // deletes bar_, mini_ and max_ with their pages.
  auto* layout = new QHBoxLayout(page);
  fitTight(layout);
  layout->addWidget(content);
}

}  // namespace

CFloatVideos::CFloatVideos(QWidget* parent)
    : QWidget(parent), ui_(new Ui::floatWidget) {
  ui_->setupUi(this);
  setWindowFlags(Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint |
                 Qt::WindowDoesNotAcceptFocus | Qt::FramelessWindowHint);
  setWindowTitle(tr("Meeting Client Videos"));

  bar_ = new CVideosBar(ui_->page_muti);
  if (bar_->layout())
    fitTight(bar_->layout());
  holdIn(ui_->page_muti, bar_);
  mini_ = new CVideoView(ui_->page_mini, false);
  holdIn(ui_->page_mini, mini_);
  max_ = new CVideoView(ui_->page_max, false);
  holdIn(ui_->page_max, max_);

  const QRect screen = screenRect();
  setGeometry(screen.right() - kRightOffset, screen.top() + kTopOffset, kUnit,
              200);

  // Checked before the connections below exist, so slot_min_wnd does not run here and resize the
  // window while multiSize_ is still empty.
  ui_->toolButton_mini->setChecked(true);
  ui_->stackedWidget->setCurrentIndex(kMiniPage);

  connect(ui_->toolButton_hide, &QToolButton::toggled, this,
          &CFloatVideos::slot_hide_wnd);
  connect(ui_->toolButton_mini, &QToolButton::toggled, this,
          &CFloatVideos::slot_min_wnd);
  connect(ui_->toolButton_muti, &QToolButton::toggled, this,
          &CFloatVideos::slot_muti_wnd);
  connect(ui_->toolButton_max, &QToolButton::toggled, this,
          &CFloatVideos::slot_max_wnd);

  mini_->setAttached(false);
  max_->setAttached(false);
  dragging_ = false;
  hide();
  ui_->widget_btn->hide();
}

// Defined here because unique_ptr needs the complete Ui::floatWidget to delete it, and the header
// only declares that class.
CFloatVideos::~CFloatVideos() = default;

int CFloatVideos::currentPage() const {
  return ui_->stackedWidget->currentIndex();
}

// ---- Screens. ----

int CFloatVideos::screenCount() const {
  return screens_.isEmpty() ? QGuiApplication::screens().size()
                            : screens_.size();
}

QRect CFloatVideos::screenRect() const {
  // value() falls back to the first rectangle when screen_ is past the end, as after
  // setScreenRects gives a shorter list.
  if (!screens_.isEmpty())
    return screens_.value(screen_, screens_.first());
  const QList<QScreen*> screens = QGuiApplication::screens();
  if (screens.isEmpty())
    return QRect();
  return screens.value(screen_, screens.first())->geometry();
}

void CFloatVideos::setScreen(int index) {
  // A negative index would name no screen either.
  if (index >= 0 && index < screenCount()) {
    // Choosing the current screen again makes both fields equal, which lets show() keep a dragged
    // position. The fallback below leaves previousScreen_ as it was.
    previousScreen_ = screen_;
    screen_ = index;
  } else {
    screen_ = 0;
  }
}

// ---- Pages. ----

void CFloatVideos::checkButton(Page page) {
  QToolButton* buttons[] = {ui_->toolButton_hide, ui_->toolButton_mini,
                            ui_->toolButton_muti, ui_->toolButton_max};
  for (int i = 0; i < 4; ++i) {
    // Without the blocker, setChecked would emit toggled and enter the page slots again. The index
    // doubles as the page number, so the array must keep the order of Page.
    const QSignalBlocker quiet(buttons[i]);
    buttons[i]->setChecked(i == page);
  }
}

void CFloatVideos::showOnly(Page page) {
  QWidget* pages[] = {ui_->page_hide, ui_->page_mini, ui_->page_muti,
                      ui_->page_max};
  for (int i = 0; i < 4; ++i) {
    if (i != page)
      pages[i]->hide();
  }
}

void CFloatVideos::slot_hide_wnd(bool on) {
  if (!on)
    return;
  checkButton(kHidePage);
  showOnly(kHidePage);
  ui_->page_hide->show();
  resize(kHideWidth, kHideHeight);
  ui_->label_hide->setMidLineWidth(kLabelMidLineWidth);
  ui_->stackedWidget->setCurrentIndex(kHidePage);
}

void CFloatVideos::slot_min_wnd(bool on) {
  if (!on)
    return;
  checkButton(kMiniPage);
  showOnly(kMiniPage);
  // The width is the strip's, 228 once a view has been added or removed; only the height is this
  // page's own.
  resize(multiSize_.width(), kMiniHeight);
  ui_->stackedWidget->setCurrentIndex(kMiniPage);
  mini_->refreshRender();
  ui_->page_mini->show();
}

void CFloatVideos::slot_muti_wnd(bool on) {
  if (!on)
    return;
  checkButton(kMultiPage);
  showOnly(kMultiPage);
  resize(multiSize_);
  ui_->stackedWidget->setCurrentIndex(kMultiPage);
  ui_->page_muti->show();
  bar_->views().refreshVisibleViews();
  Q_EMIT sig_timer(1);
}

void CFloatVideos::slot_max_wnd(bool on) {
  if (!on)
    return;
  checkButton(kMaxPage);
  showOnly(kMaxPage);
  resize(maxSize_);
  const QRect screen = screenRect();
  // On a screen at x 0 and 1920 wide, the default x of 1679 plus 400 gives 2079, so the window
  // moves left to 1920 - 400 = 1520.
  if (x() + width() > screen.width())
    move(screen.x() + screen.width() - width(), y());
  ui_->stackedWidget->setCurrentIndex(kMaxPage);
  max_->refreshRender();
  // setCurrentIndex does nothing for a page that is already current, as when show() runs this slot
  // again, so the page is shown explicitly.
  ui_->page_max->show();
}

void CFloatVideos::slot_resize_self() {
  const int height = kMultiHeight;
  if (this->height() == height)
    return;
  QRect area = geometry();
  // Qt's bottom is the last row: the window becomes one row taller.
  area.setBottom(area.top() + height);
  multiSize_ = QSize(kMultiWidth, area.height());
  if (currentPage() == kMultiPage)
    setGeometry(area);
}

// ---- Views. ----

void CFloatVideos::addView(CVideoView* view) {
  if (!view || view->getUserId().isEmpty())
    return;
  bar_->addVideo(view);
  slot_resize_self();
}

void CFloatVideos::addViews(const QList<CVideoView*>& views) {
  for (CVideoView* view : views)
    addView(view);
}

void CFloatVideos::removeView(const QString& id) {
  bar_->removeVideo(id);
  slot_resize_self();
}

void CFloatVideos::removeViewByDuplicateId(const QString& id,
                                           const QString& duplicateId) {
  bar_->RemoveVideoByDuplicateId(id, duplicateId);
  slot_resize_self();
}

void CFloatVideos::removeViews(const QString& id, QList<CVideoView*>& views) {
  bar_->removeUserVideos(id, &views);
  slot_resize_self();
}

void CFloatVideos::forwardToBar(const QString& id, const QString& text) {
  bar_->changeDeviceId(id, text);
}

// The strip's height does not depend on how many videos it holds, so emptying it needs no resize.
void CFloatVideos::clearViews() {
  bar_->clearVideos();
}

void CFloatVideos::showButtons() {
  ui_->widget_btn->show();
}

void CFloatVideos::setSpeaker(const QString& name) {
  ui_->label_hide->setText(u8("说话者:") + name);
}

// ---- Showing. ----

void CFloatVideos::show() {
  // One video is the room window's own: nothing to float.
  if (bar_->views().count() == 1)
    return;
  // show() does not update previousScreen_, so after a change of screen each call places the
  // window anew until the two fields match again.
  if (screen_ != previousScreen_ || !placed_) {
    placed_ = true;
    const QRect screen = screenRect();
    move(screen.right() - kRightOffset, screen.top() + kTopOffset);
  }
  // The default place leaves about 240 pixels up to the right edge, too few for the 400 wide page,
  // so its slot runs again to shift the window.
  if (currentPage() == kMaxPage)
    slot_max_wnd(true);
  QWidget::show();
}

void CFloatVideos::hide() {
  QWidget::hide();
}

// ---- Mouse, keys and closing. ----

void CFloatVideos::mousePressEvent(QMouseEvent* event) {
  // A double click arrives here too (QWidget's default): it drags nothing.
  if (event->type() != QEvent::MouseButtonDblClick) {
    dragging_ = true;
    // The grab point inside the window. Moves subtract it from the pointer's global position,
    // which keeps that point under the pointer.
    dragOrigin_ = event->pos();
  }
  QWidget::mousePressEvent(event);
}

void CFloatVideos::mouseMoveEvent(QMouseEvent* event) {
  if (dragging_)
    move(event->globalPos() - dragOrigin_);
  QWidget::mouseMoveEvent(event);
}

void CFloatVideos::mouseReleaseEvent(QMouseEvent* event) {
  dragging_ = false;
  QWidget::mouseReleaseEvent(event);
}

void CFloatVideos::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape)
    Q_EMIT sig_esc_key_press();
  // QWidget's own handler would ignore the key, so the base class is not called and the key ends
  // here.
  event->accept();
}

void CFloatVideos::closeEvent(QCloseEvent* event) {
  // close() sends its event to a hidden window too, and this check keeps that from emitting the
  // signal. A shown window still counts as visible at this point.
  if (isVisible()) {
    qDebug() << "float videos close, application will quit";
    Q_EMIT sig_floatWnd_closed();
  }
  event->accept();
}
