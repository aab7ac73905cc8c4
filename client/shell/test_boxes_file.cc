#include "shell/test_boxes_file.h"

#include <QDialog>
#include <QFile>
#include <QMessageBox>
#include <QTimer>

#include "shell/msg_box.h"

namespace {

QString boxText(QDialog* box) {
  if (auto* m = dynamic_cast<MsgBox*>(box))
    return m->text();
  if (auto* q = qobject_cast<QMessageBox*>(box))
    return q->text();
  return QString();
}

}  // namespace

int TestBoxesFile::present(QDialog* box) {
  QFile file(QString::fromLocal8Bit(qgetenv("CORVALA_TEST_BOXES")));
  if (file.open(QIODevice::Append | QIODevice::Text)) {
    file.write(box->objectName().toUtf8() + '\t' +
               boxText(box).toUtf8().replace('\n', ' ') + '\n');
  }
  QTimer::singleShot(200, box, &QDialog::accept);
  return box->exec();
}

BoxPresenter* installTestBoxesFromEnvironment() {
  if (qgetenv("CORVALA_TEST_BOXES").isEmpty())
    return nullptr;
  static TestBoxesFile recorder;
  setBoxPresenter(&recorder);
  return &recorder;
}
