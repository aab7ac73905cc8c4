#include "webrtc/base/httpauth.h"

#include <string.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/base/base64.h"
#include "webrtc/base/helpers.h"
#include "webrtc/base/messagedigest.h"
#include "webrtc/base/socketaddress.h"
#include "webrtc/base/testing/log_capture.h"

namespace rtc {
namespace {

CryptString Password(const std::string& text) {
  return CryptString(MemoryCryptStringImpl(text.data(), text.size()));
}

// --- Attribute lists -------------------------------------------------------

struct ParseCase {
  const char* input;
  HttpAttributeList expected;
};

class HttpAttributeParseTest : public testing::TestWithParam<ParseCase> {};

TEST_P(HttpAttributeParseTest, SplitsIntoItems) {
  const ParseCase& c = GetParam();
  HttpAttributeList attributes = {{"stale", "item"}};
  ParseHttpAttributes(c.input, strlen(c.input), attributes);
  EXPECT_EQ(c.expected, attributes) << "input: " << c.input;
}

INSTANTIATE_TEST_SUITE_P(
    Items,
    HttpAttributeParseTest,
    testing::Values(
        ParseCase{"", {}},
        ParseCase{" \t ", {}},
        ParseCase{"Digest realm=\"r\", nonce=\"n\", qop=\"auth,auth-int\", "
                  "opaque=\"o\"",
                  {{"Digest", ""},
                   {"realm", "r"},
                   {"nonce", "n"},
                   {"qop", "auth,auth-int"},
                   {"opaque", "o"}}},
        // Base64 padding stays in the token, at the end and before a space.
        ParseCase{"Negotiate YWJjZA==", {{"Negotiate", ""}, {"YWJjZA==", ""}}},
        ParseCase{"NTLM YWJjZGU= x",
                  {{"NTLM", ""}, {"YWJjZGU=", ""}, {"x", ""}}},
        // Unquoted values run to a comma or white space.
        ParseCase{"a=1,b=2 c=3", {{"a", "1"}, {"b", "2"}, {"c", "3"}}},
        // Escapes inside quotes are taken literally.
        ParseCase{"realm=\"a \\\"q\\\" \\\\b\"", {{"realm", "a \"q\" \\b"}}},
        // An unterminated quote, or a backslash at the very end, ends the
        // value at the end of the text.
        ParseCase{"realm=\"open ended", {{"realm", "open ended"}}},
        ParseCase{"realm=\"x\\", {{"realm", "x"}}},
        // "=" followed by white space does not start a value.
        ParseCase{"name= value", {{"name=", ""}, {"value", ""}}},
        // One comma after an item is skipped, a second one is an item.
        ParseCase{"a=1,,b", {{"a", "1"}, {",b", ""}}}));

TEST(HttpQuoteTest, EscapesQuotesAndBackslashesAndRoundTrips) {
  EXPECT_EQ("\"\"", QuoteHttpValue(""));
  EXPECT_EQ("\"plain\"", QuoteHttpValue("plain"));
  EXPECT_EQ("\"a \\\"b\\\" \\\\c\"", QuoteHttpValue("a \"b\" \\c"));

  for (const std::string value : {"", "x y, z", "q\"q", "\\\\", "end\\"}) {
    const std::string text = "v=" + QuoteHttpValue(value);
    HttpAttributeList attributes;
    ParseHttpAttributes(text.data(), text.size(), attributes);
    ASSERT_EQ(1u, attributes.size()) << text;
    EXPECT_EQ(value, attributes[0].second) << text;
  }
}

TEST(HttpFindAttributeTest, FirstExactNameWins) {
  const HttpAttributeList attributes = {
      {"Realm", "upper"}, {"realm", "first"}, {"realm", "second"}};
  std::string value;
  EXPECT_TRUE(FindHttpAttribute(attributes, "realm", &value));
  EXPECT_EQ("first", value);
  EXPECT_TRUE(FindHttpAttribute(attributes, "Realm", nullptr));
  EXPECT_FALSE(FindHttpAttribute(attributes, "REALM", &value));
  EXPECT_EQ("first", value);
}

// --- Scheme dispatch, Basic and Digest --------------------------------------

class HttpAuthTest : public testing::Test {
 protected:
  ~HttpAuthTest() override { delete state_; }

