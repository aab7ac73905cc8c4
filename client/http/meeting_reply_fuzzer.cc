// Reply bodies come from the network: the first byte picks the reply kind,
// the rest is the body. No body may crash a parser, and a failed parse must
// say why unless the kind's failure carries no text. Logged stream bodies
// must never show a stream key the masking should have hidden.

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <QRegularExpression>
#include <QString>

#include "http/meeting_parsers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0)
    return 0;
  const QString body = QString::fromUtf8(reinterpret_cast<const char*>(data + 1),
                                         int(size - 1));
  QString error;
  bool ok = true;
  // Kinds that fail without a text when the body is not what they expect.
  bool silent = false;
  switch (data[0] % 19) {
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
    case 7: {
      RoomLock r;
      ok = parseResultReply(body, r, error);
      break;
    }
    case 8: {
      OutgoingDevs r;
      ok = parseOutgoingDevices(body, r, error);
      // Ids are kept as the decimal text of a whole number.
      static const QRegularExpression decimal("^-?[0-9]+$");
      for (const OutgoingDevice& d : r.devices) {
        if (!decimal.match(d.id).hasMatch() || !decimal.match(d.site_id).hasMatch())
          abort();
      }
      break;
    }
    case 9: {
      EnumBitData r;
      ok = parseEnumBitData(body, r, error);
      break;
    }
    case 10: {
      InviteDevRespond r;
      ok = parseInviteOutgoingReply(body, r, error);
      break;
    }
    case 11: {
      GetInviteListRespond r;
      ok = parseInvitedList(body, r, error);
      silent = true;
      break;
    }
    case 12: {
      InviteDevice r;
      ok = parseCallState(body, r, error);
      silent = true;
      break;
    }
    case 13: {
      InviteStatus r;
      ok = parseCallState(body, r, error);
      silent = true;
      break;
    }
    case 14: {
      InviteTypes r;
      ok = parseInviteTypes(body, r, error);
      silent = true;
      break;
    }
    case 15: {
      CreateLiveRespond r;
      ok = parseCreateLive(body, r, error);
      break;
    }
    case 16: {
      DestroyLiveRespond r;
      ok = parseResultReply(body, r, error);
      break;
    }
    case 17: {
      GetRoomLiveRespond r;
      ok = parseRoomLives(body, r, error);
      silent = true;
      break;
    }
    default: {
      GetDefPubUrlRespond r;
      ok = parseDefaultPublishUrl(body, r, error);
      // The body read as one address: masking it twice changes nothing
      // more, and whatever followed a query or fragment mark is gone.
      const QString masked = maskStreamAddress(body);
      if (maskStreamAddress(masked) != masked)
        abort();
      const int scheme = body.indexOf(QLatin1String("://"));
      if (scheme > 0 && body.indexOf(QRegularExpression("[?#]"), scheme + 3) >= 0 &&
          !masked.endsWith(QLatin1String("***")))
        abort();
      // A body without an address key is logged as it came.
      if (!body.contains(QLatin1String("url\"")) && maskStreamAddresses(body) != body)
        abort();
      break;
    }
  }
  if (!ok && error.isEmpty() && !silent)
    abort();
  return 0;
}
