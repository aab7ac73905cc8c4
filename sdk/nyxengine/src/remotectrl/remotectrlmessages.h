#pragma once

// What both sides of remote control share: the codes on the wire, the
// token of a controller and controlled pair, the two request counters of
// the process, and the control record's helpers.

#include <stdint.h>

#include <string>

#include "nyx/nyx_remote_ctrl.h"

namespace rtcimp {
namespace remotectrl {

// Control states.
constexpr int kIdle = 0;
constexpr int kRequesting = 3;
constexpr int kControlling = 2003;
constexpr int kControlled = 2004;

// Results of requests, invitations and decisions.
constexpr int kOtherControllerAccepted = 0;
constexpr int kAccept = 1;
constexpr int kOtherUserInvited = 3;
constexpr int kAsking = 1002;
constexpr int kCancelled = 1003;
constexpr int kBusy = 1005;
constexpr int kInviteTimedOut = 4000;
constexpr int kRequestTimedOut = 4001;

// Answers of the operations.
constexpr int kNotFound = 1000;

// The screen publication states of SetPubScreenUserId.
constexpr int kPublished = 3000;
constexpr int kUnpublished = 3001;

// Request types of REQUEST_CTRL and RESPOND_CTRL.
constexpr int kCmdControl = 1;
constexpr int kCmdCancel = 2;

// Kinds of CMD_CTRL_MSG.
constexpr int kCommandMouse = 1;
constexpr int kCommandKeyboard = 2;
constexpr int kCommandReserved = 3;

// The pair's token: the MD5 digest of the controller's user id followed by
// the controlled user's, as 32 lowercase hexadecimal characters; empty when
// the digest cannot be made.
std::string PairToken(const std::string& controllerId,
                      const std::string& controlledId);

// The request counters of the process: a use takes the value and adds 1.
int32_t TakeControllerRequestId();
void ResetControllerRequestId();
int32_t TakeControlledRequestId();
void ResetControlledRequestId();

// Notes the delivery of a message of |type| to a side in the room's
// module call log, without building the line anew for every command.
void RecordDispatch(bool controlledSide, int type);

// Wall-clock seconds since 1970.
int64_t NowSeconds();

// Empties the user ids, the controller flag and the status; the screen
// stays.
void ClearRecord(vexo::nyx::RemoteCtrlInfo* record);
// 1000 for a controlling status, 1001 for a controlled one, else 0.
int RoleOf(int status);

}  // namespace remotectrl
}  // namespace rtcimp
