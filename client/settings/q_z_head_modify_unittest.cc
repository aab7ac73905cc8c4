/*
 * Checks the avatar editor on two levels: the crop arithmetic with tables of numbers, and the
 * whole widget by driving its buttons, mask and file dialog. The widget tests share Editor, which
 * owns one editor and a temporary folder and records what sig_headCut delivers. Outside the file
 * dialog no event loop runs, so a test calls settle() before it relies on scroll ranges, and has
 * deferred deletions delivered before it checks that the editor is gone.
 */
#include "settings/q_z_head_modify.h"

#include <QApplication>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QWheelEvent>

#include "gtest/gtest.h"
#include "settings/head_crop.h"
#include "settings/head_cut_dialog.h"
#include "settings/testing/held_mouse.h"

namespace {

TEST(HeadCropTest, TheShorterSideFillsTheViewport) {
  const QSize viewport(260, 260);
  // The longer side follows from the ratio: 800 x 400 gives 800 / 400 * 260 = 520, and 3 x 1000
  // gives 1000 / 3 * 260, truncated to 86666. A picture with one side of 0 has to give 0 x 0 and
  // no division by zero.
  const struct {
    QSize picture;
    QSize base;
  } cases[] = {
      {{800, 400}, {520, 260}},
      {{260, 260}, {260, 260}},
      {{1000, 1000}, {260, 260}},
      {{400, 800}, {260, 520}},
      {{4000, 3000}, {346, 260}},  // 346.67, truncated
      {{3, 1000}, {260, 86666}},
      {{0, 0}, {0, 0}},
      {{0, 10}, {0, 0}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.base, fitToViewport(c.picture, viewport))
        << c.picture.width() << "x" << c.picture.height();
}

TEST(HeadCropTest, ZoomScalesAndSizesRoundHalfAwayFromZero) {
  EXPECT_FLOAT_EQ(1.0f, zoomScale(10));
  EXPECT_FLOAT_EQ(2.0f, zoomScale(15));
  EXPECT_FLOAT_EQ(3.0f, zoomScale(20));
  EXPECT_EQ(QSize(8, 5), zoomedSize(QSize(5, 3), 1.5f));  // 7.5, 4.5
  EXPECT_EQ(QSize(1040, 520), zoomedSize(QSize(520, 260), zoomScale(15)));
  // Level 11 is scale 1.2, and 260 * 1.2 = 312.
  EXPECT_EQ(QSize(312, 312), zoomedSize(QSize(260, 260), zoomScale(11)));
}

TEST(HeadCropTest, TheCutIsWhatTheViewportShowsKeptInsideThePicture) {
  const QSize viewport(260, 260);
  // For "level 20 panned", x is 100 / 3 / 520 * 800 = 51.28 and y is 50 / 3 / 260 * 400 = 25.64,
  // truncated to 51 and 25. For "panned past the edge", x is 272 / 520 * 800 = 418.46, and the 400
  // wide cut is clipped at 800, which leaves 382. "far outside" starts beyond the picture, so
  // nothing is left.
  const struct {
    const char* name;
    QSize picture;
    QSize base;
    QPoint scroll;
    float scale;
    QRect cut;
  } cases[] = {
      {"wide, scroll 0", {800, 400}, {520, 260}, {0, 0}, 1.0f, {0, 0, 400, 400}},
      {"square, whole", {260, 260}, {260, 260}, {0, 0}, 1.0f, {0, 0, 260, 260}},
      {"big square, whole", {1000, 1000}, {260, 260}, {0, 0}, 1.0f,
       {0, 0, 1000, 1000}},
      {"level 20 panned", {800, 400}, {520, 260}, {100, 50}, 3.0f,
       {51, 25, 133, 133}},
      {"panned past the edge", {800, 400}, {520, 260}, {272, 0}, 1.0f,
       {418, 0, 382, 400}},
      {"negative scroll", {800, 400}, {520, 260}, {-20, -5}, 1.0f,
       {0, 0, 400, 400}},
      {"no picture", {0, 0}, {0, 0}, {0, 0}, 1.0f, {}},
      {"no base", {800, 400}, {0, 0}, {0, 0}, 1.0f, {}},
      {"far outside", {800, 400}, {520, 260}, {100000, 0}, 1.0f, {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.cut, headCropRect(c.picture, c.base, viewport, c.scroll,
                                  c.scale))
        << c.name;
}

// A picture whose every pixel differs from its neighbours, as a file.
QString writePicture(const QTemporaryDir& dir, int w, int h, const char* name) {
  QImage image(w, h, QImage::Format_RGB32);
  // Red and green repeat after 256 pixels; blue tells those blocks apart, so (10, 0) and (266, 0)
  // differ by 16 in blue. A crop taken from the wrong place therefore can't match by chance at the
  // sizes used here.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      image.setPixel(x, y, qRgb(x % 256, y % 256, (x / 256) * 16 + (y / 256)));
  const QString path = dir.filePath(name);
  // PNG is lossless, so the tests can compare pixels exactly.
  image.save(path, "PNG");
  return path;
}

// One shown editor, with shortcuts to its parts and a record of its result. The connection
// captures this, so an Editor must not be copied or moved.
struct Editor {
  Editor() : editor(new QZHeadModify) {
    QObject::connect(editor, &QZHeadModify::sig_headCut,
                     [this](const QByteArray& bytes, const QString& text) {
                       png = bytes;
                       base64 = text;
                       ++cuts;
                     });
    scroll = editor->findChild<QScrollArea*>("scrollArea");
    mask = editor->findChild<HeadCutDialog*>();
    // Without this isVisible() would be false for the children, whatever page the editor is on.
    editor->show();
  }
  // The editor may have deleted itself by now; the QPointer is null then, and deleting null does
  // nothing.
  ~Editor() { delete editor.data(); }
  QPushButton* button(const char* name) {
    return editor->findChild<QPushButton*>(name);
  }
  // Lays the picture out, as the event loop does before the user acts.
  void settle() { QApplication::processEvents(); }
  void ok() {
    button("btnOk")->click();
    // The click only queues the editor's deletion. Delivering it here means that the editor is
    // gone when ok() returns, so button(), scroll and mask must not be used after it.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  QImage result() const { return QImage::fromData(png, "PNG"); }

  QPointer<QZHeadModify> editor;
  // This and mask belong to the editor and dangle once it is deleted.
  QScrollArea* scroll;
  HeadCutDialog* mask;
  QByteArray png;
  QString base64;
  int cuts = 0;
  QTemporaryDir dir;
};

TEST(QZHeadModifyTest, StartsOnTheUploadPage) {
  Editor e;
  EXPECT_EQ(QSize(500, 450), e.editor->size());
  EXPECT_EQ(10, e.editor->zoomLevel());
  auto* stack = e.editor->findChild<QStackedWidget*>("stackedWidget");
  EXPECT_EQ("infoPage", stack->currentWidget()->objectName());
  auto* upload = e.button("uploadButton");
  ASSERT_NE(nullptr, upload);
  EXPECT_TRUE(upload->isVisible());
  EXPECT_EQ(QRect(90, 169, 80, 36), upload->geometry());
  ASSERT_NE(nullptr, e.mask);
  EXPECT_FALSE(e.mask->isVisible());
  EXPECT_EQ(QSize(260, 260), e.mask->size());
  EXPECT_FALSE(e.editor->findChild<QWidget*>("widget_2")->isVisible());
  EXPECT_EQ(Qt::ScrollBarAlwaysOff, e.scroll->horizontalScrollBarPolicy());
  // A pixmap on the label shows that the upload picture was found in the program's resources.
  EXPECT_FALSE(
      e.editor->findChild<QLabel*>("labSourcePic")->pixmap(Qt::ReturnByValue).isNull());
}

TEST(QZHeadModifyTest, LoadingShowsThePictureOnTheToolPage) {
  Editor e;
  e.editor->loadPicture(writePicture(e.dir, 800, 400, "wide.png"));
  e.settle();
  EXPECT_EQ(QSize(520, 260), e.editor->baseSize());
  EXPECT_EQ(QSize(520, 260),
            e.editor->findChild<QLabel*>("labSourcePic")->pixmap(Qt::ReturnByValue).size());
  EXPECT_EQ("toolPage", e.editor->findChild<QStackedWidget*>("stackedWidget")
                            ->currentWidget()
                            ->objectName());
  EXPECT_FALSE(e.button("uploadButton")->isVisible());
  EXPECT_TRUE(e.mask->isVisible());
  // The overhang can be panned.
  EXPECT_GE(e.scroll->horizontalScrollBar()->maximum(), 260);
  // Going back to the upload page swaps what is visible but keeps the loaded picture's base.
  e.button("btnReUpload")->click();
  EXPECT_TRUE(e.button("uploadButton")->isVisible());
  EXPECT_EQ(QSize(520, 260), e.editor->baseSize());
}

TEST(QZHeadModifyTest, ZoomStaysWithinLevelsTenToTwenty) {
  Editor e;
  e.editor->loadPicture(writePicture(e.dir, 260, 260, "square.png"));
  auto* label = e.editor->findChild<QLabel*>("labSourcePic");
  // Already at the lowest level, so this click must change nothing.
  e.button("btnLessen")->click();
  EXPECT_EQ(10, e.editor->zoomLevel());
  // Ten clicks reach level 20; the eleventh has to be ignored.
  for (int i = 0; i < 11; ++i)
    e.button("btnAdd")->click();
  EXPECT_EQ(20, e.editor->zoomLevel());
  // Level 20 is scale 3.0, and 260 * 3 = 780.
  EXPECT_EQ(QSize(780, 780), label->pixmap(Qt::ReturnByValue).size());
  e.button("btnLessen")->click();
  EXPECT_EQ(19, e.editor->zoomLevel());
}

TEST(QZHeadModifyTest, RotatingSwapsTheBaseAndKeepsTheLevel) {
  Editor e;
  e.editor->loadPicture(writePicture(e.dir, 800, 400, "wide.png"));
  e.button("btnAdd")->click();
  e.button("btnRotate")->click();
  EXPECT_EQ(QSize(260, 520), e.editor->baseSize());
  EXPECT_EQ(11, e.editor->zoomLevel());
  // The turned base of 260 x 520 at level 11, scale 1.2, is 312 x 624.
  EXPECT_EQ(QSize(312, 624),
            e.editor->findChild<QLabel*>("labSourcePic")->pixmap(Qt::ReturnByValue).size());
}

TEST(QZHeadModifyTest, OkCutsTheShownPartOfTheFullPicture) {
  // The wide and the panned case use the same numbers as the headCropRect table, which ties the
  // widget to the arithmetic.
  const struct {
    const char* name;
    int w, h;
    int level;
    QPoint scroll;
    QRect cut;
  } cases[] = {
      {"wide, scroll 0", 800, 400, 10, {0, 0}, {0, 0, 400, 400}},
      {"square, whole", 600, 600, 10, {0, 0}, {0, 0, 600, 600}},
      {"level 20 panned", 800, 400, 20, {100, 50}, {51, 25, 133, 133}},
  };
  for (const auto& c : cases) {
    Editor e;
    const QString path = writePicture(e.dir, c.w, c.h, "p.png");
    e.editor->loadPicture(path);
    for (int l = 10; l < c.level; ++l)
      e.button("btnAdd")->click();
    // The bars get their range when the enlarged picture is laid out; set earlier, the values
    // below could be clamped to the old range.
    e.settle();
    e.scroll->horizontalScrollBar()->setValue(c.scroll.x());
    e.scroll->verticalScrollBar()->setValue(c.scroll.y());
    // Confirms that neither bar clamped its value, since the expected cut holds just for this
    // scroll position.
    ASSERT_EQ(c.scroll, QPoint(e.scroll->horizontalScrollBar()->value(),
                               e.scroll->verticalScrollBar()->value()))
        << c.name;
    e.ok();
    EXPECT_EQ(1, e.cuts) << c.name;
    EXPECT_TRUE(e.editor.isNull()) << c.name;
    const QImage cut = e.result();
    // The expected pixels come straight from the file, not through the editor. QImage's comparison
    // also looks at the format, so both sides are brought to the same one.
    const QImage expected =
        QImage(path).copy(c.cut).convertToFormat(cut.format());
    EXPECT_EQ(c.cut.size(), cut.size()) << c.name;
    EXPECT_TRUE(cut == expected) << c.name;
    EXPECT_EQ(QString::fromLatin1(e.png.toBase64()), e.base64) << c.name;
  }
}

TEST(QZHeadModifyTest, WithoutAPictureOkGivesAnEmptyResult) {
  // Null bytes stand for a run in which no file is loaded at all.
  const struct {
    const char* name;
    const char* bytes;
  } cases[] = {
      {"upload page", nullptr},
      {"not a picture", "hello, not a picture"},
      {"cut PNG", "\x89PNG\r\n\x1a\n\0\0\0\rIHDR"},
  };
  for (const auto& c : cases) {
    Editor e;
    if (c.bytes) {
      const QString path = e.dir.filePath("bad.png");
      QFile file(path);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write(c.bytes);
      file.close();
      e.editor->loadPicture(path);
      EXPECT_TRUE(
          e.editor->findChild<QLabel*>("labSourcePic")->pixmap(Qt::ReturnByValue).isNull())
          << c.name;
      // Rotating and zooming have to cope with a null picture, and neither may bring up a result
      // for btnOk.
      e.button("btnRotate")->click();
      e.button("btnAdd")->click();
    }
    e.ok();
    // The signal still comes exactly once, with both values empty.
    EXPECT_EQ(1, e.cuts) << c.name;
    EXPECT_TRUE(e.png.isEmpty()) << c.name;
    EXPECT_TRUE(e.base64.isEmpty()) << c.name;
  }
}

TEST(QZHeadModifyTest, TheWheelOnTheMaskZooms) {
  Editor e;
  e.editor->loadPicture(writePicture(e.dir, 300, 300, "s.png"));
  // Each event is one level, so two of them go from 10 to 12.
  sendWheel(e.mask, 120);
  sendWheel(e.mask, 120);
  EXPECT_EQ(12, e.editor->zoomLevel());
  sendWheel(e.mask, -120);
  EXPECT_EQ(11, e.editor->zoomLevel());
  // A delta of 0 takes the same branch as a negative one, hence level 10.
  sendWheel(e.mask, 0);
  EXPECT_EQ(10, e.editor->zoomLevel());
}

TEST(QZHeadModifyTest, DraggingOnTheMaskMovesThePictureWithTheMouse) {
  Editor e;
  e.editor->loadPicture(writePicture(e.dir, 600, 600, "s.png"));
  // Level 12 shows the picture at 260 * 1.4 = 364 pixels, which leaves about 100 to pan: enough
  // for values from 40 to 80.
  e.button("btnAdd")->click();
  e.button("btnAdd")->click();
  e.settle();
  auto* h = e.scroll->horizontalScrollBar();
  auto* v = e.scroll->verticalScrollBar();
  h->setValue(50);
  v->setValue(50);
  // Without a press a move pans nothing.
  sendHeldMouse(e.mask, QEvent::MouseMove, QPoint(100, 100));
  sendHeldMouse(e.mask, QEvent::MouseButtonPress, QPoint(100, 100));
  // Left by 20 and up by 10 takes the bars from 50, 50 to 70, 60. The next move, left by 10 and
  // down by 20, ends at 80, 40.
  sendHeldMouse(e.mask, QEvent::MouseMove, QPoint(80, 90));
  sendHeldMouse(e.mask, QEvent::MouseMove, QPoint(70, 110));
  sendHeldMouse(e.mask, QEvent::MouseButtonRelease, QPoint(70, 110));
  EXPECT_EQ(80, h->value());
  EXPECT_EQ(40, v->value());
  // The release ended the drag, so this far move must leave the bar at 80.
  sendHeldMouse(e.mask, QEvent::MouseMove, QPoint(0, 0));
  EXPECT_EQ(80, h->value());
}

TEST(QZHeadModifyTest, TheTitleBarsXAndCancelCloseWithoutAResult) {
  for (const char* name : {"pushButton", "btnCancel"}) {
    Editor e;
    e.editor->loadPicture(writePicture(e.dir, 300, 300, "s.png"));
    e.button(name)->click();
    // Checked before the deferred deletion is delivered, while the editor still exists.
    EXPECT_FALSE(e.editor->isVisible()) << name;
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(e.editor.isNull()) << name;
    EXPECT_EQ(0, e.cuts) << name;
  }
}

TEST(QZHeadModifyTest, TheUploadButtonLoadsTheFileTheDialogGives) {
  const struct {
    const char* name;
    bool accept;
    const char* page;
  } cases[] = {
      {"accepted", true, "toolPage"},
      {"rejected", false, "infoPage"},
  };
  for (const auto& c : cases) {
    Editor e;
    const QString path = writePicture(e.dir, 800, 400, "wide.png");
    QString title, filter;
    // The click below blocks inside the dialog's own event loop. A timer queued beforehand fires
    // in that loop, where it can reach the open dialog; the captured locals are still alive, as
    // the click returns only after the dialog closes.
    QTimer::singleShot(0, [&] {
      auto* dialog = e.editor->findChild<QFileDialog*>();
      ASSERT_NE(nullptr, dialog);
      title = dialog->windowTitle();
      filter = dialog->nameFilters().join(";");
      EXPECT_EQ(QFileDialog::ExistingFile, dialog->fileMode());
      if (c.accept) {
        dialog->selectFile(path);
        // accept() is protected in QFileDialog but public in QDialog; the call is virtual, so the
        // file dialog's own version still runs.
        static_cast<QDialog*>(dialog)->accept();
      } else {
        dialog->reject();
      }
    });
    e.button("uploadButton")->click();
    EXPECT_EQ("Upload Image", title) << c.name;
    EXPECT_EQ("Image files (*.png *.jpg)", filter) << c.name;
    EXPECT_EQ(c.page, e.editor->findChild<QStackedWidget*>("stackedWidget")
                          ->currentWidget()
                          ->objectName()
                          .toStdString())
        << c.name;
    // A rejected dialog never reaches loadPicture, so the base is still the default, invalid
    // QSize() and not 0 x 0.
    EXPECT_EQ(c.accept ? QSize(520, 260) : QSize(), e.editor->baseSize())
        << c.name;
    // The dialog goes once the loop runs.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(nullptr, e.editor->findChild<QFileDialog*>()) << c.name;
  }
}

}  // namespace