  HttpAuthResult Authenticate(const std::string& challenge,
                              const std::string& user = "alice",
                              const std::string& password = "secret",
                              const std::string& method = "CONNECT",
                              const std::string& uri = "/") {
    response_.clear();
    return HttpAuthenticate(challenge.data(), challenge.size(), server_, method,
                            uri, user, Password(password), state_, response_,
                            scheme_);
  }

  const SocketAddress server_{"10.0.0.1", 3128};
  HttpAuthState* state_ = nullptr;
  std::string response_;
  std::string scheme_ = "untouched";
};

struct BasicCase {
  const char* challenge;
  const char* user;
  const char* password;
  const char* line;
};

class HttpBasicAuthTest : public HttpAuthTest,
                          public testing::WithParamInterface<BasicCase> {};

TEST_P(HttpBasicAuthTest, AnswersWithBase64OfUserColonPassword) {
  const BasicCase& c = GetParam();
  ASSERT_EQ(HttpAuthResult::Response,
            Authenticate(c.challenge, c.user, c.password));
  EXPECT_EQ(c.line, response_);
  ASSERT_NE(nullptr, state_);
  EXPECT_EQ(scheme_, state_->scheme());

  // The same challenge again means the answer was refused.
  EXPECT_EQ(HttpAuthResult::Credentials,
            Authenticate(c.challenge, c.user, c.password));
}

INSTANTIATE_TEST_SUITE_P(
    Lines,
    HttpBasicAuthTest,
    testing::Values(BasicCase{"Basic realm=\"proxy\"", "alice", "secret",
                              "Basic YWxpY2U6c2VjcmV0"},
                    // The scheme is echoed as the server wrote it.
                    BasicCase{"basic", "alice", "secret",
                              "basic YWxpY2U6c2VjcmV0"},
                    BasicCase{"BASIC realm=x", "alice", "", "BASIC YWxpY2U6"}));

TEST_F(HttpAuthTest, BasicAndDigestWithoutUserAskForCredentials) {
  EXPECT_EQ(HttpAuthResult::Credentials, Authenticate("Basic", ""));
  EXPECT_EQ(HttpAuthResult::Credentials,
            Authenticate("Digest realm=r, nonce=n", ""));
  EXPECT_EQ(nullptr, state_);
  EXPECT_EQ("Digest", scheme_);
}

TEST_F(HttpAuthTest, UnusableChallengesAreIgnored) {
  // No scheme at all: the scheme out-text stays.
  EXPECT_EQ(HttpAuthResult::Ignore, Authenticate("   "));
  EXPECT_EQ("untouched", scheme_);

  EXPECT_EQ(HttpAuthResult::Ignore, Authenticate("Bearer realm=\"api\""));
  EXPECT_EQ("Bearer", scheme_);
  EXPECT_EQ(nullptr, state_);

  // A challenge of another scheme than the one in progress, compared
  // exactly.
  state_ = new HttpAuthState("NTLM");
  EXPECT_EQ(HttpAuthResult::Ignore, Authenticate("Basic realm=x"));
  delete state_;
  state_ = new HttpAuthState("basic");
  EXPECT_EQ(HttpAuthResult::Ignore, Authenticate("Basic realm=x"));
  EXPECT_EQ("basic", state_->scheme());
}

class HttpDigestAuthTest : public HttpAuthTest {
 protected:
  HttpDigestAuthTest() {
    previous_ = SetHttpAuthCnonceSourceForTesting(&FixedCnonce);
  }
  ~HttpDigestAuthTest() override {
    SetHttpAuthCnonceSourceForTesting(previous_);
  }

  static std::string FixedCnonce() { return "0a4f113b"; }

