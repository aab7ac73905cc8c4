#pragma once

// The client's style sheet from the program folder, as the client applies
// it, for the span of a test: the sizes the look gives the toolbars.

#include <QApplication>
#include <QString>

#include "shell/client_style.h"
#include "shell/string_vars.h"

class ClientLook {
 public:
  ClientLook() : sheet_(loadStyleSheet("custom/qss/loginframe.qss")) {
    if (!sheet_.isEmpty())
      applyClientStyle(qApp, sheet_);
  }
  ~ClientLook() { qApp->setStyleSheet(QString()); }
  bool loaded() const { return !sheet_.isEmpty(); }

 private:
  QString sheet_;
};
