#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <utility>
#include <vector>

#include "webrtc/base/cryptstring.h"

namespace rtc {

class SocketAddress;

// One item of an HTTP authentication header: a name and a value (empty when
// the item had no "=").
typedef std::pair<std::string, std::string> HttpAttribute;
typedef std::vector<HttpAttribute> HttpAttributeList;

// Splits |data| into its items, in order. A scheme token and a Base64 token
// come out as names without values; a trailing "=" of a Base64 token stays in
// the name.
void ParseHttpAttributes(const char* data,
                         size_t len,
                         HttpAttributeList& attributes);
// The value of the first item named exactly |name| (case-sensitive) goes to
// |value| (may be null); false when there is none.
bool FindHttpAttribute(const HttpAttributeList& attributes,
                       const std::string& name,
                       std::string* value);
// |value| in double quotes, with '"' and '\' inside escaped by a backslash.
std::string QuoteHttpValue(const std::string& value);

enum class HttpAuthResult : int {
  // The credentials line is ready: send it and retry.
  Response = 0,
  // This challenge is not usable; try the next one.
  Ignore = 1,
  // A user name and password are needed, or the ones given were refused.
  Credentials = 2,
  // Give up.
  Error = 3,
};

// What one connection attempt keeps between challenges; the caller owns it
// and deletes it when the attempt ends.
class HttpAuthState {
 public:
  explicit HttpAuthState(const std::string& scheme) : scheme_(scheme) {}
  virtual ~HttpAuthState() {}

  // The scheme exactly as the challenge named it.
  const std::string& scheme() const { return scheme_; }

 private:
  std::string scheme_;
};

// Answers one challenge (for a proxy: a "Proxy-Authenticate" value) of
// |server| to the request |method| |uri|. On Response |response| holds the
// credentials line (for a proxy: the "Proxy-Authorization" value); on any
// other result it is not to be sent. |auth_method| gets the scheme name of
// the challenge. |state| is null on the first challenge of an attempt; this
// function may create, replace or delete it.
HttpAuthResult HttpAuthenticate(const char* challenge,
                                size_t len,
                                const SocketAddress& server,
                                const std::string& method,
                                const std::string& uri,
                                const std::string& username,
                                const CryptString& password,
                                HttpAuthState*& state,
                                std::string& response,
                                std::string& auth_method);

// Where the Digest scheme takes its client nonce: by default 32 random
// lowercase hexadecimal characters. Tests install a fixed one; an empty
// result makes the challenge fail. Returns the source installed before; null
// restores the random one.
typedef std::string (*HttpAuthCnonceSource)();
HttpAuthCnonceSource SetHttpAuthCnonceSourceForTesting(
    HttpAuthCnonceSource source);

// --- Negotiate and NTLM ----------------------------------------------------
//
// These schemes run through a security package with the shape of the
// Windows Security Support Provider Interface. This platform has none: the
// default package answers every credential request with
// SEC_E_SECPKG_NOT_FOUND, so both schemes give Ignore as they do on a
// Windows machine without the package. Tests plug in a scripted package.

// Status codes of the security package. Codes with the top bit set fail.
constexpr int32_t SEC_E_OK = 0;
constexpr int32_t SEC_I_CONTINUE_NEEDED = 0x90312;
constexpr int32_t SEC_I_COMPLETE_NEEDED = 0x90313;
constexpr int32_t SEC_I_COMPLETE_AND_CONTINUE = 0x90314;
constexpr int32_t SEC_I_CONTEXT_EXPIRED = 0x90317;
constexpr int32_t SEC_I_INCOMPLETE_CREDENTIALS = 0x90320;
constexpr int32_t SEC_I_RENEGOTIATE = 0x90321;
constexpr int32_t SEC_E_INSUFFICIENT_MEMORY = static_cast<int32_t>(0x80090300);
constexpr int32_t SEC_E_INVALID_HANDLE = static_cast<int32_t>(0x80090301);
constexpr int32_t SEC_E_UNSUPPORTED_FUNCTION = static_cast<int32_t>(0x80090302);
constexpr int32_t SEC_E_TARGET_UNKNOWN = static_cast<int32_t>(0x80090303);
constexpr int32_t SEC_E_INTERNAL_ERROR = static_cast<int32_t>(0x80090304);
constexpr int32_t SEC_E_SECPKG_NOT_FOUND = static_cast<int32_t>(0x80090305);
constexpr int32_t SEC_E_NOT_OWNER = static_cast<int32_t>(0x80090306);
constexpr int32_t SEC_E_INVALID_TOKEN = static_cast<int32_t>(0x80090308);
constexpr int32_t SEC_E_LOGON_DENIED = static_cast<int32_t>(0x8009030C);
constexpr int32_t SEC_E_UNKNOWN_CREDENTIALS = static_cast<int32_t>(0x8009030D);
constexpr int32_t SEC_E_NO_CREDENTIALS = static_cast<int32_t>(0x8009030E);
constexpr int32_t SEC_E_NO_AUTHENTICATING_AUTHORITY =
    static_cast<int32_t>(0x80090311);
constexpr int32_t SEC_E_INCOMPLETE_MESSAGE = static_cast<int32_t>(0x80090318);
constexpr int32_t SEC_E_WRONG_PRINCIPAL = static_cast<int32_t>(0x80090322);
constexpr int32_t SEC_E_UNTRUSTED_ROOT = static_cast<int32_t>(0x80090325);
constexpr int32_t SEC_E_CERT_EXPIRED = static_cast<int32_t>(0x80090328);

inline bool SecurityStatusFailed(int32_t status) {
  return status < 0;
}

// The log name of a status: the constant's name, "No error" for 0,
// "0x%08x" for other codes.
std::string SecurityStatusName(int32_t status);

// A credential or security-context handle of the package.
struct SecurityHandle {
  uint32_t lower = 0;
  uint32_t upper = 0;
};

// Explicit credentials for the package: NUL-terminated 8-bit texts with
// their lengths (without the terminator).
struct SecurityIdentity {
  // The only flag in use: the texts are ANSI.
  static constexpr uint32_t kAnsi = 1;

