/*
 * Offers screens and windows as a grid of checkable thumbnail buttons and passes the picked one's
 * name to the room window. addItem() pairs each button with its source's full name in items_; the
 * share button takes the checked one, a double click the one it hit, and both end in share(),
 * which closes the page. Closing emits closeSharePage, while the cancel button emits it without
 * closing the page itself. The page also places the selector panel inside its parent.
 */
#include "panels/c_shared_page.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPixmap>
#include <QtDebug>

#include "panels/c_share_selector.h"
#include "panels/my_tool_button.h"
#include "room/faces/room_window_face.h"
#include "ui_SharePage.h"

namespace {

constexpr int kGridWidth = 600;
constexpr int kGridMinHeight = 360;
constexpr int kRowHeight = 200;
constexpr int kThumbWidth = 190;
constexpr int kThumbHeight = 140;

QString u8(const char* text) {
  return QString::fromUtf8(text);
}

}  // namespace

CSharedPage::CSharedPage(QWidget* parent, RoomWindowFace* owner)
    : QWidget(parent), ui_(new Ui::SharePage), owner_(owner) {
  ui_->setupUi(this);
  // Qt::Window makes this a separate window although it has a parent, and the window modality
  // below then blocks that parent.
  setWindowFlags(windowFlags() | Qt::FramelessWindowHint | Qt::Window);
  setAttribute(Qt::WA_TranslucentBackground);
  setWindowModality(Qt::WindowModal);
  setWindowTitle(u8("共享屏幕"));

  gridContainer_ = new QWidget(this);
  gridContainer_->setFixedSize(kGridWidth, kGridMinHeight);
  grid_ = new QGridLayout(gridContainer_);
  grid_->setContentsMargins(5, 5, 5, 5);
  grid_->setSpacing(5);
  ui_->scrollArea->setWidget(gridContainer_);

  connect(ui_->pushButton_share_cancel, &QPushButton::clicked, this,
          &CSharedPage::closeSharePage);
  connect(ui_->pushButton_shared, &QPushButton::clicked, this,
          &CSharedPage::slot_shared_clicked);
  connect(ui_->main_close, &QPushButton::clicked, this, &QWidget::close);
  hide();
  ui_->pushButton_share_cancel->installEventFilter(this);
  ui_->pushButton_shared->installEventFilter(this);

  // The selector lives inside the room window, beside the toolbars.
  if (parent) {
    selector_ = new CShareSelector(owner_, parent);
    selector_->hide();
  }
  ui_->checkBox_sharePcAudio->hide();
  ui_->checkBox_usePlayMode->hide();
}

CSharedPage::~CSharedPage() = default;

void CSharedPage::addItem(QString path, const vexo::nyx::ScreenWindow& source) {
  path.replace('\\', '/');
  auto* button = new MyToolButton(this);
  button->setMinimumSize(200, 170);
  // With no path or an unreadable picture the button stays, showing only its caption.
  const QImage image = path.isEmpty() ? QImage() : QImage(path);
  const QSize thumb(kThumbWidth, kThumbHeight);
  if (!image.isNull())
    button->setIcon(QPixmap::fromImage(
        image.scaled(thumb, Qt::IgnoreAspectRatio, Qt::FastTransformation)));
  button->setIconSize(thumb);

  const QString name = QString::fromStdString(source.name);
  QString caption = name;
  // The length counts the name as given, before a screen's renaming.
  const int length = name.length();
  if (source.type == 1)
    caption.replace("Desktop", u8("桌面"));
  if (length > kCaptionLimit)
    caption = caption.left(kCaptionKept) + "...";
  button->setText(caption);
  button->setCheckable(true);
  // Auto-exclusion works among buttons with the same parent; addWidget() below moves each one into
  // gridContainer_, so checking one unchecks the others.
  button->setAutoExclusive(true);
  button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);

  const int n = int(items_.size());
  grid_->addWidget(button, n / kColumns, n % kColumns);
  // Keeps the name as given, since the caption may be translated or cut and share() must pass on
  // the real one.
  items_.emplace_back(button, name);
  connect(button, &MyToolButton::doubleClicked, this,
          &CSharedPage::slot_itemClicked);
}

