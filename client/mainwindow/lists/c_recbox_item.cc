/*
 * Shows a recording folder as a list row and acts on it. Entering or leaving the row goes through
 * setItemSelected(), which looks into the folder again to decide on the convert button. Opening
 * and converting pass path_ on, while deleting runs through a chain of checks before the folder
 * moves to the trash and the row goes. item_ ties the widget to its list row and turns null once
 * the folder is deleted.
 */
#include "mainwindow/lists/c_recbox_item.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QListWidget>
#include <QSet>
#include <QTextStream>
#include <QUrl>
#include <QtDebug>

#include "shell/app_dir.h"
#include "shell/message_boxes.h"
#include "shell/setting_manager.h"
#include "ui_recbox_item.h"

namespace {

const char kButtonStyle[] =
    "QPushButton {\n"
    "    border: 1px solid #8f8f91;\n"
    "    border-radius: 1px;\n"
    "    background-color: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1,\n"
    "                                      stop: 0 #f6f7fa, stop: 1 #dadbde);\n"
    "}\n"
    "QPushButton:hover, QPushButton:pressed {\n"
    "    background-color: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1,\n"
    "                                      stop: 0 #dadbde, stop: 1 #f6f7fa);\n"
    "}";

// |path| resolved, or empty when it does not exist.
QString canonical(const QString& path) {
  return QFileInfo(path).canonicalFilePath();
}

// Whether |path| is a folder strictly below |root| (both resolved, so
// ".." and links cannot lead out).
bool isInside(const QString& path, const QString& root) {
  const QString p = canonical(path);
  const QString r = canonical(root);
  // A path that does not exist resolves to an empty string, so it is never inside, and the root
  // itself does not count either.
  if (p.isEmpty() || r.isEmpty() || p == r)
    return false;
  // The added slash stops a sibling from matching: with root /a/rec, /a/rec2 is refused and
  // /a/rec/x accepted. A root of "/" already ends in one.
  return p.startsWith(r.endsWith('/') ? r : r + '/');
}

}  // namespace

bool recordingNeedsConversion(const QString& folder) {
  const QFileInfo info(folder);
  if (!info.isDir())
    return false;
  // Starts with each .kvf name and strikes off those that trans.txt lists. With a.kvf and b.kvf in
  // the folder and only a.kvf listed, b.kvf remains and the result is true.
  QSet<QString> pending;
  const QFileInfoList entries =
      QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
  for (const QFileInfo& e : entries) {
    // The comparison is case-sensitive, so a name ending in .KVF is not counted.
    if (e.suffix() == "kvf")
      pending.insert(e.fileName());
  }
  if (pending.isEmpty())
    return false;
  QFile trans(folder + "/trans.txt");
  if (!trans.exists() || !trans.open(QIODevice::ReadOnly | QIODevice::Text))
    return true;
  QTextStream in(&trans);
  in.setCodec("UTF-8");
  while (!in.atEnd()) {
    const QString line = in.readLine();
    // Only a line equal to the whole file name strikes it off; other lines change nothing.
    pending.remove(line);
    if (pending.isEmpty())
      return false;
  }
  return !pending.isEmpty();
}

QString recordingRoot() {
  const QString stored = CSettingManager::instance()->getScRecordedFilesPath();
  return stored.isEmpty() ? getDataPath() + "custom/Recboxs" : stored;
}

CRecboxItem::CRecboxItem(const QString& subject, const QString& time, const QString& path,
                         QListWidgetItem* item)
    : CitemBase(nullptr),
      ui_(new Ui::recboxItem),
      subject_(subject),
      time_(time),
      path_(path),
      item_(item) {
  ui_->setupUi(this);
  for (QPushButton* b : {ui_->btn_delDir, ui_->btn_openDir, ui_->btn_convert})
    b->setStyleSheet(kButtonStyle);
  // The path is cut to the label's width as the form set it, so setupUi() must come first. The
  // tooltip keeps the full path.
  const QFontMetrics metrics(QFont(QString::fromUtf8("微软雅黑"), 10));
  ui_->label_path->setText(metrics.elidedText(path_, Qt::ElideRight, ui_->label_path->width()));
  ui_->label_path->setToolTip(path_);
  ui_->label_subject->setText(subject_);
  ui_->label_time->setText(time_);
  ui_->btn_delDir->hide();
  ui_->btn_openDir->hide();
  ui_->btn_convert->hide();
  connect(ui_->btn_delDir, &QPushButton::clicked, this, &CRecboxItem::slot_delDir);
  connect(ui_->btn_openDir, &QPushButton::clicked, this, &CRecboxItem::slot_openDir);
  connect(ui_->btn_convert, &QPushButton::clicked, this, &CRecboxItem::slot_convert);
}

CRecboxItem::~CRecboxItem() {
  delete ui_;
}

void CRecboxItem::setItemSelected(bool selected) {
  if (!selected) {
    ui_->btn_delDir->hide();
    ui_->btn_openDir->hide();
    ui_->btn_convert->hide();
    return;
  }
  ui_->btn_delDir->show();
  ui_->btn_openDir->show();
  // Worked out at each show, so the button goes away once trans.txt lists the last recording.
  ui_->btn_convert->setVisible(recordingNeedsConversion(path_));
}

void CRecboxItem::enterEvent(QEvent* event) {
  CitemBase::enterEvent(event);
  setItemSelected(true);
}

void CRecboxItem::leaveEvent(QEvent* event) {
  CitemBase::leaveEvent(event);
  setItemSelected(false);
}

void CRecboxItem::slot_openDir(bool) {
  // The desktop's file browser shows the folder.
  if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path_)))
    qWarning() << "recording folder not opened:" << path_;
}

void CRecboxItem::slot_delDir(bool) {
  // Null after a successful delete, so a further click before this widget is destroyed does
  // nothing.
  if (!item_)
    return;
  if (!isInside(path_, recordingRoot())) {
    qWarning() << "not a recording folder, not deleted:" << path_;
    return;
  }
  // Only an answer of 1 goes on; any other leaves folder and row alone.
  if (showQuestionBox(QString::fromUtf8("确定删除录制文件“%1”吗？").arg(subject_), this) != 1)
    return;
  const QString path = path_;
  if (!QFile::moveToTrash(path)) {
    // The row stays so the user sees the folder is still there.
    qWarning() << "recording folder not moved to the trash:" << path;
    showErrorBox(QString::fromUtf8("删除失败"), this);
    return;
  }
  QListWidgetItem* item = item_;
  item_ = nullptr;
  // An item that is in no list is left as it is.
  if (QListWidget* list = item->listWidget()) {
    // Must come before the delete, as it needs a live item. Because the widget's own deletion is
    // deferred, this slot can still finish.
    list->removeItemWidget(item);  // deletes this widget later
    delete item;
  }
}

void CRecboxItem::slot_convert() {
  // Checked at the click, since the folder may have gone after the button was shown.
  if (QFileInfo(path_).isDir())
    Q_EMIT sig_convert_recbox(path_);
}
