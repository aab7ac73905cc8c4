#pragma once

// One local recording as a row of the main window's record list: the
// recording folder's name, its time and its path, with "open", "delete"
// and (while the folder holds recordings not converted yet) "convert"
// buttons that show while the pointer is over the row. Deleting asks first
// and moves the folder to the desktop's trash; only folders inside the
// recording folder are deleted.

#include <QString>

#include "mainwindow/lists/citem_base.h"

class QListWidgetItem;

namespace Ui {
class recboxItem;
}

// Whether |folder| holds a ".kvf" recording that its "trans.txt" (one
// converted file name a line) does not list. A missing or unreadable
// "trans.txt" lists nothing.
bool recordingNeedsConversion(const QString& folder);

// The folder local recordings live in: the settings store's, else
// "custom/Recboxs" of the data root.
QString recordingRoot();

class CRecboxItem : public CitemBase {
  Q_OBJECT
 public:
  // |item| is the row of the list that will show this widget (not owned);
  // the widget gets its parent when the list takes it.
  CRecboxItem(const QString& subject, const QString& time, const QString& path,
              QListWidgetItem* item);
  ~CRecboxItem() override;

  Ui::recboxItem* form() const { return ui_; }
  QString path() const { return path_; }

  // Shows or hides the buttons as the pointer's entering or leaving does.
  void setItemSelected(bool selected) override;

 Q_SIGNALS:
  void sig_convert_recbox(QString path);

 public Q_SLOTS:
  void slot_openDir(bool checked = false);
  void slot_delDir(bool checked = false);
  void slot_convert();

 protected:
  void enterEvent(QEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  Ui::recboxItem* ui_;
  QString subject_;
  QString time_;
  QString path_;
  QListWidgetItem* item_;
};
