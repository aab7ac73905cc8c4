#pragma once

// The negotiation rules of the session: which description may be applied in
// which state, the checks a description must pass first, and the exact
// refusal texts that reach the application.

#include <string>

namespace webrtc {

class SessionDescriptionInterface;

// What a description does to the negotiation, from its type text; any text
// other than "pranswer" and "answer" counts as an offer.
enum NegotiationAction {
  kNegotiationOffer = 0,
  kNegotiationPrAnswer = 1,
  kNegotiationAnswer = 2,
};

enum DescriptionSource {
  kLocalDescriptionSource = 0,
  kRemoteDescriptionSource = 1,
};

NegotiationAction ActionFromType(const std::string& type);

// "STATE_INIT" ... "STATE_DEINIT"; an empty text for other values.
std::string SessionStateName(int state);
// "ERROR_NONE" ... "ERROR_TRANSPORT"; an empty text for other values.
std::string SessionErrorName(int error);

bool ActionAllowedInState(NegotiationAction action,
                          DescriptionSource source,
                          int state);

// "Failed to set local offer sdp: " + reason.
std::string SetDescriptionErrorText(DescriptionSource source,
                                    const std::string& type,
                                    const std::string& reason);
std::string SessionErrorText(int error, const std::string& description);
std::string WrongStateText(int state);

// What validation needs to know of the session.
struct DescriptionValidationContext {
  int session_error = 0;
  std::string session_error_description;
  int state = 0;
  bool dtls_enabled = false;
  // The description factory's SDES policy is "required".
  bool sdes_required = false;
  const SessionDescriptionInterface* local_description = nullptr;
  const SessionDescriptionInterface* remote_description = nullptr;
};

// Runs the checks in order; the first failure wins. On refusal logs the
// whole text at error level, stores it in |error| when given and returns
// false.
bool ValidateSessionDescription(const SessionDescriptionInterface* desc,
                                DescriptionSource source,
                                const DescriptionValidationContext& context,
                                std::string* error);

// Remembers that the remote peer restarted ICE until the next answer is
// made.
class IceRestartAnswerLatch {
 public:
  // True, and the latch set, when |new_desc| is an offer whose ICE
  // credentials differ from |old_desc|'s on some content it does not
  // reject.
  bool CheckForRemoteIceRestart(const SessionDescriptionInterface* old_desc,
                                const SessionDescriptionInterface* new_desc);
  bool Get() const { return restart_; }
  void Reset() { restart_ = false; }

 private:
  bool restart_ = false;
};

}  // namespace webrtc