void CSharedPage::clearItems() {
  // A double click closes the page from inside the button's own event, and
  // the close clears the items: the buttons go once that event is over.
  for (auto& item : items_) {
    grid_->removeWidget(item.first);
    item.first->hide();
    // Until the deferred deletion runs, the button can no longer call back into the page.
    item.first->disconnect(this);
    item.first->deleteLater();
  }
  items_.clear();
}

// A partly filled row counts as a whole one. Up to two rows keep the minimum height of 360, since
// 400 is not more than 400; three rows give 600.
void CSharedPage::setItemCount(int count) {
  const int rows = count / kColumns + (count % kColumns > 0 ? 1 : 0);
  const int height = rows * kRowHeight;
  gridContainer_->setFixedSize(
      kGridWidth, height > 2 * kRowHeight ? height : kGridMinHeight);
}

void CSharedPage::setItemClicked() {
  qDebug() << "setItemClicked b";
  if (!items_.empty())
    items_.front().first->setChecked(true);
  qDebug() << "setItemClicked e";
}

// |y| is where the selector's bottom edge goes: with a height of 80 and |y| at 500, its top is at
// 420. Both are in the parent's coordinates.
void CSharedPage::showSelector(bool show, int x, int y) {
  if (!selector_)
    return;
  if (show) {
    selector_->move(x, y - selector_->height());
    selector_->show();
  } else {
    selector_->hide();
  }
}

void CSharedPage::moveSelector(int x, int y) {
  if (selector_ && selector_->isVisible() && x > 0 && y > 0)
    selector_->move(x, y - selector_->height());
}

bool CSharedPage::isUsePlayMode() const {
  return ui_->checkBox_usePlayMode->isChecked();
}

bool CSharedPage::isSharePcAudio() const {
  return ui_->checkBox_sharePcAudio->isChecked();
}

// |name| is a copy on purpose: close() may lead to clearItems(), which would destroy the string
// held in items_.
void CSharedPage::share(QString name) {
  if (owner_)
    owner_->applyScreenShare(name.toUtf8().toStdString());
  close();
}

void CSharedPage::slot_shared_clicked() {
  for (const auto& item : items_) {
    if (item.first->isChecked()) {
      share(item.second);
      // Leaves the loop at once, because share() closes the page and items_ may be empty by now.
      return;
    }
  }
  qDebug() << "no item selectd";
}

void CSharedPage::slot_itemClicked(MyToolButton* button) {
  for (const auto& item : items_) {
    if (item.first == button) {
      share(item.second);
      return;
    }
  }
}

// Swallows Space on the cancel and share buttons, so the key cannot press whichever has the focus;
// returning true stops the event there.
bool CSharedPage::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space) {
    event->ignore();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void CSharedPage::mousePressEvent(QMouseEvent* event) {
  // Global positions are used because local ones shift as the window moves under the pointer.
  drag_.press(*this, event->globalPos());
  QWidget::mousePressEvent(event);
}

void CSharedPage::mouseMoveEvent(QMouseEvent* event) {
  if (event->buttons() & Qt::LeftButton)
    move(drag_.moveTo(*this, event->globalPos()));
  QWidget::mouseMoveEvent(event);
}

void CSharedPage::mouseReleaseEvent(QMouseEvent* event) {
  drag_.release();
  QWidget::mouseReleaseEvent(event);
}

// Reached from share() and the window's close button alike, so both announce the closing in the
// same way.
void CSharedPage::closeEvent(QCloseEvent* event) {
  Q_EMIT closeSharePage();
  QWidget::closeEvent(event);
}
