// The main of the client's test programs: an application object on the
// offscreen platform with the client's font alias, and a data root and a
// runtime folder of its own, so that no test writes into the user's folders.

#include <stdlib.h>

#if defined(__SANITIZE_ADDRESS__)
#define NYX_CLIENT_LSAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define NYX_CLIENT_LSAN 1
#endif
#endif
#ifdef NYX_CLIENT_LSAN
#include <sanitizer/lsan_interface.h>
#endif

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
  // The login window's named pipe lives in the runtime folder. Without one
  // its listener thread says so, at a moment of its own, into whatever a
  // test is capturing; with the user's, every test process of a parallel
  // run (and a client the user runs) would claim the same socket.
  QTemporaryDir runtime;
  setenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit().constData(), 1);
  // The client's fonts, as the program has them.
  installFontAlias();
  QApplication app(argc, argv);
  testing::InitGoogleMock(&argc, argv);
  const int result = RUN_ALL_TESTS();
#ifdef NYX_CLIENT_LSAN
  // Leaks are looked for while the application object still holds what
  // Qt's platform plugin made (its screens are never freed at exit); what
  // a test lost is unreachable either way.
  __lsan_do_leak_check();
#endif
  return result;
}
