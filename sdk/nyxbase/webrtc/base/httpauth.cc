#include "webrtc/base/httpauth.h"

#include <ctype.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <atomic>

#include "webrtc/base/base64.h"
#include "webrtc/base/helpers.h"
#include "webrtc/base/logging.h"
#include "webrtc/base/messagedigest.h"
#include "webrtc/base/socketaddress.h"
#include "webrtc/base/stringencode.h"
#include "webrtc/base/stringutils.h"

namespace rtc {

namespace {

// Every Digest request counts as the first use of the server's nonce: there
// is no counter kept between requests.
const char kDigestNonceCount[] = "00000001";
// Negotiate steps allowed on one state before the exchange is given up.
const size_t kMaxNegotiateSteps = 10;

const ConstantLabel kSecurityErrors[] = {
    KLABEL(SEC_I_COMPLETE_AND_CONTINUE),
    KLABEL(SEC_I_COMPLETE_NEEDED),
    KLABEL(SEC_I_CONTEXT_EXPIRED),
    KLABEL(SEC_I_CONTINUE_NEEDED),
    KLABEL(SEC_I_INCOMPLETE_CREDENTIALS),
    KLABEL(SEC_I_RENEGOTIATE),
    KLABEL(SEC_E_CERT_EXPIRED),
    KLABEL(SEC_E_INCOMPLETE_MESSAGE),
    KLABEL(SEC_E_INSUFFICIENT_MEMORY),
    KLABEL(SEC_E_INTERNAL_ERROR),
    KLABEL(SEC_E_INVALID_HANDLE),
    KLABEL(SEC_E_INVALID_TOKEN),
    KLABEL(SEC_E_LOGON_DENIED),
    KLABEL(SEC_E_NO_AUTHENTICATING_AUTHORITY),
    KLABEL(SEC_E_NO_CREDENTIALS),
    KLABEL(SEC_E_NOT_OWNER),
    KLABEL(SEC_E_OK),
    KLABEL(SEC_E_SECPKG_NOT_FOUND),
    KLABEL(SEC_E_TARGET_UNKNOWN),
    KLABEL(SEC_E_UNKNOWN_CREDENTIALS),
    KLABEL(SEC_E_UNSUPPORTED_FUNCTION),
    KLABEL(SEC_E_UNTRUSTED_ROOT),
    KLABEL(SEC_E_WRONG_PRINCIPAL),
    LASTLABEL};

// A heap buffer for text that holds a password; wiped before it is freed.
class SecretBuffer {
 public:
  explicit SecretBuffer(size_t size) : data_(size, '\0') {}
  ~SecretBuffer() { WipeSecret(data_.data(), data_.size()); }

  char* data() { return data_.data(); }
  size_t size() const { return data_.size(); }