  HttpAuthCnonceSource previous_;
};

TEST_F(HttpDigestAuthTest, MatchesTheRfc2617Example) {
  ASSERT_EQ(HttpAuthResult::Response,
            Authenticate("Digest realm=\"testrealm@host.com\", "
                         "qop=\"auth,auth-int\", "
                         "nonce=\"dcd98b7102dd2f0e8b11d0f600bfb0c093\", "
                         "opaque=\"5ccc069c403ebaf9f0171e9517f40e41\"",
                         "Mufasa", "Circle Of Life", "GET", "/dir/index.html"));
  EXPECT_EQ(
      "Digest username=\"Mufasa\", realm=\"testrealm@host.com\", "
      "nonce=\"dcd98b7102dd2f0e8b11d0f600bfb0c093\", uri=\"/dir/index.html\", "
      "qop=auth, nc=00000001, cnonce=\"0a4f113b\", "
      "response=\"6629fae49393a05397450978507c4ef1\", "
      "opaque=\"5ccc069c403ebaf9f0171e9517f40e41\"",
      response_);
  ASSERT_NE(nullptr, state_);
  EXPECT_EQ(HttpAuthResult::Credentials,
            Authenticate("Digest realm=\"testrealm@host.com\", nonce=\"x\"",
                         "Mufasa", "Circle Of Life"));
}

TEST_F(HttpDigestAuthTest, WithoutQopHashesTheNonceAlone) {
  // MD5(HA1 ":" nonce ":" HA2) with the RFC's user, realm and password.
  ASSERT_EQ(HttpAuthResult::Response,
            Authenticate("Digest realm=\"testrealm@host.com\", "
                         "nonce=\"dcd98b7102dd2f0e8b11d0f600bfb0c093\"",
                         "Mufasa", "Circle Of Life", "GET", "/dir/index.html"));
  EXPECT_EQ(
      "Digest username=\"Mufasa\", realm=\"testrealm@host.com\", "
      "nonce=\"dcd98b7102dd2f0e8b11d0f600bfb0c093\", uri=\"/dir/index.html\", "
      "response=\"670fd8c2df070c60b045671b8b24ff02\"",
      response_);
}

TEST_F(HttpDigestAuthTest, OffersOnlyAuthAndRequotesValues) {
  ASSERT_EQ(HttpAuthResult::Response,
            Authenticate("Digest realm=\"a \\\"quoted\\\" \\\\realm\", "
                         "nonce=n1, qop=\"auth-int\"",
                         "bob", "pw"));
  EXPECT_NE(
      std::string::npos,
      response_.find("realm=\"a \\\"quoted\\\" \\\\realm\", nonce=\"n1\""))
      << response_;
  EXPECT_NE(std::string::npos, response_.find(", qop=auth, nc=00000001, "))
      << response_;

  // The hash is over the unescaped realm (checked without qop).
  delete state_;
  state_ = nullptr;
  ASSERT_EQ(HttpAuthResult::Response,
            Authenticate("Digest realm=\"a \\\"quoted\\\" \\\\realm\", "
                         "nonce=n1",
                         "bob", "pw"));
  EXPECT_NE(std::string::npos,
            response_.find("response=\"472b1350946332a9f3c7d2ba1818aa8d\""))
      << response_;
}

// A generator that always fails.
class BrokenRandom : public RandomGenerator {
 public:
  bool Init(const void*, size_t) override { return true; }
  bool Generate(void*, size_t) override { return false; }
};

std::string CnonceOf(const std::string& line) {
  const std::string key = "cnonce=\"";
  const size_t start = line.find(key);
  if (start == std::string::npos)
    return std::string();
  return line.substr(start + key.size(),
                     line.find('"', start + key.size()) - start - key.size());
}

TEST_F(HttpAuthTest, DigestClientNonceIsRandom) {
  const std::string challenge = "Digest realm=r, nonce=n, qop=auth";
  ASSERT_EQ(HttpAuthResult::Response, Authenticate(challenge));
  const std::string first = CnonceOf(response_);
  delete state_;
  state_ = nullptr;
  ASSERT_EQ(HttpAuthResult::Response, Authenticate(challenge));
  const std::string second = CnonceOf(response_);

  EXPECT_EQ(32u, first.size());
  EXPECT_EQ(std::string::npos, first.find_first_not_of("0123456789abcdef"));
  EXPECT_NE(first, second);

  // Without randomness there is no answer rather than a guessable one.
  delete state_;
  state_ = nullptr;
  BrokenRandom broken;
  RandomGenerator* previous = SetRandomGeneratorForTesting(&broken);
  EXPECT_EQ(HttpAuthResult::Error, Authenticate(challenge));
  SetRandomGeneratorForTesting(previous);
}

// --- Negotiate and NTLM -----------------------------------------------------

TEST(HttpNegotiateUnavailableTest, IgnoredWithoutASecurityPackage) {
  for (const std::string scheme : {"Negotiate", "NTLM"}) {
    LogCapture capture(LS_VERBOSE);
    HttpAuthState* state = nullptr;
    std::string response, auth_method;
    EXPECT_EQ(HttpAuthResult::Ignore,
              HttpAuthenticate(scheme.data(), scheme.size(),
                               SocketAddress("10.0.0.1", 3128), "CONNECT", "/",
                               "alice", Password("pw"), state, response,
                               auth_method));
    EXPECT_EQ(nullptr, state);
    EXPECT_TRUE(
        capture.Contains("AcquireCredentialsHandle error: "
                         "SEC_E_SECPKG_NOT_FOUND"));
  }
}

TEST(HttpNegotiateStatusTest, NamesStatusesForLogs) {
  EXPECT_EQ("No error", SecurityStatusName(SEC_E_OK));
  EXPECT_EQ("SEC_I_COMPLETE_NEEDED", SecurityStatusName(0x90313));
  EXPECT_EQ("SEC_E_LOGON_DENIED",
            SecurityStatusName(static_cast<int32_t>(0x8009030C)));
  EXPECT_EQ("0x80091234", SecurityStatusName(static_cast<int32_t>(0x80091234)));
}

// A security package that answers from a script and records every call.
class ScriptedSecurityPackage : public HttpSecurityPackage {
 public:
  struct Acquire {
    std::string package;
    uint32_t use;
    bool has_identity;
    std::string user, domain, password;
    uint32_t flags;
  };
  struct Initialize {
    SecurityHandle credential;
    bool has_context;
    SecurityHandle context;
    std::string target;
    uint32_t requirements, data_rep;
    bool has_input;
    std::string input;
    size_t capacity;
  };
  struct Step {
    int32_t status;
    std::string token;
  };

