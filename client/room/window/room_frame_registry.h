#pragma once

// The process's room frames by room id, on the GUI thread. A frame enters
// itself when it is built, moves its entry when it learns the room's real
// id and leaves when it is destroyed; a lookup finds only live frames.

#include <QString>

class CWndManger;

// The frame registered under |roomId|, or null.
CWndManger* findRoomFrame(const QString& roomId);

// Registers |frame| under |roomId|, replacing the entry of another frame.
void registerRoomFrame(const QString& roomId, CWndManger* frame);

// Moves the entry under |oldId| to |newId| (replacing one there); an
// |oldId| that is not registered changes nothing.
void updateRoomFrameKey(const QString& oldId, const QString& newId);

// Removes the entry under |roomId| when it is |frame|'s: a frame that was
// replaced under its id leaves its successor's entry alone.
void unregisterRoomFrame(const QString& roomId, const CWndManger* frame);

// How many frames are registered.
int roomFrameCount();
