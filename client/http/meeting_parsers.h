#pragma once

// Parsers of the meeting service's JSON replies. Each takes the decoded
// body, fills its record as it reads (so a failed parse may leave the
// fields read before the failure) and returns whether the reply was
// understood; on false |error| holds the text the result signal carries.
// A value of the wrong kind counts as missing.

#include <QString>

#include "http/http_records.h"
#include "http/param_info.h"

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
