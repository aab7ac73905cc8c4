#pragma once

// The avatar editor: the user loads a picture, pans it under a head mask
// in a 260 x 260 viewport, zooms it in ten steps, turns it by quarter
// turns and confirms; the part of the full picture the viewport shows
// leaves as PNG bytes (and their Base64 text) by sig_headCut. The editor
// deletes itself when confirmed or cancelled.

#include <QByteArray>
#include <QPixmap>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QWidget>

namespace Ui {
class QZHeadModify;
}
class HeadCutDialog;
class QPushButton;

class QZHeadModify : public QWidget {
  Q_OBJECT
 public:
  explicit QZHeadModify(QWidget* parent = nullptr);
  ~QZHeadModify() override;

  // Loads and shows a picture; a file that is no picture leaves none.
  void loadPicture(const QString& path);

  int zoomLevel() const { return zoomLevel_; }
  QSize baseSize() const { return baseSize_; }

 Q_SIGNALS:
  // The confirmed avatar; both empty when there was no picture.
  void sig_headCut(QByteArray png, QString base64);

 public Q_SLOTS:
  void slot_onBtnUpload();
  void slot_onReUpload();
  void slot_onBtnAdd();
  void slot_onBtnLessen();
  void slot_onBtnRotate();
  void slot_onBtnOk();
  void slot_onBtnCancel();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void showUploadPage();
  void showAtZoomLevel();

  Ui::QZHeadModify* ui_;
  QWidget* overlay_;
  HeadCutDialog* mask_;
  QPushButton* uploadButton_;
  int zoomLevel_ = 10;
  QSize baseSize_;
  QPixmap source_;
  bool dragging_ = false;
  QPoint lastPos_;
};
