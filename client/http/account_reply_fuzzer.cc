// Account-platform reply bodies come from the network: the first byte
// picks the reply kind, the rest is the body. No body may crash a reader,
// and what a reader says must hold together.

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <QByteArray>
#include <QString>
#include <QUrl>

#include "http/account_parsers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0)
    return 0;
  const QByteArray bytes(reinterpret_cast<const char*>(data + 1), int(size - 1));
  const QString body = QString::fromUtf8(bytes);
  switch (data[0] % 9) {
    case 0: {
      PBS_UserInfo env;
      env.AppId = "kept";
      if (!parseEnvironment(body, env) && env.AppId != "kept")
        abort();
      break;
    }
    case 1: {
      PBS_UserInfo r;
      r.UserId = "kept";
      QString code, message;
      const SignInReply result = parseSignIn(body, r, code, message);
      if (result != SignInReply::kAccepted && r.UserId != "kept")
        abort();
      if (result == SignInReply::kRefused && code == "000000")
        abort();
      break;
    }
    case 2:
      parseSdkToken(body);
      break;
    case 3: {
      QMap<QString, QString> result;
      parseQrCodeQuery(body, result);
      for (const QString& key : result.keys()) {
        if (key != "StatusCode" && key != "StatusMsg" && key != "confRoomId" &&
            key != "userId" && key != "confId")
          abort();
      }
      break;
    }
    case 4: {
      QString code, message;
      parseDisconnectReply(body, code, message);
      break;
    }
    case 5: {
      int result = 7;
      if (parseDurationReply(body, result) && result != 0 && result != -1)
        abort();
      break;
    }
    case 6: {
      int id = -7;
      if (parseFeedbackReply(body, id) && id < -1)
        abort();
      break;
    }
    case 7: {
      QString status, message;
      parseUploadReply(bytes, status, message);
      break;
    }
    default: {
      // A photo address: a name, when granted, is one plain segment.
      const QString name = headFileName(body);
      if (!name.isEmpty() &&
          (name.contains('/') || name.contains('\\') || name.contains("..")))
        abort();
      durationAddress(body);
      break;
    }
  }
  return 0;
}