  int32_t AcquireCredentialsHandle(const std::string& package,
                                   uint32_t use,
                                   const SecurityIdentity* identity,
                                   SecurityHandle* credential) override {
    Acquire call{package, use, identity != nullptr, "", "", "", 0};
    if (identity) {
      call.user.assign(identity->user, identity->user_length);
      call.domain.assign(identity->domain, identity->domain_length);
      call.password.assign(identity->password, identity->password_length);
      call.flags = identity->flags;
      EXPECT_EQ('\0', identity->user[identity->user_length]);
      EXPECT_EQ('\0', identity->domain[identity->domain_length]);
      EXPECT_EQ('\0', identity->password[identity->password_length]);
    }
    acquired.push_back(call);
    if (acquire_status == SEC_E_OK)
      *credential = SecurityHandle{next_handle++, 0xC};
    return acquire_status;
  }

  int32_t InitializeSecurityContext(SecurityHandle* credential,
                                    SecurityHandle* context,
                                    const std::string& target,
                                    uint32_t requirements,
                                    uint32_t data_rep,
                                    const uint8_t* input,
                                    size_t input_len,
                                    SecurityHandle* new_context,
                                    uint8_t* output,
                                    size_t* output_len) override {
    Initialize call{*credential,
                    context != nullptr,
                    context ? *context : SecurityHandle(),
                    target,
                    requirements,
                    data_rep,
                    input != nullptr,
                    std::string(reinterpret_cast<const char*>(input),
                                input ? input_len : 0),
                    *output_len};
    initialized.push_back(call);
    if (script.empty()) {
      *output_len = 0;
      return SEC_E_INTERNAL_ERROR;
    }
    const Step step = script.front();
    script.pop_front();
    if (!SecurityStatusFailed(step.status))
      *new_context = SecurityHandle{next_handle++, 0xD};
    *output_len = std::min(*output_len, step.token.size());
    memcpy(output, step.token.data(), *output_len);
    return step.status;
  }

  int32_t CompleteAuthToken(SecurityHandle* /*context*/,
                            uint8_t* token,
                            size_t* token_len) override {
    ++completed;
    memcpy(token + *token_len, "+done", 5);
    *token_len += 5;
    return complete_status;
  }

  int32_t DeleteSecurityContext(SecurityHandle* context) override {
    deleted_contexts.push_back(context->lower);
    return SEC_E_OK;
  }
  int32_t FreeCredentialsHandle(SecurityHandle* credential) override {
    freed_credentials.push_back(credential->lower);
    return SEC_E_OK;
  }

