// The main of the client's test programs: an application object on the
// offscreen platform with the client's font alias, and a data root of its
// own, so that no test writes into the user's folders.

#include <stdlib.h>

#include <QApplication>
#include <QTemporaryDir>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "shell/font_alias.h"

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QTemporaryDir dataRoot;
  if (!getenv("CORVALA_HOME"))
    setenv("CORVALA_HOME", dataRoot.path().toLocal8Bit().constData(), 1);
  // The client's fonts, as the program has them.
  installFontAlias();
  QApplication app(argc, argv);
  testing::InitGoogleMock(&argc, argv);
  return RUN_ALL_TESTS();
}
