// Reply bodies come from the network: the first byte picks the reply kind,
// the rest is the body. No body may crash a parser, and a failed parse must
// say why unless the kind's failure carries no text.

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <QString>

#include "http/meeting_parsers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0)
    return 0;
  const QString body = QString::fromUtf8(reinterpret_cast<const char*>(data + 1),
                                         int(size - 1));
  QString error;
  bool ok = true;
  switch (data[0] % 8) {
    case 0: {
      LoginRespond r;
      ok = parseLoginReply(body, r, error);
      break;
    }
    case 1: {
      RoomToken r;
      ok = parseRoomTokenReply(body, r, error);
      break;
    }
    case 2: {
      UpdateInfo r;
      ok = parseUpdateReply(body, r, error);
      break;
    }
    case 3: {
      UserDefInfo r;
      parseUserDefReply(body, r, error);
      return 0;
    }
    case 4: {
      RefreshSession r;
      ok = parseRefreshReply(body, r, error);
      break;
    }
    case 5: {
      ParamInfo r;
      ok = parseRoomParams(body, r, error);
      if (galleryRows() < 0 || galleryRows() > 5 ||
          galleryRows() != galleryColumns())
        abort();
      break;
    }
    case 6: {
      PassValidate r;
      ok = parseResultReply(body, r, error);
      break;
    }
    default: {
      RoomLock r;
      ok = parseResultReply(body, r, error);
      break;
    }
  }
  if (!ok && error.isEmpty())
    abort();
  return 0;
}
