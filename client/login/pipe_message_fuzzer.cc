// Whatever bytes a writer sends into the named pipe, the pair split never
// crashes and yields only keys and values free of the separators, no more
// pairs than the message has parts.

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <QByteArray>
#include <QString>

#include "login/c_recv_param_thread.h"

namespace {
void messages(QtMsgType, const QMessageLogContext&, const QString&) {}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qInstallMessageHandler(messages);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > size_t(CRecvParamThread::kMaxMessage))
    return 0;  // the service drops longer messages before the split
  const QByteArray message(reinterpret_cast<const char*>(data), int(size));
  const auto map = CRecvParamThread::parseMessage(message);
  const int parts = QString::fromLocal8Bit(message).count('&') + 1;
  if (map.size() > parts)
    abort();
  for (auto it = map.cbegin(); it != map.cend(); ++it) {
    if (it.key().contains('&') || it.key().contains('=') || it.value().contains('&') ||
        it.value().contains('='))
      abort();
  }
  return 0;
}
