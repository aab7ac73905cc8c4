/*
 * Makes the records carried by the HTTP client's signals known to Qt's meta-type system, partly by
 * calling the registration functions of other modules. It has to run before such a signal is
 * queued between threads or watched by a QSignalSpy. Calling it again does no harm, as Qt keeps
 * the existing registration.
 */
#include "http/http_records.h"

#include "http/address_book.h"
#include "shell/param_info.h"

#include <QMap>

void registerHttpMetaTypes() {
  qRegisterMetaType<LoginRespond>("LoginRespond");
  qRegisterMetaType<RoomToken>("RoomToken");
  registerParamInfoMetaType();
  qRegisterMetaType<UserDefInfo>("UserDefInfo");
  qRegisterMetaType<PassValidate>("PassValidate");
  qRegisterMetaType<RoomLock>("RoomLock");
  qRegisterMetaType<RefreshSession>("RefreshSession");
  qRegisterMetaType<UpdateInfo>("UpdateInfo");
  qRegisterMetaType<PBS_UserInfo>("PBS_UserInfo");
  // The name has no space after the comma because Qt looks types up by their normalized spelling.
  qRegisterMetaType<QMap<QString, QString>>("QMap<QString,QString>");
  qRegisterMetaType<OutgoingDevs>("OutgoingDevs");
  qRegisterMetaType<EnumBitData>("EnumBitData");
  qRegisterMetaType<InviteDevRespond>("InviteDevRespond");
  qRegisterMetaType<InviteMeetingInfo>("InviteMeetingInfo");
  qRegisterMetaType<GetInviteListRespond>("GetInviteListRespond");
  qRegisterMetaType<InviteDevice>("InviteDevice");
  qRegisterMetaType<InviteStatus>("InviteStatus");
  qRegisterMetaType<InviteTypes>("InviteTypes");
  qRegisterMetaType<CreateLiveRespond>("CreateLiveRespond");
  qRegisterMetaType<DestroyLiveRespond>("DestroyLiveRespond");
  qRegisterMetaType<GetRoomLiveRespond>("GetRoomLiveRespond");
  qRegisterMetaType<GetDefPubUrlRespond>("GetDefPubUrlRespond");
  registerAddressBookMetaTypes();
}