  const char* user = nullptr;
  uint32_t user_length = 0;
  const char* domain = nullptr;
  uint32_t domain_length = 0;
  const char* password = nullptr;
  uint32_t password_length = 0;
  uint32_t flags = 0;
};

class HttpSecurityPackage {
 public:
  // Outbound use of a credential.
  static constexpr uint32_t kCredentialOutbound = 2;
  // Replay detect, sequence detect, confidentiality.
  static constexpr uint32_t kContextRequirements = 0x1C;
  // Native data representation.
  static constexpr uint32_t kNativeDataRep = 0x10;
  // Room for the output token of one step.
  static constexpr size_t kMaxTokenSize = 12000;

  virtual ~HttpSecurityPackage() {}

  // A credential for |package| ("Negotiate" or "NTLM"): with |identity|, or
  // the logged-on user's when it is null. The identity's texts are only
  // valid during the call.
  virtual int32_t AcquireCredentialsHandle(const std::string& package,
                                           uint32_t credential_use,
                                           const SecurityIdentity* identity,
                                           SecurityHandle* credential) = 0;
  // One step of the exchange with the service |target|. |context| is null on
  // the first step, as is |input|; the new context goes to |new_context|.
  // The output token is written to |output|, which has room for
  // |*output_len| bytes; |*output_len| then gets the bytes written.
  virtual int32_t InitializeSecurityContext(SecurityHandle* credential,
                                            SecurityHandle* context,
                                            const std::string& target,
                                            uint32_t context_requirements,
                                            uint32_t target_data_rep,
                                            const uint8_t* input,
                                            size_t input_len,
                                            SecurityHandle* new_context,
                                            uint8_t* output,
                                            size_t* output_len) = 0;
  // Completes the output token of the last step in place.
  virtual int32_t CompleteAuthToken(SecurityHandle* context,
                                    uint8_t* token,
                                    size_t* token_len) = 0;
  virtual int32_t DeleteSecurityContext(SecurityHandle* context) = 0;
  virtual int32_t FreeCredentialsHandle(SecurityHandle* credential) = 0;
};

// Installs |package| for the Negotiate and NTLM schemes and returns the one
// installed before; null restores the default (unavailable) package. The
// caller keeps ownership and keeps the package alive while states made with
// it exist.
HttpSecurityPackage* SetHttpSecurityPackageForTesting(
    HttpSecurityPackage* package);

// The state of a Negotiate or NTLM exchange: the package's credential and
// context, released when the state is deleted.
class NegotiateAuthState : public HttpAuthState {
 public:
  NegotiateAuthState(const std::string& scheme,
                     HttpSecurityPackage* package,
                     const SecurityHandle& credential,
                     const SecurityHandle& context);
  ~NegotiateAuthState() override;

  HttpSecurityPackage* package;
  SecurityHandle credential;
  SecurityHandle context;
  // Challenges answered with this state.
  size_t steps;
  // The credential was acquired with the caller's user name and password,
  // not with the logged-on user's.
  bool specified_credentials;
};

}  // namespace rtc