 private:
  std::vector<char> data_;
};

void WipeString(std::string* text) {
  if (!text->empty())
    WipeSecret(&(*text)[0], text->size());
}

// The platform has no security package: every credential request fails as
// it does on Windows when the package is not installed.
class UnavailableSecurityPackage : public HttpSecurityPackage {
 public:
  int32_t AcquireCredentialsHandle(const std::string& /*package*/,
                                   uint32_t /*credential_use*/,
                                   const SecurityIdentity* /*identity*/,
                                   SecurityHandle* /*credential*/) override {
    return SEC_E_SECPKG_NOT_FOUND;
  }
  int32_t InitializeSecurityContext(SecurityHandle* /*credential*/,
                                    SecurityHandle* /*context*/,
                                    const std::string& /*target*/,
                                    uint32_t /*context_requirements*/,
                                    uint32_t /*target_data_rep*/,
                                    const uint8_t* /*input*/,
                                    size_t /*input_len*/,
                                    SecurityHandle* /*new_context*/,
                                    uint8_t* /*output*/,
                                    size_t* output_len) override {
    *output_len = 0;
    return SEC_E_INVALID_HANDLE;
  }
  int32_t CompleteAuthToken(SecurityHandle* /*context*/,
                            uint8_t* /*token*/,
                            size_t* /*token_len*/) override {
    return SEC_E_INVALID_HANDLE;
  }
  int32_t DeleteSecurityContext(SecurityHandle* /*context*/) override {
    return SEC_E_INVALID_HANDLE;
  }
  int32_t FreeCredentialsHandle(SecurityHandle* /*credential*/) override {
    return SEC_E_INVALID_HANDLE;
  }
};

std::atomic<HttpSecurityPackage*> g_security_package{nullptr};
std::atomic<HttpAuthCnonceSource> g_cnonce_source{nullptr};

HttpSecurityPackage* CurrentSecurityPackage() {
  static UnavailableSecurityPackage* const unavailable =
      new UnavailableSecurityPackage;
  HttpSecurityPackage* package = g_security_package.load();
  return package ? package : unavailable;
}

// A client nonce the server cannot predict: 128 random bits as lowercase
// hexadecimal, the length of an MD5 text.
std::string RandomCnonce() {
  std::string cnonce;
  if (!CreateRandomString(32, "0123456789abcdef", 16, &cnonce))
    cnonce.clear();
  return cnonce;
}

bool IsSpace(char c) {
  return isspace(static_cast<unsigned char>(c)) != 0;
}

std::string Md5Hex(const void* data, size_t len) {
  unsigned char digest[16];
  const size_t size =
      ComputeDigest(DIGEST_MD5, data, len, digest, sizeof(digest));
  std::string hex = hex_encode(reinterpret_cast<const char*>(digest), size);
  WipeSecret(digest, sizeof(digest));
  return hex;
}

HttpAuthResult AuthenticateBasic(const std::string& scheme,
                                 const std::string& username,
                                 const CryptString& password,
                                 HttpAuthState*& state,
                                 std::string& response) {
  // A state means our answer was refused.
  if (state || username.empty())
    return HttpAuthResult::Credentials;
  state = new HttpAuthState(scheme);

  const size_t password_len = password.GetLength();
  SecretBuffer credentials(username.size() + password_len + 2);
  memcpy(credentials.data(), username.data(), username.size());
  credentials.data()[username.size()] = ':';
  password.CopyTo(credentials.data() + username.size() + 1, true);

  std::string encoded;
  Base64::Encode(credentials.data(), username.size() + 1 + password_len,
                 &encoded);
  response = scheme;
  response.append(" ");
  response.append(encoded);
  WipeString(&encoded);
  return HttpAuthResult::Response;
}

HttpAuthResult AuthenticateDigest(const HttpAttributeList& args,
                                  const std::string& scheme,
                                  const std::string& method,
                                  const std::string& uri,
                                  const std::string& username,
                                  const CryptString& password,
                                  HttpAuthState*& state,
                                  std::string& response) {
  if (state || username.empty())
    return HttpAuthResult::Credentials;
  state = new HttpAuthState(scheme);

  const HttpAuthCnonceSource source = g_cnonce_source.load();
  const std::string cnonce = source ? source() : RandomCnonce();
  if (cnonce.empty()) {
    // A guessable client nonce would weaken the exchange; better none.
    LOG(LS_ERROR) << "HttpAuthenticate(Digest): no client nonce";
    return HttpAuthResult::Error;
  }

  std::string realm, nonce, qop, opaque;
  FindHttpAttribute(args, "realm", &realm);
  FindHttpAttribute(args, "nonce", &nonce);
  const bool has_qop = FindHttpAttribute(args, "qop", &qop);
  const bool has_opaque = FindHttpAttribute(args, "opaque", &opaque);

  // HA1 = MD5(user ":" realm ":" password).
  const size_t password_len = password.GetLength();
  std::string ha1;
  {
    SecretBuffer a1(username.size() + realm.size() + password_len + 3);
    char* p = a1.data();
    memcpy(p, username.data(), username.size());
    p += username.size();
    *p++ = ':';
    memcpy(p, realm.data(), realm.size());
    p += realm.size();
    *p++ = ':';
    password.CopyTo(p, true);
    ha1 = Md5Hex(a1.data(), a1.size() - 1);
  }
  const std::string ha2 = MD5(method + ":" + uri);

  std::string middle;
  if (has_qop) {
    // Only "auth" is spoken, whatever list the server offers.
    qop = "auth";
    middle = nonce + ":" + kDigestNonceCount + ":" + cnonce + ":" + qop;
  } else {
    middle = nonce;
  }
  std::string a3 = ha1 + ":" + middle + ":" + ha2;
  const std::string digest = MD5(a3);
  WipeString(&a3);
  WipeString(&ha1);

  response = scheme;
  response.append(" username=");
  response.append(QuoteHttpValue(username));
  response.append(", realm=");
  response.append(QuoteHttpValue(realm));
  response.append(", nonce=");
  response.append(QuoteHttpValue(nonce));
  response.append(", uri=");
  response.append(QuoteHttpValue(uri));
  if (has_qop) {
    response.append(", qop=");
    response.append(qop);
    response.append(", nc=");
    response.append(kDigestNonceCount);
    response.append(", cnonce=");
    response.append(QuoteHttpValue(cnonce));
  }
  response.append(", response=\"");
  response.append(digest);
  response.append("\"");
  if (has_opaque) {
    response.append(", opaque=");
    response.append(QuoteHttpValue(opaque));
  }
  return HttpAuthResult::Response;
}

// Copies at most |size| - 1 characters of |text| and a terminator.
uint32_t CopyCut(const char* text, size_t len, char* dest, size_t size) {
  const size_t n = std::min(len, size - 1);
  memcpy(dest, text, n);
  dest[n] = '\0';
  return static_cast<uint32_t>(n);
}

HttpAuthResult AuthenticateNegotiate(const HttpAttributeList& args,
                                     const std::string& scheme,
                                     bool ntlm,
                                     const SocketAddress& server,
                                     const std::string& username,
                                     const CryptString& password,
                                     HttpAuthState*& state,
                                     std::string& response) {
  char spn[256];
  snprintf(spn, sizeof(spn), "HTTP/%s", server.ToString().c_str());

  std::vector<uint8_t> token(HttpSecurityPackage::kMaxTokenSize);
  size_t token_len = token.size();
  bool specified_credentials = !username.empty();
  size_t steps = 0;
  int32_t ret = SEC_E_OK;

  NegotiateAuthState* neg = nullptr;
  if (state) {
    // Only this function makes states for these schemes, and the scheme
    // matched; anything else is not ours to continue.
    neg = dynamic_cast<NegotiateAuthState*>(state);
    if (!neg)
      return HttpAuthResult::Error;
    steps = ++neg->steps;
    if (steps >= kMaxNegotiateSteps) {
      LOG(LS_WARNING)
          << "AsyncHttpsProxySocket::Authenticate(Negotiate) too many retries";
      return HttpAuthResult::Error;
    }

    std::vector<uint8_t> input;
    if (args.size() > 1 &&
        Base64::Decode(args[1].first, Base64::DO_STRICT, &input, nullptr)) {
      ret = neg->package->InitializeSecurityContext(
          &neg->credential, &neg->context, spn,
          HttpSecurityPackage::kContextRequirements,
          HttpSecurityPackage::kNativeDataRep, input.data(), input.size(),
          &neg->context, token.data(), &token_len);
      if (SecurityStatusFailed(ret)) {
        LOG(LS_ERROR) << "InitializeSecurityContext returned: "
                      << SecurityStatusName(ret);
        return HttpAuthResult::Error;
      }
    } else if (neg->specified_credentials) {
      // The server refused the given credentials; try the logged-on
      // user's.
      delete state;
      state = nullptr;
      neg = nullptr;
      specified_credentials = false;
    } else {
      return HttpAuthResult::Credentials;
    }
  }

  if (!neg) {
    HttpSecurityPackage* package = CurrentSecurityPackage();
    SecurityIdentity identity;
    char user_buf[256];
    char domain_buf[16];
    char password_buf[256];
    user_buf[0] = domain_buf[0] = password_buf[0] = '\0';
    if (specified_credentials) {
      const size_t slash = username.find('\\');
      if (slash == std::string::npos) {
        identity.user_length = CopyCut(username.data(), username.size(),
                                       user_buf, sizeof(user_buf));
        identity.domain_length = 0;
      } else {
        identity.domain_length =
            CopyCut(username.data(), slash, domain_buf, sizeof(domain_buf));
        identity.user_length =
            CopyCut(username.data() + slash + 1, username.size() - slash - 1,
                    user_buf, sizeof(user_buf));
      }
      {
        SecretBuffer whole(password.GetLength() + 1);
        password.CopyTo(whole.data(), true);
        identity.password_length = CopyCut(whole.data(), whole.size() - 1,
                                           password_buf, sizeof(password_buf));
      }
      identity.user = user_buf;
      identity.domain = domain_buf;
      identity.password = password_buf;
      identity.flags = SecurityIdentity::kAnsi;
      LOG(LS_VERBOSE) << "Negotiate protocol: Using specified credentials";
    } else {
      LOG(LS_VERBOSE) << "Negotiate protocol: Using default credentials";
    }

    SecurityHandle credential;
    ret = package->AcquireCredentialsHandle(
        ntlm ? "NTLM" : "Negotiate", HttpSecurityPackage::kCredentialOutbound,
        specified_credentials ? &identity : nullptr, &credential);
    WipeSecret(password_buf, sizeof(password_buf));
    if (ret != SEC_E_OK) {
      LOG(LS_ERROR) << "AcquireCredentialsHandle error: "
                    << SecurityStatusName(ret);
      return HttpAuthResult::Ignore;
    }

    SecurityHandle context;
    ret = package->InitializeSecurityContext(
        &credential, nullptr, spn, HttpSecurityPackage::kContextRequirements,
        HttpSecurityPackage::kNativeDataRep, nullptr, 0, &context, token.data(),
        &token_len);
    if (SecurityStatusFailed(ret)) {
      LOG(LS_ERROR) << "InitializeSecurityContext returned: "
                    << SecurityStatusName(ret);
      package->FreeCredentialsHandle(&credential);
      return HttpAuthResult::Ignore;
    }

    neg = new NegotiateAuthState(scheme, package, credential, context);
    neg->specified_credentials = specified_credentials;
    neg->steps = steps;
    state = neg;
  }

  if (ret == SEC_I_COMPLETE_NEEDED || ret == SEC_I_COMPLETE_AND_CONTINUE) {
    const int32_t complete = neg->package->CompleteAuthToken(
        &neg->context, token.data(), &token_len);
    LOG(LS_VERBOSE) << "CompleteAuthToken returned: "
                    << SecurityStatusName(complete);
    if (SecurityStatusFailed(complete))
      return HttpAuthResult::Error;
  }

  // A package cannot have written past the room it was given.
  token_len = std::min(token_len, token.size());
  std::string encoded;
  Base64::Encode(token.data(), token_len, &encoded);
  response = scheme + " " + encoded;
  return HttpAuthResult::Response;
}

}  // namespace

void ParseHttpAttributes(const char* data,
                         size_t len,
                         HttpAttributeList& attributes) {
  attributes.clear();
  size_t pos = 0;
  while (true) {
    while (pos < len && IsSpace(data[pos]))
      ++pos;
    if (pos >= len)
      return;

    // The name ends at white space, or at an "=" that starts a value; "="
    // followed by "=", white space or the end is the padding of a Base64
    // token and stays in the name.
    const size_t start = pos;
    while (pos < len && !IsSpace(data[pos])) {
      if (data[pos] == '=' && pos + 1 < len && !IsSpace(data[pos + 1]) &&
          data[pos + 1] != '=') {
        break;
      }
      ++pos;
    }
    HttpAttribute attribute;
    attribute.first.assign(data + start, pos - start);

    if (pos < len && data[pos] == '=') {
      ++pos;
      std::string& value = attribute.second;
      if (pos >= len) {
        // "=" at the end: an empty value.
      } else if (data[pos] == '"') {
        ++pos;
        while (pos < len) {
          const char c = data[pos++];
          if (c == '\\') {
            if (pos < len)
              value.push_back(data[pos++]);
          } else if (c == '"') {
            break;
          } else {
            value.push_back(c);
          }
        }
      } else {
        while (pos < len && !IsSpace(data[pos]) && data[pos] != ',')
          value.push_back(data[pos++]);
      }
    }
    attributes.push_back(attribute);

    if (pos < len && data[pos] == ',')
      ++pos;
  }
}

bool FindHttpAttribute(const HttpAttributeList& attributes,
                       const std::string& name,
                       std::string* value) {
  for (const HttpAttribute& attribute : attributes) {
    if (attribute.first == name) {
      if (value)
        *value = attribute.second;
      return true;
    }
  }
  return false;
}

std::string QuoteHttpValue(const std::string& value) {
  std::string quoted("\"");
  for (char c : value) {
    if (c == '"' || c == '\\')
      quoted.push_back('\\');
    quoted.push_back(c);
  }
  quoted.push_back('"');
  return quoted;
}

HttpAuthResult HttpAuthenticate(const char* challenge,
                                size_t len,
                                const SocketAddress& server,
                                const std::string& method,
                                const std::string& uri,
                                const std::string& username,
                                const CryptString& password,
                                HttpAuthState*& state,
                                std::string& response,
                                std::string& auth_method) {
  HttpAttributeList args;
  ParseHttpAttributes(challenge, len, args);
  // Without any item there is no scheme; nothing below matches it.
  std::string scheme;
  if (!args.empty()) {
    scheme = args[0].first;
    auth_method = scheme;
  }

  // A challenge of another scheme than the one in progress.
  if (state && state->scheme() != scheme)
    return HttpAuthResult::Ignore;

  if (EqualsIgnoreCase(scheme, "basic"))
    return AuthenticateBasic(scheme, username, password, state, response);
  if (EqualsIgnoreCase(scheme, "digest")) {
    return AuthenticateDigest(args, scheme, method, uri, username, password,
                              state, response);
  }
  const bool negotiate = EqualsIgnoreCase(scheme, "negotiate");
  const bool ntlm = EqualsIgnoreCase(scheme, "ntlm");
  if (negotiate || ntlm) {
    return AuthenticateNegotiate(args, scheme, ntlm, server, username, password,
                                 state, response);
  }
  return HttpAuthResult::Ignore;
}

HttpAuthCnonceSource SetHttpAuthCnonceSourceForTesting(
    HttpAuthCnonceSource source) {
  return g_cnonce_source.exchange(source);
}

std::string SecurityStatusName(int32_t status) {
  return ErrorName(status, kSecurityErrors);
}

HttpSecurityPackage* SetHttpSecurityPackageForTesting(
    HttpSecurityPackage* package) {
  return g_security_package.exchange(package);
}

NegotiateAuthState::NegotiateAuthState(const std::string& scheme,
                                       HttpSecurityPackage* package,
                                       const SecurityHandle& credential,
                                       const SecurityHandle& context)
    : HttpAuthState(scheme),
      package(package),
      credential(credential),
      context(context),
      steps(0),
      specified_credentials(false) {}

NegotiateAuthState::~NegotiateAuthState() {
  package->DeleteSecurityContext(&context);
  package->FreeCredentialsHandle(&credential);
}

}  // namespace rtc
