/*
 * Runs the avatar editor from picking a file to handing out the crop. loadPicture decodes into
 * source_ and fits baseSize_ to the scroll area; zooming and panning then change just zoomLevel_
 * and the scroll bars. slot_onBtnOk applies those values to the unscaled source_, so the result
 * has the picture's own resolution and not the screen's. baseSize_ has to be recomputed whenever
 * source_ changes, as loading and rotating do, or the crop would drift from what is shown.
 */
#include "settings/q_z_head_modify.h"

#include <QBuffer>
#include <QFileDialog>
#include <QImageReader>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTransform>
#include <QWheelEvent>

#include "settings/head_crop.h"
#include "settings/head_cut_dialog.h"
#include "shell/display_helpers.h"
#include "ui_QZHeadModify.h"

// Outside any namespace, as the resource's registration function is.
static void initHeadModifyImages() {
  // The editor's pictures live in a static library: nothing else would
  // pull their resource data into the program.
  Q_INIT_RESOURCE(head_modify);
}

namespace {

const char kUploadPicture[] = ":/HeadModify/Resource/HeadModify/icon_upload.png";
// Pictures larger than this are refused before decoding: the file is the
// user's pick, and a few bytes can declare a picture of gigabytes.
constexpr qint64 kMaxPicturePixels = 128LL * 1000 * 1000;

}  // namespace

QZHeadModify::QZHeadModify(QWidget* parent)
    : QWidget(parent), ui_(new Ui::QZHeadModify) {
  initHeadModifyImages();
  ui_->setupUi(this);
  zoomLevel_ = kMinZoomLevel;
  setMouseTracking(true);

  // A child of the scroll area itself and not of its content, so the mask stays put while the
  // picture scrolls beneath it.
  overlay_ = new QWidget(ui_->scrollArea);
  overlay_->setAttribute(Qt::WA_TranslucentBackground);
  overlay_->setStyleSheet("background-color:transparent;");
  overlay_->setGeometry(QRect(QPoint(0, 0), ui_->scrollArea->size()));
  mask_ = new HeadCutDialog(overlay_);
  mask_->setStyleSheet("background-color:transparent;");
  mask_->setFixedSize(overlay_->size());
  // The mask covers the viewport and takes the mouse, so panning and wheel zoom reach the editor
  // only through this filter.
  mask_->installEventFilter(this);
  mask_->setMouseTracking(true);

  uploadButton_ = new QPushButton(QString::fromUtf8("上传图片"), ui_->scrollArea);
  uploadButton_->setObjectName("uploadButton");
  uploadButton_->setFixedSize(80, 36);
  uploadButton_->move(90, 169);

  ui_->scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  ui_->scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  ui_->widget_2->hide();

  const QFont font = makeScaledFont(14, false);
  for (QWidget* w : {static_cast<QWidget*>(ui_->btnOk),
                     static_cast<QWidget*>(ui_->btnCancel),
                     static_cast<QWidget*>(ui_->btnReUpload),
                     static_cast<QWidget*>(ui_->labCaption),
                     static_cast<QWidget*>(ui_->labPrompt),
                     static_cast<QWidget*>(uploadButton_)})
    w->setFont(font);

  connect(uploadButton_, &QPushButton::clicked, this,
          &QZHeadModify::slot_onBtnUpload);
  connect(ui_->btnReUpload, &QPushButton::clicked, this,
          &QZHeadModify::slot_onReUpload);
  connect(ui_->btnAdd, &QPushButton::clicked, this,
          &QZHeadModify::slot_onBtnAdd);
  connect(ui_->btnLessen, &QPushButton::clicked, this,
          &QZHeadModify::slot_onBtnLessen);
  connect(ui_->btnRotate, &QPushButton::clicked, this,
          &QZHeadModify::slot_onBtnRotate);
  connect(ui_->btnOk, &QPushButton::clicked, this, &QZHeadModify::slot_onBtnOk);
  connect(ui_->btnCancel, &QPushButton::clicked, this,
          &QZHeadModify::slot_onBtnCancel);
  connect(ui_->pushButton, &QPushButton::clicked, this,
          &QZHeadModify::slot_onBtnCancel);

  showUploadPage();
  const qreal f = dpiScale();
  ui_->labPreview->setFixedSize(int(100 * f), int(100 * f));
}

QZHeadModify::~QZHeadModify() {
  delete ui_;
}

void QZHeadModify::loadPicture(const QString& path) {
  QImageReader reader(path);
  reader.setDecideFormatFromContent(true);
  // The reader takes this from the file's header without decoding the pixels. If the format can't
  // tell its size, the picture is decoded and the second check measures the result.
  const QSize declared = reader.size();
  QImage image;
  if (!declared.isValid() ||
      qint64(declared.width()) * declared.height() <= kMaxPicturePixels)
    image = reader.read();
  if (!image.isNull() &&
      qint64(image.width()) * image.height() > kMaxPicturePixels)
    image = QImage();
  // A null image gives a null pixmap and a 0 x 0 base, from which headCropRect returns an empty
  // cut. The old picture is replaced even when the new file can't be read.
  source_ = QPixmap::fromImage(image);
  baseSize_ = fitToViewport(source_.size(), ui_->scrollArea->size());
  showAtZoomLevel();
  uploadButton_->hide();
  overlay_->show();
  ui_->stackedWidget->setCurrentWidget(ui_->toolPage);
}

