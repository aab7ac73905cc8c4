// Linked into the room tests: registers the client's meta types before any
// test runs, as the program's start does, and fails the running test on
// Qt's messages about a queued signal it could not deliver (an argument
// type missing from the registration, a misspelt slot), which Qt would
// otherwise only log.

#include <QString>
#include <QtGlobal>

#include "gtest/gtest.h"
#include "shell/meta_types.h"

namespace {

QtMessageHandler g_previous = nullptr;

void failOnLostSignal(QtMsgType type,
                      const QMessageLogContext& context,
                      const QString& message) {
  if (message.contains("Cannot queue arguments") ||
      message.contains("No such slot") || message.contains("No such signal"))
    ADD_FAILURE() << message.toStdString();
  if (g_previous)
    g_previous(type, context, message);
}

class QueueGuard : public testing::Environment {
 public:
  void SetUp() override {
    registerClientMetaTypes();
    g_previous = qInstallMessageHandler(&failOnLostSignal);
  }
};

const testing::Environment* const g_guard =
    testing::AddGlobalTestEnvironment(new QueueGuard);

}  // namespace