  int32_t acquire_status = SEC_E_OK;
  int32_t complete_status = SEC_E_OK;
  std::deque<Step> script;
  std::vector<Acquire> acquired;
  std::vector<Initialize> initialized;
  int completed = 0;
  std::vector<uint32_t> deleted_contexts;
  std::vector<uint32_t> freed_credentials;
  uint32_t next_handle = 1;
};

class HttpNegotiateAuthTest : public HttpAuthTest {
 protected:
  HttpNegotiateAuthTest() {
    previous_ = SetHttpSecurityPackageForTesting(&package_);
  }
  ~HttpNegotiateAuthTest() override {
    // States release their handles through the package they were made with.
    delete state_;
    state_ = nullptr;
    SetHttpSecurityPackageForTesting(previous_);
  }

  void Script(int32_t status, const std::string& token) {
    package_.script.push_back({status, token});
  }

  NegotiateAuthState* Negotiate() {
    return static_cast<NegotiateAuthState*>(state_);
  }

  // "Negotiate <base64 of |token|>".
  static std::string Challenge(const std::string& token,
                               const std::string& scheme = "Negotiate") {
    return scheme + " " + Base64::Encode(token);
  }

  ScriptedSecurityPackage package_;
  HttpSecurityPackage* previous_;
};

TEST_F(HttpNegotiateAuthTest, FirstLegAcquiresSpecifiedCredentials) {
  struct {
    const char* scheme;
    const char* package;
  } cases[] = {{"Negotiate", "Negotiate"}, {"NTLM", "NTLM"}, {"ntlm", "NTLM"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scheme);
    delete state_;
    state_ = nullptr;
    package_.acquired.clear();
    package_.initialized.clear();
    Script(SEC_I_CONTINUE_NEEDED, "TOKEN1");
    LogCapture capture(LS_VERBOSE);

    ASSERT_EQ(HttpAuthResult::Response,
              Authenticate(c.scheme, "CORP\\alice", "pw"));
    EXPECT_EQ(std::string(c.scheme) + " VE9LRU4x", response_);
    EXPECT_TRUE(
        capture.Contains("Negotiate protocol: Using specified credentials"));

    ASSERT_EQ(1u, package_.acquired.size());
    const ScriptedSecurityPackage::Acquire& acquire = package_.acquired[0];
    EXPECT_EQ(c.package, acquire.package);
    EXPECT_EQ(2u, acquire.use);
    ASSERT_TRUE(acquire.has_identity);
    EXPECT_EQ("alice", acquire.user);
    EXPECT_EQ("CORP", acquire.domain);
    EXPECT_EQ("pw", acquire.password);
    EXPECT_EQ(1u, acquire.flags);

    ASSERT_EQ(1u, package_.initialized.size());
    const ScriptedSecurityPackage::Initialize& init = package_.initialized[0];
    EXPECT_FALSE(init.has_context);
    EXPECT_FALSE(init.has_input);
    EXPECT_EQ("HTTP/10.0.0.1:3128", init.target);
    EXPECT_EQ(0x1Cu, init.requirements);
    EXPECT_EQ(0x10u, init.data_rep);
    EXPECT_EQ(12000u, init.capacity);

    ASSERT_NE(nullptr, Negotiate());
    EXPECT_EQ(c.scheme, Negotiate()->scheme());
    EXPECT_EQ(0u, Negotiate()->steps);
    EXPECT_TRUE(Negotiate()->specified_credentials);
  }
}

TEST_F(HttpNegotiateAuthTest, IdentitySplitsDomainAndCutsLongTexts) {
  struct {
    std::string username;
    std::string password;
    std::string domain;
    std::string user;
    size_t password_length;
  } cases[] = {
      {"alice", "pw", "", "alice", 2},
      {"A\\B\\c", "pw", "A", "B\\c", 2},
      {std::string(20, 'D') + "\\u", "pw", std::string(15, 'D'), "u", 2},
      {std::string(300, 'u'), std::string(300, 'p'), "", std::string(255, 'u'),
       255},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.username);
    delete state_;
    state_ = nullptr;
    package_.acquired.clear();
    Script(SEC_I_CONTINUE_NEEDED, "T");
    ASSERT_EQ(HttpAuthResult::Response,
              Authenticate("NTLM", c.username, c.password));
    ASSERT_EQ(1u, package_.acquired.size());
    EXPECT_EQ(c.domain, package_.acquired[0].domain);
    EXPECT_EQ(c.user, package_.acquired[0].user);
    EXPECT_EQ(c.password.substr(0, c.password_length),
              package_.acquired[0].password);
  }
}

TEST_F(HttpNegotiateAuthTest, ChallengeLegContinuesTheContext) {
  Script(SEC_I_CONTINUE_NEEDED, "TOKEN1");
  Script(SEC_E_OK, "TOKEN2");
  ASSERT_EQ(HttpAuthResult::Response, Authenticate("Negotiate"));
  ASSERT_NE(nullptr, Negotiate());
  const SecurityHandle credential = Negotiate()->credential;
  const SecurityHandle first_context = Negotiate()->context;

  ASSERT_EQ(HttpAuthResult::Response, Authenticate(Challenge("CHALLENGE")));
  EXPECT_EQ("Negotiate " + Base64::Encode("TOKEN2"), response_);
  ASSERT_EQ(2u, package_.initialized.size());
  const ScriptedSecurityPackage::Initialize& init = package_.initialized[1];
  EXPECT_EQ(credential.lower, init.credential.lower);
  ASSERT_TRUE(init.has_context);
  EXPECT_EQ(first_context.lower, init.context.lower);
  EXPECT_EQ("CHALLENGE", init.input);
  EXPECT_EQ(1u, Negotiate()->steps);
  // No new credential for a later step.
  EXPECT_EQ(1u, package_.acquired.size());

  // The new context went back into the state; deleting the state releases
  // it and the credential.
  const uint32_t last_context = Negotiate()->context.lower;
  EXPECT_NE(first_context.lower, last_context);
  delete state_;
  state_ = nullptr;
  EXPECT_EQ(std::vector<uint32_t>{last_context}, package_.deleted_contexts);
  EXPECT_EQ(std::vector<uint32_t>{credential.lower},
            package_.freed_credentials);
}

TEST_F(HttpNegotiateAuthTest, CompletesTheTokenWhenThePackageAsks) {
  struct {
    int32_t status;
    int32_t complete_status;
    HttpAuthResult result;
    int completed;
    const char* log;
  } cases[] = {
      {SEC_I_COMPLETE_NEEDED, SEC_E_OK, HttpAuthResult::Response, 1,
       "CompleteAuthToken returned: No error"},
      {SEC_I_COMPLETE_AND_CONTINUE, SEC_E_OK, HttpAuthResult::Response, 1,
       "CompleteAuthToken returned: No error"},
      {SEC_I_COMPLETE_NEEDED, SEC_E_INVALID_TOKEN, HttpAuthResult::Error, 1,
       "CompleteAuthToken returned: SEC_E_INVALID_TOKEN"},
      {SEC_I_CONTINUE_NEEDED, SEC_E_INVALID_TOKEN, HttpAuthResult::Response, 0,
       nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(SecurityStatusName(c.status));
    delete state_;
    state_ = nullptr;
    package_.completed = 0;
    package_.complete_status = c.complete_status;
    Script(c.status, "TOK");
    LogCapture capture(LS_VERBOSE);
    EXPECT_EQ(c.result, Authenticate("Negotiate"));
    EXPECT_EQ(c.completed, package_.completed);
    if (c.log) {
      EXPECT_TRUE(capture.Contains(c.log));
    }
    if (c.result == HttpAuthResult::Response) {
      EXPECT_EQ("Negotiate " + Base64::Encode(c.completed ? "TOK+done" : "TOK"),
                response_);
    }
  }
}

TEST_F(HttpNegotiateAuthTest, FirstStepFailuresAreIgnoredLaterOnesAreErrors) {
  {
    LogCapture capture(LS_VERBOSE);
    package_.acquire_status = SEC_E_NO_CREDENTIALS;
    EXPECT_EQ(HttpAuthResult::Ignore, Authenticate("Negotiate"));
    EXPECT_EQ(nullptr, state_);
    EXPECT_TRUE(capture.Contains(
        "AcquireCredentialsHandle error: SEC_E_NO_CREDENTIALS"));
    package_.acquire_status = SEC_E_OK;
  }
  {
    LogCapture capture(LS_VERBOSE);
    Script(SEC_E_TARGET_UNKNOWN, "");
    EXPECT_EQ(HttpAuthResult::Ignore, Authenticate("Negotiate"));
    EXPECT_EQ(nullptr, state_);
    EXPECT_TRUE(capture.Contains(
        "InitializeSecurityContext returned: SEC_E_TARGET_UNKNOWN"));
    // The credential acquired for the failed step is released.
    EXPECT_EQ(1u, package_.freed_credentials.size());
  }
  {
    LogCapture capture(LS_VERBOSE);
    Script(SEC_I_CONTINUE_NEEDED, "TOKEN1");
    Script(SEC_E_LOGON_DENIED, "");
    ASSERT_EQ(HttpAuthResult::Response, Authenticate("Negotiate"));
    EXPECT_EQ(HttpAuthResult::Error, Authenticate(Challenge("CHALLENGE")));
    EXPECT_TRUE(capture.Contains(
        "InitializeSecurityContext returned: SEC_E_LOGON_DENIED"));
  }
}

TEST_F(HttpNegotiateAuthTest, RefusedCredentialsFallBackToDefaultOnce) {
  // A bare challenge and one whose token is not strict Base64 both mean the
  // server refused the last answer.
  for (const std::string refusal : {"Negotiate", "Negotiate not*base64"}) {
    SCOPED_TRACE(refusal);
    delete state_;
    state_ = nullptr;
    package_.acquired.clear();
    package_.freed_credentials.clear();
    Script(SEC_I_CONTINUE_NEEDED, "TOKEN1");
    Script(SEC_I_CONTINUE_NEEDED, "TOKEN2");
    ASSERT_EQ(HttpAuthResult::Response, Authenticate("Negotiate"));
    const uint32_t first_credential = Negotiate()->credential.lower;

    LogCapture capture(LS_VERBOSE);
    ASSERT_EQ(HttpAuthResult::Response, Authenticate(refusal));
    EXPECT_EQ("Negotiate " + Base64::Encode("TOKEN2"), response_);
    EXPECT_TRUE(
        capture.Contains("Negotiate protocol: Using default credentials"));
    ASSERT_EQ(2u, package_.acquired.size());
    EXPECT_FALSE(package_.acquired[1].has_identity);
    EXPECT_EQ(std::vector<uint32_t>{first_credential},
              package_.freed_credentials);
    ASSERT_NE(nullptr, Negotiate());
    EXPECT_FALSE(Negotiate()->specified_credentials);
    EXPECT_EQ(1u, Negotiate()->steps);

    // Refused again with the default credentials: ask the user.
    EXPECT_EQ(HttpAuthResult::Credentials, Authenticate(refusal));
  }
}

TEST_F(HttpNegotiateAuthTest, TenthChallengeOnOneStateGivesUp) {
  Script(SEC_I_CONTINUE_NEEDED, "TOKEN1");
  ASSERT_EQ(HttpAuthResult::Response, Authenticate("Negotiate"));
  for (int i = 1; i <= 9; ++i) {
    Script(SEC_I_CONTINUE_NEEDED, "MORE");
    ASSERT_EQ(HttpAuthResult::Response, Authenticate(Challenge("C")))
        << "step " << i;
  }
  LogCapture capture(LS_VERBOSE);
  EXPECT_EQ(HttpAuthResult::Error, Authenticate(Challenge("C")));
  EXPECT_TRUE(capture.Contains(
      "AsyncHttpsProxySocket::Authenticate(Negotiate) too many retries"));
  EXPECT_EQ(10u, Negotiate()->steps);
}

TEST_F(HttpNegotiateAuthTest, NoPasswordReachesALogLine) {
  const std::string secret = "Zebra-Secret-42";
  LogCapture capture(LS_SENSITIVE);
  SetHttpAuthCnonceSourceForTesting(nullptr);

  Authenticate("Basic", "alice", secret);
  delete state_;
  state_ = nullptr;
  Authenticate("Digest realm=r, nonce=n, qop=auth", "alice", secret);
  delete state_;
  state_ = nullptr;
  package_.acquire_status = SEC_E_LOGON_DENIED;
  Authenticate("Negotiate", "CORP\\alice", secret);
  package_.acquire_status = SEC_E_OK;
  Script(SEC_I_COMPLETE_NEEDED, "T");
  Authenticate("NTLM", "CORP\\alice", secret);

  EXPECT_FALSE(capture.Lines().empty());
  EXPECT_FALSE(capture.Contains(secret)) << capture.Text();
}

}  // namespace
}  // namespace rtc
