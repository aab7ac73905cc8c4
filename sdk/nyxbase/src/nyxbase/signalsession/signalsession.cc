/*
 * Builds a signalling session for the chosen transport and hands it out behind the common
 * interface. The caller gets an idle, reference-counted object and connects it later.
 */
#include "src/nyxbase/signalsession/signalsession.h"

#include <new>

#include "src/nyxbase/signalsession/signalsessionimp.h"
#include "src/nyxbase/signalsession/signalsessionimpudp.h"

namespace rtcimp {

SignalSession::SignalSession() = default;
SignalSession::SignalSession(const SignalSession&) = default;
SignalSession& SignalSession::operator=(const SignalSession&) = default;
SignalSession::~SignalSession() = default;

rtcbase::scoped_refptr<SignalSession> SignalSession::Create(
    const std::string& roomId,
    const std::string& accessToken,
    const bool& isCluster,
    const std::string& signalVersion,
    bool autodetectProxy,
    bool tcp) {
  SignalSession* session;
  if (tcp) {
    rtcbase::RefCountedObject<SignalSessionImp>* s =
        new (std::nothrow) rtcbase::RefCountedObject<SignalSessionImp>(
            roomId, accessToken, isCluster, signalVersion, autodetectProxy);
    // A failed nothrow allocation gives null: init is skipped and the caller receives an empty
    // reference, which it must check. init is called through the concrete type, before the pointer
    // is narrowed to the interface.
    if (s)
      s->init("", 0);
    session = s;
  } else {
    rtcbase::RefCountedObject<SignalSessionImpUDP>* s =
        new (std::nothrow) rtcbase::RefCountedObject<SignalSessionImpUDP>(
            roomId, accessToken, isCluster, signalVersion, autodetectProxy);
    if (s)
      s->init("", 0);
    session = s;
  }
  return rtcbase::scoped_refptr<SignalSession>(session);
}

}  // namespace rtcimp