void QZHeadModify::showUploadPage() {
  ui_->labSourcePic->setPixmap(QPixmap(kUploadPicture));
  uploadButton_->show();
  overlay_->hide();
  ui_->stackedWidget->setCurrentWidget(ui_->infoPage);
}

void QZHeadModify::showAtZoomLevel() {
  if (source_.isNull()) {
    ui_->labSourcePic->setPixmap(QPixmap());
    return;
  }
  // Scaled from source_ each time and not from the pixmap on show, so repeated zooming adds no
  // blur. A 520 x 260 base at level 15, scale 2.0, is shown as 1040 x 520.
  const QSize shown = zoomedSize(baseSize_, zoomScale(zoomLevel_));
  ui_->labSourcePic->setPixmap(source_.scaled(shown, Qt::IgnoreAspectRatio,
                                              Qt::SmoothTransformation));
}

void QZHeadModify::slot_onBtnUpload() {
  // The dialog is a child of the editor, so without the deleteLater() below one would be left
  // behind by each upload until the editor goes.
  auto* dialog = new QFileDialog(this);
  dialog->setWindowTitle(tr("Upload Image"));
  dialog->setFileMode(QFileDialog::ExistingFile);
  dialog->setNameFilter("Image files (*.png *.jpg)");
  if (dialog->exec() == QDialog::Accepted) {
    const QStringList files = dialog->selectedFiles();
    if (!files.isEmpty())
      loadPicture(files.first());
  }
  dialog->deleteLater();
}

void QZHeadModify::slot_onReUpload() {
  // Only the page changes; source_, baseSize_ and the zoom level stay until another picture is
  // loaded.
  showUploadPage();
}

void QZHeadModify::slot_onBtnAdd() {
  if (zoomLevel_ >= kMaxZoomLevel)
    return;
  ++zoomLevel_;
  showAtZoomLevel();
}

void QZHeadModify::slot_onBtnLessen() {
  if (zoomLevel_ <= kMinZoomLevel)
    return;
  --zoomLevel_;
  showAtZoomLevel();
}

void QZHeadModify::slot_onBtnRotate() {
  if (source_.isNull())
    return;
  // The turn is applied to the full picture, so the crop needs no angle. 800 x 400 becomes 400 x
  // 800 and its base goes from 520 x 260 to 260 x 520, while the zoom level stays.
  source_ = source_.transformed(QTransform().rotate(90),
                                Qt::SmoothTransformation);
  baseSize_ = fitToViewport(source_.size(), ui_->scrollArea->size());
  showAtZoomLevel();
}

void QZHeadModify::slot_onBtnOk() {
  // The bars count pixels of the zoomed picture, which is why headCropRect divides them by the
  // scale.
  const QPoint scroll(ui_->scrollArea->horizontalScrollBar()->value(),
                      ui_->scrollArea->verticalScrollBar()->value());
  const QRect cut =
      headCropRect(source_.size(), baseSize_, ui_->scrollArea->size(), scroll,
                   zoomScale(zoomLevel_));
  QByteArray png;
  // With nothing to cut png stays empty, and the signal still goes out, so the receiver gets an
  // answer to each confirmation.
  if (!cut.isEmpty()) {
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    source_.copy(cut).toImage().save(&buffer, "PNG");
  }
  const QString base64 = QString::fromLatin1(png.toBase64());
  // The editor is off the screen before the receivers run. deleteLater() only queues the deletion,
  // so the object still exists for the emit.
  hide();
  deleteLater();
  Q_EMIT sig_headCut(png, base64);
}

void QZHeadModify::slot_onBtnCancel() {
  hide();
  deleteLater();
}

bool QZHeadModify::eventFilter(QObject* watched, QEvent* event) {
  if (watched != mask_)
    return QWidget::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::MouseButtonPress:
      dragging_ = true;
      // Screen coordinates make the distance independent of where the mask lies.
      lastPos_ = static_cast<QMouseEvent*>(event)->globalPos();
      break;
    case QEvent::MouseButtonRelease:
      dragging_ = false;
      break;
    case QEvent::MouseMove:
      if (dragging_) {
        const QPoint pos = static_cast<QMouseEvent*>(event)->globalPos();
        const QPoint d = pos - lastPos_;
        QScrollBar* h = ui_->scrollArea->horizontalScrollBar();
        QScrollBar* v = ui_->scrollArea->verticalScrollBar();
        // Subtracting makes the picture follow the mouse: a drag 20 pixels to the left raises the
        // value by 20. The bar clamps the result to its range.
        h->setValue(h->value() - d.x());
        v->setValue(v->value() - d.y());
        // Moved along with each event, so d is the step since the last move and not the distance
        // from the press.
        lastPos_ = pos;
      }
      break;
    case QEvent::Wheel:
      // The size of the delta doesn't matter: each wheel event is one level, and a delta of 0
      // counts as down.
      if (static_cast<QWheelEvent*>(event)->angleDelta().y() <= 0)
        slot_onBtnLessen();
      else
        slot_onBtnAdd();
      break;
    default:
      break;
  }
  return QWidget::eventFilter(watched, event);
}
