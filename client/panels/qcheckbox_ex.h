#pragma once

// A check box of the invite page's device search view that carries what
// it stands for: a protocol type's bit, or a found device's id.

#include <QCheckBox>
#include <QString>

class QCheckBoxEx : public QCheckBox {
 public:
  QCheckBoxEx(const QString& text, QWidget* parent) : QCheckBox(text, parent) {}

  int value() const { return value_; }
  void setValue(int value) { value_ = value; }
  QString deviceId() const { return deviceId_; }
  void setDeviceId(const QString& id) { deviceId_ = id; }

 private:
  int value_ = 0;
  QString deviceId_;
};
