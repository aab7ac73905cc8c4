// The avatar's picture is any file the user picks: whatever its bytes,
// loading, turning, zooming, panning and confirming give a PNG of a part
// of the picture (or nothing), never a crash, and the cut lies inside the
// picture.

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <unistd.h>

#include <QApplication>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QScrollArea>
#include <QScrollBar>
#include <QString>

#include "settings/head_crop.h"
#include "settings/q_z_head_modify.h"

namespace {

QString& picturePath() {
  static QString path;
  return path;
}

}  // namespace

// fontconfig, which the application object starts, keeps blocks of its
// own that it never frees.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char pattern[] = "/tmp/avatar_picture_fuzzer.XXXXXX";
  const char* dir = mkdtemp(pattern);
  if (!dir)
    abort();
  picturePath() = QString::fromLocal8Bit(dir) + "/picture";
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static int argc = 1;
  static char name[] = "avatar_picture_fuzzer";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);
  qInstallMessageHandler(
      [](QtMsgType, const QMessageLogContext&, const QString&) {});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (picturePath().isEmpty())
    LLVMFuzzerInitialize(nullptr, nullptr);
  if (size < 3)
    return 0;
  // The first three bytes steer the editor, the rest is the file.
  const int turns = data[0] & 3;
  const int zooms = (data[0] >> 2) % 12;
  const int panX = data[1] * 4, panY = data[2] * 4;
  {
    QFile file(picturePath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
      abort();
    file.write(reinterpret_cast<const char*>(data + 3), qint64(size - 3));
  }

  auto* editor = new QZHeadModify;
  QByteArray png;
  int cuts = 0;
  QObject::connect(editor, &QZHeadModify::sig_headCut,
                   [&](const QByteArray& bytes, const QString&) {
                     png = bytes;
                     ++cuts;
                   });
  editor->show();
  editor->loadPicture(picturePath());
  for (int i = 0; i < turns; ++i)
    QMetaObject::invokeMethod(editor, "slot_onBtnRotate");
  for (int i = 0; i < zooms; ++i)
    QMetaObject::invokeMethod(editor, "slot_onBtnAdd");
  QApplication::processEvents();
  auto* scroll = editor->findChild<QScrollArea*>("scrollArea");
  scroll->horizontalScrollBar()->setValue(panX);
  scroll->verticalScrollBar()->setValue(panY);
  if (editor->zoomLevel() < kMinZoomLevel || editor->zoomLevel() > kMaxZoomLevel)
    abort();
  QMetaObject::invokeMethod(editor, "slot_onBtnOk");
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  if (cuts != 1)
    abort();

  if (!png.isEmpty()) {
    QImageReader source(picturePath());
    source.setDecideFormatFromContent(true);
    QSize picture = source.size();
    if (turns % 2)
      picture.transpose();
    const QImage cut = QImage::fromData(png, "PNG");
    if (cut.isNull())
      abort();
    if (picture.isValid() && (cut.width() > picture.width() ||
                              cut.height() > picture.height()))
      abort();
  }

  // The arithmetic alone, on sizes the bytes give.
  const QSize pictureSize(data[1] * 97, data[2] * 89);
  const QSize base = fitToViewport(pictureSize, QSize(260, 260));
  const QRect cut =
      headCropRect(pictureSize, base, QSize(260, 260),
                   QPoint(panX - 300, panY - 300), zoomScale(10 + zooms % 11));
  if (!cut.isEmpty() && !QRect(QPoint(0, 0), pictureSize).contains(cut))
    abort();
  return 0;
}
