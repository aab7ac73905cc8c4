#pragma once

// Parsers of the meeting service's JSON replies. Each takes the decoded
// body, fills its record as it reads (so a failed parse may leave the
// fields read before the failure) and returns whether the reply was
// understood; on false |error| holds the text the result signal carries.
// A value of the wrong kind counts as missing.

#include <QString>

#include "http/http_records.h"
#include "shell/param_info.h"

// "协议版本不匹配，缺少关键字<key>!"
QString missingKeyText(const QString& key);

bool parseLoginReply(const QString& body, LoginRespond& record, QString& error);
bool parseRoomTokenReply(const QString& body, RoomToken& record, QString& error);
bool parseUpdateReply(const QString& body, UpdateInfo& record, QString& error);
bool parseUserDefReply(const QString& body, UserDefInfo& record, QString& error);
bool parseRefreshReply(const QString& body, RefreshSession& record, QString& error);
bool parseRoomParams(const QString& body, ParamInfo& record, QString& error);
// ret and msg of the password check, the room lock and their kind.
bool parseResultReply(const QString& body, PassValidate& record, QString& error);
bool parseResultReply(const QString& body, RoomLock& record, QString& error);

// The outgoing devices and invitations. A body that is not JSON reads as
// understood and untouched for the device search, the enumeration and the
// device invitation, and as not understood (without a text) for the
// invited rooms, the call states and the invitation types.
bool parseOutgoingDevices(const QString& body, OutgoingDevs& record, QString& error);
bool parseEnumBitData(const QString& body, EnumBitData& record, QString& error);
bool parseInviteOutgoingReply(const QString& body, InviteDevRespond& record,
                              QString& error);
bool parseInvitedList(const QString& body, GetInviteListRespond& record,
                      QString& error);
// The state of a called address, in the call's reply and in the state
// query's: nothing is required.
bool parseCallState(const QString& body, InviteDevice& record, QString& error);
bool parseCallState(const QString& body, InviteStatus& record, QString& error);
bool parseInviteTypes(const QString& body, InviteTypes& record, QString& error);

// The live streams. A body that is not JSON reads as understood and
// untouched, except for a room's list of streams.
bool parseCreateLive(const QString& body, CreateLiveRespond& record, QString& error);
bool parseResultReply(const QString& body, DestroyLiveRespond& record,
                      QString& error);
bool parseRoomLives(const QString& body, GetRoomLiveRespond& record, QString& error);
bool parseDefaultPublishUrl(const QString& body, GetDefPubUrlRespond& record,
                            QString& error);

// The gallery page's grid, written by a complete room-parameter reply on
// the HTTP thread and read by the page on the GUI thread; 0 until then.
int galleryRows();
int galleryColumns();
// Test hook: back to the start values.
void resetGalleryGrid();

// |body| as it may be logged: every text value of |key| masked.
QString maskJsonText(const QString& body, const QString& key);
// The room-parameter body as it may be logged: the room password masked.
QString maskRoomPassword(const QString& body);
// A publish, RTMP or HLS address as it may be logged: the stream key
// (the last non-empty path segment), the query, the fragment and any user
// name and password masked; a value that is no address is masked whole.
QString maskStreamAddress(const QString& address);
// A live-stream body as it may be logged: every stream address in it
// masked as maskStreamAddress does.
QString maskStreamAddresses(const QString& body);
