/*
 * Drives HttpBase over scripted in-memory streams and checks what the observer is told, what lands
 * in the body and which bytes reach the connection. The fixture holds the connection stream, a
 * recording observer, the engine and one message of each kind. A test scripts the streams,
 * attaches the connection, starts send or recv, and then moves the engine on by raising stream
 * events by hand. Completions are collected in a list, so a missing report and a repeated one both
 * show. Response parsing, stream closing and large uploads run as tables of cases, the rest as
 * single scenarios.
 */
#include "webrtc/base/httpbase.h"

#include <string.h>

#include <algorithm>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/base/stream.h"
#include "webrtc/base/testing/fake_clock.h"
#include "webrtc/base/testing/log_capture.h"
#include "webrtc/base/testing/scripted_stream.h"

namespace rtc {
namespace {

// Stores the arguments of the callbacks and plays the client's part through body_less and
// headers_result. Both must be set before the receive gets to the end of the headers, where they
// are read.
class RecordingObserver : public HttpObserver {
 public:
  HttpErrorCode onHttpHeadersReceived(bool chunked,
                                      uint32_t* data_size) override {
    ++headers_calls;
    chunked_seen = chunked;
    // Copied before body_less may overwrite it, so size_seen holds what the engine announced, not
    // what the observer answered.
    size_seen = *data_size;
    if (body_less)
      *data_size = 0;
    return headers_result;
  }
  void onHttpComplete(HttpBaseMode mode, HttpErrorCode err) override {
    completions.emplace_back(mode, err);
  }
  void onHttpStreamClosed(HttpErrorCode err) override { closed.push_back(err); }

  bool body_less = false;
  HttpErrorCode headers_result = HE_NONE;
  int headers_calls = 0;
  bool chunked_seen = false;
  uint32_t size_seen = 0;
  std::vector<std::pair<HttpBaseMode, HttpErrorCode>> completions;
  std::vector<HttpErrorCode> closed;
};

// The cast is unchecked: the body must really be a MemoryStream, so tests that install a
// ScriptedStream or NullStream body can't use this. An empty body gives an empty string without
// touching its buffer pointer.
std::string Contents(const StreamInterface* stream) {
  const MemoryStream* memory = static_cast<const MemoryStream*>(stream);
  uint32_t size = 0;
  memory->GetSize(&size);
  return size ? std::string(memory->GetBuffer(), size) : std::string();
}

class HttpBaseTest : public ::testing::Test {
 protected:
  HttpBaseTest() : base_(new HttpBase) {
    base_->notify(&observer_);
    // A memory body by default, so that Contents can read it back; a test that needs another kind
    // replaces it before it calls Receive.
    response_.setBody(new MemoryStream);
  }

  // Keeps the engine reading until it completes: it stops after a bounded
  // number of reads per readable event, as it must not starve its thread.
  void ReadToEnd() {
    // The bound turns an engine that never completes into a failed assertion in the caller instead
    // of a hanging test. If recv completed at once, no event is raised at all.
    for (int i = 0; i < 100000 && observer_.completions.empty(); ++i)
      stream_.SignalReadable();
  }

  // Feeds the whole text before the engine starts, so recv finds input waiting. A read_limit of 0
  // leaves reads uncut. With then_close the input ends after the text, which a body without a
  // length needs to be complete.
  void Receive(const std::string& text, size_t read_limit, bool then_close) {
    stream_.read_limit = read_limit;
    stream_.Feed(text);
    if (then_close)
      stream_.FinishInput();
    // A failed ASSERT leaves only this helper, not the test that called it; the callers' own check
    // for one completion then fails too.
    ASSERT_TRUE(base_->attach(&stream_));
    base_->recv(&response_);
    ReadToEnd();
  }

  ScriptedStream stream_;
  RecordingObserver observer_;
  // Declared after stream_ and observer_, so it is destroyed before them, while the pointers it
  // holds to both are still valid.
  std::unique_ptr<HttpBase> base_;
  HttpResponseMessage response_;
  HttpRequestMessage request_;
};

// Responses, whole and cut into reads of 1 and 7 bytes.

struct ParseCase {
  // Becomes part of the test's name, so it must be unique and made of letters, digits and
  // underscores.
  const char* name;
  const char* text;
  // False leaves the connection open, so the completion has to come from the message's own framing
  // or from an error in it.
  bool then_close;
  HttpErrorCode error;
  // Checked for failures too: an error in the headers or body leaves the status already read from
  // the start line. The case refused at its start line expects 500, not the 200 it was sent.
  uint32_t status;
  const char* body;
};

// Chunk sizes are hexadecimal: "A" takes ten bytes and "3  " three, giving a body of 13. The
// 32-bit cases guard against wrapping: 4294967301 and hexadecimal 100000005 are both 2^32 + 5,
// which cut to 32 bits would be 5 and pass for a valid length. 67108865 is one byte over the 64
// MiB limit. An oversized Content-Length gives HE_OVERFLOW, while an unusable chunk size gives
// HE_PROTOCOL. Repeated lengths are accepted only when they agree.
const ParseCase kParseCases[] = {
    {"sized_on_open_connection",
     "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", false, HE_NONE, 200,
     "hello"},
    {"sized_ignores_bytes_past_length",
     "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhelloEXTRA", false, HE_NONE,
     200, "hello"},
    {"bare_line_feeds", "HTTP/1.0 404 Not Found\nContent-Length: 2\n\nhi",
     false, HE_NONE, 404, "hi"},
    {"unsized_runs_to_close", "HTTP/1.1 200 OK\r\n\r\nuntil the end", true,
     HE_NONE, 200, "until the end"},
    {"close_before_headers_end", "HTTP/1.1 200 OK\r\nContent-Ty", true,
     HE_DISCONNECTED, 200, ""},
    {"close_inside_sized_body",
     "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc", true, HE_DISCONNECTED,
     200, "abc"},
    {"chunked",
     "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
     "5\r\nhello\r\n0\r\n\r\n",
     false, HE_NONE, 200, "hello"},
    {"chunked_several_with_trailer",
     "HTTP/1.1 200 OK\r\nTransfer-Encoding: Chunked\r\n\r\n"
     "A\r\n0123456789\r\n3  \r\nabc\r\n0\r\nX-Trailer: 1\r\n\r\n",
     false, HE_NONE, 200, "0123456789abc"},
    {"chunk_extension",
     "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
     "5;name=v\r\nhello\r\n0\r\n\r\n",
     false, HE_PROTOCOL, 200, ""},
    {"chunk_size_negative",
     "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n-1\r\nhello\r\n",
     false, HE_PROTOCOL, 200, ""},
    {"chunk_size_all_bits",
     "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nFFFFFFFF\r\nab",
     false, HE_PROTOCOL, 200, ""},
    {"chunk_size_beyond_32_bits",
     "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n100000005\r\nab",
     false, HE_PROTOCOL, 200, ""},
    {"chunk_without_line_end",
     "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhelloX\r\n",
     false, HE_PROTOCOL, 200, "hello"},
    {"transfer_encoding_gzip",
     "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip\r\n\r\n", false, HE_PROTOCOL,
     200, ""},
    {"content_length_not_a_number",
     "HTTP/1.1 200 OK\r\nContent-Length: 5x\r\n\r\nhello", false, HE_PROTOCOL,
     200, ""},
    {"content_length_negative",
     "HTTP/1.1 200 OK\r\nContent-Length: -1\r\n\r\nhello", false, HE_PROTOCOL,
     200, ""},
    {"content_length_over_cap",
     "HTTP/1.1 200 OK\r\nContent-Length: 67108865\r\n\r\nhello", false,
     HE_OVERFLOW, 200, ""},
    {"content_length_beyond_32_bits",
     "HTTP/1.1 200 OK\r\nContent-Length: 4294967301\r\n\r\nhello", false,
     HE_OVERFLOW, 200, ""},
    {"content_lengths_differ",
     "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nContent-Length: 6\r\n\r\nhello",
     false, HE_PROTOCOL, 200, ""},
    {"content_lengths_equal",
     "HTTP/1.1 200 OK\r\nContent-Length: 5\r\ncontent-length: 5\r\n\r\nhello",
     false, HE_NONE, 200, "hello"},
    {"header_without_colon", "HTTP/1.1 200 OK\r\nNoColonHere\r\n\r\n", false,
     HE_PROTOCOL, 200, ""},
    {"unknown_version", "HTTP/2.0 200 OK\r\n\r\n", false, HE_PROTOCOL, 500, ""},
    {"missing_version", "HTTP 200\r\n\r\nrest", true, HE_NONE, 200, "rest"},
};

class HttpBaseParseTest
    : public HttpBaseTest,
      public ::testing::WithParamInterface<std::tuple<ParseCase, size_t>> {};

TEST_P(HttpBaseParseTest, ParsesResponse) {
  const ParseCase& c = std::get<0>(GetParam());
  Receive(c.text, std::get<1>(GetParam()), c.then_close);
  // An ASSERT, because the lines below index the first completion.
  ASSERT_EQ(1u, observer_.completions.size());
  EXPECT_EQ(HM_RECV, observer_.completions[0].first);
  EXPECT_EQ(c.error, observer_.completions[0].second);
  EXPECT_EQ(c.status, response_.status);
  // Also compared after an error: body bytes that came before it stay in the body, such as "abc"
  // of an announced ten.
  EXPECT_EQ(c.body, Contents(response_.body()));
  EXPECT_EQ(HM_NONE, base_->mode());
}

// The outcome must not depend on how the input is cut. Reads of one byte separate every CR from
// its LF and split header names and multi-digit sizes, which forces the engine to keep an
// unfinished line and offer it again.
INSTANTIATE_TEST_SUITE_P(
    Cases,
    HttpBaseParseTest,
    ::testing::Combine(::testing::ValuesIn(kParseCases),
                       ::testing::Values(0, 1, 7)),
    [](const ::testing::TestParamInfo<std::tuple<ParseCase, size_t>>& info) {
      // Gives names such as chunked_reads_of_7, so a failure tells both the case and the read
      // size.
      return std::string(std::get<0>(info.param).name) + "_reads_of_" +
             std::to_string(std::get<1>(info.param));
    });

TEST_F(HttpBaseTest, TellsTheObserverHowTheBodyComes) {
  Receive(
      "HTTP/1.1 200 OK\r\nContent-Type:   text/plain  \r\nAccept: a\r\n"
      "Accept: b\r\nSet-Cookie: x=1\r\nSet-Cookie: y=2\r\n"
      "Content-Length: 3\r\n\r\nabc",
      0, false);
  EXPECT_EQ(1, observer_.headers_calls);
  EXPECT_FALSE(observer_.chunked_seen);
  EXPECT_EQ(3u, observer_.size_seen);
  std::string value;
  EXPECT_TRUE(response_.hasHeader("Content-Type", &value));
  // The spaces on both sides of the value are gone.
  EXPECT_EQ("text/plain", value);
  EXPECT_TRUE(response_.hasHeader("Accept", &value));
  // A repeated header is joined with a comma in order of arrival.
  EXPECT_EQ("a,b", value);
  // Cookies stay separate entries, since a cookie's own text may contain commas and a joined value
  // could not be split again.
  EXPECT_EQ(2u, response_.headers().count("Set-Cookie"));
}

TEST_F(HttpBaseTest, ABodyLessAnswerEndsAtItsHeadersEvenWhenChunked) {
  // What the client says of a HEAD response, a 204 or a 304.
  observer_.body_less = true;
  // No chunk follows and the connection stays open, so only the zero size set by the observer can
  // end this receive; otherwise the engine would go on waiting for a chunk size line.
  Receive("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n", 0, false);
  ASSERT_EQ(1u, observer_.completions.size());
  EXPECT_EQ(HE_NONE, observer_.completions[0].second);
  EXPECT_TRUE(observer_.chunked_seen);
}

TEST_F(HttpBaseTest, AnObserverErrorEndsTheReceive) {
  observer_.headers_result = HE_OVERFLOW;
  Receive("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", 0, false);
  ASSERT_EQ(1u, observer_.completions.size());
  EXPECT_EQ(HE_OVERFLOW, observer_.completions[0].second);
  // The five body bytes were fed along with the headers, yet none may reach the body once the
  // observer has refused the message.
  EXPECT_EQ("", Contents(response_.body()));
}

TEST_F(HttpBaseTest, AHeaderLineLargerThanTheBufferOverflows) {
  // The value alone is as long as the buffer and has no line end, so the line can never be whole
  // in the buffer and more reading can't help.
  Receive(
      "HTTP/1.1 200 OK\r\nX-Long: " + std::string(HttpBase::kBufferSize, 'a'),
      0, false);
  ASSERT_EQ(1u, observer_.completions.size());
  EXPECT_EQ(HE_OVERFLOW, observer_.completions[0].second);
}

TEST_F(HttpBaseTest, ABodyStreamThatBlocksResumesOnItsWriteEvent) {
  ScriptedStream* body = new ScriptedStream;
  // Takes three of the five body bytes, then blocks.
  body->write_capacity = 3;
  response_.setBody(body);
  // Returns without a completion: ReadToEnd uses up all its readable events, and none of them may
  // push more data into the blocked body.
  Receive("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", 0, false);
  EXPECT_TRUE(observer_.completions.empty());
  EXPECT_EQ("hel", body->written());

  body->AllowWrite(100);
  // Only the body's event is raised, not one of the connection. The engine must have kept "lo" and
  // must not write "hel" again.
  body->SignalWritable();
  ASSERT_EQ(1u, observer_.completions.size());
  EXPECT_EQ(HE_NONE, observer_.completions[0].second);
  EXPECT_EQ("hello", body->written());
}

TEST_F(HttpBaseTest, ABodyStreamThatFailsEndsWithStreamError) {
  LogCapture log;
  ScriptedStream* body = new ScriptedStream;
  // The body's own error code appears only in the log. The observer gets HE_STREAM, which sets a
  // failing body apart from a failing connection.
  body->write_error = 28;
  response_.setBody(body);
  Receive("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", 0, false);
  ASSERT_EQ(1u, observer_.completions.size());
  EXPECT_EQ(HE_STREAM, observer_.completions[0].second);
  EXPECT_TRUE(log.Contains("rtc::HttpBase::ProcessData: Write error: 28"));
}

// An open connection that sends |head| and then repeats |unit| for ever.
class EndlessStream : public StreamInterface {
 public:
  // The unit must not be empty, because Read takes a remainder by its length.
  EndlessStream(std::string head, std::string unit)
      : head_(std::move(head)), unit_(std::move(unit)) {}
  StreamState GetState() const override { return SS_OPEN; }
  // Fills the buffer on every call and never blocks, fails or ends, so a receive from this stream
  // can stop only by the engine's own decision.
  StreamResult Read(void* buffer,
                    size_t buffer_len,
                    size_t* read,
                    int*) override {
    char* out = static_cast<char*>(buffer);
    size_t n = 0;
    while (n < buffer_len) {
      const std::string& text = pos_ < head_.size() ? head_ : unit_;
      // Past the head, the position is folded into the unit. With the 19-byte unsized head and a
      // 4096-byte unit, position 5000 gives (5000 - 19) % 4096 = 885.
      const size_t at = pos_ < head_.size() ? pos_ : (pos_ - head_.size()) % unit_.size();
      // Stops at the end of the current text, so one copy never crosses from head to unit or from
      // one repeat to the next; the loop goes on from there. At offset 885 of 4096, at most 3211
      // bytes are copied.
      const size_t take = std::min(buffer_len - n, text.size() - at);
      memcpy(out + n, text.data() + at, take);
      n += take;
      pos_ += take;
    }
    if (read)
      *read = n;
    return SR_SUCCESS;
  }
  StreamResult Write(const void*, size_t, size_t*, int*) override {
    return SR_ERROR;
  }
  void Close() override {}
  void SignalReadable() { SignalEvent(this, SE_READ, 0); }
  // Counts everything read from the stream, including the head and the chunk framing, not just
  // body bytes.
  uint64_t sent() const { return pos_; }

 private:
  std::string head_;
  std::string unit_;
  uint64_t pos_ = 0;
};

// Bodies without an announced length are held to the same limit as an
// announced one: the receive ends with HE_OVERFLOW once more than
// kHttpMaxContentLength body bytes have come.
TEST_F(HttpBaseTest, EndlessChunkedAndUnsizedBodiesOverflowAtTheLimit) {
  const struct {
    const char* name;
    const char* head;
    // The chunked unit is one complete chunk: hexadecimal 10000 announces 65536 bytes, and the
    // size line and closing line end add nine more.
    std::string unit;
  } kCases[] = {
      {"chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n",
       "10000\r\n" + std::string(0x10000, 'c') + "\r\n"},
      {"unsized", "HTTP/1.1 200 OK\r\n\r\n", std::string(4096, 'u')},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<HttpBase> owned_base(new HttpBase);  // 1 MiB buffer
    HttpBase& base = *owned_base;
    RecordingObserver observer;
    base.notify(&observer);
    HttpResponseMessage response;
    // Discards the data, so the test doesn't have to hold 64 MiB of body.
    response.setBody(new NullStream);
    EndlessStream stream(c.head, c.unit);
    ASSERT_TRUE(base.attach(&stream));
    base.recv(&response);
    for (int i = 0; i < 1000000 && observer.completions.empty(); ++i)
      stream.SignalReadable();
    ASSERT_EQ(1u, observer.completions.size());
    EXPECT_EQ(HE_OVERFLOW, observer.completions[0].second);
    // Ended near the limit, not long after it.
    EXPECT_GT(stream.sent(), uint64_t{kHttpMaxContentLength});
    // The slack covers framing and read-ahead: 1024 chunks carry 9216 bytes of framing, and the
    // engine may already have read up to a full buffer beyond the byte that broke the limit.
    EXPECT_LT(stream.sent(), uint64_t{kHttpMaxContentLength} + 2 * 0x10000 +
                                 HttpBase::kBufferSize);
    // The stream is declared after the engine and so dies first; detaching makes the engine let go
    // of it before that.
    base.detach();
  }
}

TEST_F(HttpBaseTest, ABodyOfExactlyTheLimitIsWhole) {
  // 1024 chunks of 64 KiB make exactly kHttpMaxContentLength.
  std::string text = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
  const std::string chunk = "10000\r\n" + std::string(0x10000, 'c') + "\r\n";
  for (int i = 0; i < 1024; ++i)
    text += chunk;
  // The closing chunk comes when the count already stands at 67108864. It adds nothing, so the
  // limit itself must still be allowed.
  text += "0\r\n\r\n";
  response_.setBody(new NullStream);
  Receive(text, 0, false);
  ASSERT_EQ(1u, observer_.completions.size());
  EXPECT_EQ(HE_NONE, observer_.completions[0].second);
}

// How the end of a stream maps to an HTTP error, while connecting and while
// receiving.

struct CloseCase {
  // True leaves the stream opening, so the engine waits in HM_CONNECT; false attaches an open
  // stream and starts a receive.
  bool connecting;
  int socket_error;
  HttpErrorCode expected;
  // Null means the log is not checked, not that it must be empty.
  const char* log;
};

// The phase matters as well as the code: 10054 is HE_SOCKET_ERROR during a receive but
// HE_CONNECT_FAILED while connecting, whereas 0 is HE_DISCONNECTED in both. The value written in
// hexadecimal needs its cast because it is above the range of a signed 32-bit int.
const CloseCase kCloseCases[] = {
    {false, 10054, HE_SOCKET_ERROR,
     "rtc::HttpBase::HandleStreamClose: (10054)"},
    {true, 10054, HE_CONNECT_FAILED,
     "rtc::HttpBase::HandleStreamClose: (10054)"},
    {true, 10061, HE_CONNECT_FAILED,
     "rtc::HttpBase::HandleStreamClose: (10061)"},
    {false, 10013, HE_AUTH, nullptr},
    {false, static_cast<int>(0x80090328u), HE_CERTIFICATE_EXPIRED, nullptr},
    {false, 0, HE_DISCONNECTED, nullptr},
    {true, 0, HE_DISCONNECTED, nullptr},
};

class HttpBaseCloseTest : public HttpBaseTest,
                          public ::testing::WithParamInterface<CloseCase> {};

TEST_P(HttpBaseCloseTest, MapsTheSocketError) {
  const CloseCase& c = GetParam();
  LogCapture log;
  // Has to come before attach, which decides by the stream's state whether to wait for it to open.
  if (c.connecting)
    stream_.set_state(SS_OPENING);
  ASSERT_TRUE(base_->attach(&stream_));
  if (!c.connecting) {
    // A start line without the end of the headers keeps the receive running until the close
    // arrives.
    stream_.Feed("HTTP/1.1 200 OK\r\n");
    base_->recv(&response_);
  }
  EXPECT_EQ(c.connecting ? HM_CONNECT : HM_RECV, base_->mode());
  stream_.SignalClosed(c.socket_error);
  ASSERT_EQ(1u, observer_.completions.size());
  EXPECT_EQ(c.connecting ? HM_CONNECT : HM_RECV,
            observer_.completions[0].first);
  EXPECT_EQ(c.expected, observer_.completions[0].second);
  // The engine closes its side as well, even though the stream has just reported its own end.
  EXPECT_GE(stream_.closes(), 1);
  if (c.log) {
    EXPECT_TRUE(log.Contains(c.log)) << log.Text();
  }
}

INSTANTIATE_TEST_SUITE_P(Cases,
                         HttpBaseCloseTest,
                         ::testing::ValuesIn(kCloseCases));

TEST_F(HttpBaseTest, AReadErrorEndsTheReceiveLikeAClose) {
  stream_.Feed("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhe");
  // The error waits behind the 2 of 5 body bytes, so recv meets it while reading. The test raises
  // no event, and the receive must still complete.
  stream_.FinishInput(10054);
  ASSERT_TRUE(base_->attach(&stream_));
  base_->recv(&response_);
  ASSERT_EQ(1u, observer_.completions.size());
  EXPECT_EQ(HE_SOCKET_ERROR, observer_.completions[0].second);
  EXPECT_EQ("he", Contents(response_.body()));
}

TEST_F(HttpBaseTest, AnOpeningStreamCompletesTheConnectWhenItOpens) {
  // Set up before attach so that the engine reads only this clock, which starts at 5000 ms.
  ScopedFakeClock clock(5000);
  stream_.set_state(SS_OPENING);
  ASSERT_TRUE(base_->attach(&stream_));
  EXPECT_EQ(HM_CONNECT, base_->mode());
  // Busy: neither another stream nor a detach.
  ScriptedStream other;
  EXPECT_FALSE(base_->attach(&other));
  EXPECT_EQ(nullptr, base_->detach());

  clock.AdvanceMs(40);
  stream_.SignalOpen();
  ASSERT_EQ(1u, observer_.completions.size());
  EXPECT_EQ(HM_CONNECT, observer_.completions[0].first);
  EXPECT_EQ(HE_NONE, observer_.completions[0].second);
  // Taken when the stream opens, not when it is attached: 5000 + 40.
  EXPECT_EQ(5040u, base_->connect_time());
  // The completed connect leaves the engine idle, so it now gives the stream back. The next line
  // shows that a null stream is refused even with none attached.
  EXPECT_EQ(&stream_, base_->detach());
  EXPECT_FALSE(base_->attach(nullptr));
}

TEST_F(HttpBaseTest, SendingOnAClosedStreamReportsTheClosedStream) {
  stream_.set_state(SS_CLOSED);
  // A closed stream is accepted and doesn't start a connect; the trouble shows only when something
  // is sent.
  ASSERT_TRUE(base_->attach(&stream_));
  base_->send(&request_);
  // The send never becomes a running operation, so the failure arrives as a closed stream and not
  // as a completion. A client that watches completions alone would miss it.
  EXPECT_TRUE(observer_.completions.empty());
  ASSERT_EQ(1u, observer_.closed.size());
  EXPECT_EQ(HE_SOCKET_ERROR, observer_.closed[0]);
  EXPECT_EQ(HM_NONE, base_->mode());
}

// Sending.

TEST_F(HttpBaseTest, SendsStartLineAndHeadersInStoreOrder) {
  request_.path = "/p?q=1";
  request_.addHeader("Zeta", "3");
  request_.addHeader("alpha", "1");
  request_.addHeader("Beta", "2");
  ASSERT_TRUE(base_->attach(&stream_));
  base_->send(&request_);
  // Sorted without regard to case, whatever the order of adding. A case-sensitive order would put
  // both capitals before "alpha".
  EXPECT_EQ("GET /p?q=1 HTTP/1.1\r\nalpha: 1\r\nBeta: 2\r\nZeta: 3\r\n\r\n",
            stream_.written());
  ASSERT_EQ(1u, observer_.completions.size());
  EXPECT_EQ(HM_SEND, observer_.completions[0].first);
  EXPECT_EQ(HE_NONE, observer_.completions[0].second);
  // The count includes the start line and headers, not just a body.
  EXPECT_EQ(stream_.written().size(), base_->bytes_sent());
}

TEST_F(HttpBaseTest, ARequestWithoutHeadersEndsWithTwoLineEnds) {
  request_.path = "/";
  ASSERT_TRUE(base_->attach(&stream_));
  base_->send(&request_);
  // The first line end closes the start line; the second is the empty line that ends the header
  // block.
  EXPECT_EQ("GET / HTTP/1.1\r\n\r\n", stream_.written());
  ASSERT_EQ(1u, observer_.completions.size());
}

TEST_F(HttpBaseTest, ABlockedBodyLessRequestWaitsForTheWriteEvent) {
  request_.path = "/";
  request_.addHeader("Host", "h");
  // Blocks the very first write, so the whole request has to wait in the engine's buffer.
  stream_.write_capacity = 0;
  ASSERT_TRUE(base_->attach(&stream_));
  base_->send(&request_);
  EXPECT_TRUE(observer_.completions.empty());
  EXPECT_EQ(HM_SEND, base_->mode());

  stream_.AllowWrite(1000);
  stream_.SignalWritable();
  // The waiting bytes go out once and whole after the event, with no part lost or repeated.
  EXPECT_EQ("GET / HTTP/1.1\r\nHost: h\r\n\r\n", stream_.written());
  ASSERT_EQ(1u, observer_.completions.size());
  EXPECT_EQ(HE_NONE, observer_.completions[0].second);
}

TEST_F(HttpBaseTest, AHeaderLargerThanTheBufferIsDroppedAndTheRestSent) {
  LogCapture log(LS_WARNING);
  request_.path = "/";
  request_.addHeader("A", "1");
  // The value alone fills the buffer, so with its name and line end this header can't fit even
  // into an empty one. Waiting for a flush would never help.
  request_.addHeader("X-Big", std::string(HttpBase::kBufferSize, 'b'));
  request_.addHeader("Z", "2");
  ASSERT_TRUE(base_->attach(&stream_));
  base_->send(&request_);
  // The send goes on past the dropped header, so the log is the only sign that the request lacks
  // something.
  EXPECT_EQ("GET / HTTP/1.1\r\nA: 1\r\nZ: 2\r\n\r\n", stream_.written());
  EXPECT_TRUE(log.Contains("discarding header that is too long: X-Big"));
  ASSERT_EQ(1u, observer_.completions.size());
}

struct BodyCase {
  const char* name;
  size_t write_step;  // bytes the stream takes per writable event; 0: all
};

class HttpBaseBodyTest : public HttpBaseTest,
                         public ::testing::WithParamInterface<BodyCase> {};

TEST_P(HttpBaseBodyTest, ALargeBodyFollowsTheHeadersInBufferSizedPieces) {
  // Three times the buffer size, so the buffer has to be refilled and the join between fills is
  // tested.
  const size_t kBody = 3 * 1024 * 1024;
  std::string body(kBody, '\0');
  // The pattern repeats every 26 bytes, which doesn't divide the buffer size (1048576 leaves 22),
  // so a buffer-sized piece lost, repeated or swapped changes the text.
  for (size_t i = 0; i < kBody; ++i)
    body[i] = static_cast<char>('a' + i % 26);
  request_.method = HV_POST;
  request_.path = "/upload";
  request_.setContent("application/octet-stream",
                      new MemoryStream(body.data(), body.size()));
  // setContent supplies both headers: the length is that of the memory stream, 3 * 1024 * 1024 =
  // 3145728.
  const std::string head =
      "POST /upload HTTP/1.1\r\nContent-Length: 3145728\r\n"
      "Content-Type: application/octet-stream\r\n\r\n";

  const size_t step = GetParam().write_step;
  if (step)
    stream_.write_capacity = step;
  ASSERT_TRUE(base_->attach(&stream_));
  base_->send(&request_);
  // Head and body make 3145818 bytes, so at 300000 per allowance at least eleven are needed: the
  // one set before send and ten from this loop.
  for (int i = 0; i < 10000 && observer_.completions.empty(); ++i) {
    stream_.AllowWrite(step);
    stream_.SignalWritable();
  }
  ASSERT_EQ(1u, observer_.completions.size());
  EXPECT_EQ(HE_NONE, observer_.completions[0].second);
  // A plain comparison, so that a failure doesn't print megabytes of text.
  EXPECT_TRUE(stream_.written() == head + body);
  for (size_t n : stream_.write_calls())
    EXPECT_LE(n, HttpBase::kBufferSize);
  // With no write limit the first write should be a full buffer: 90 bytes of head and 1048486 of
  // body.
  if (!step) {
    // Header block and body share the first buffer fill.
    EXPECT_EQ(HttpBase::kBufferSize, stream_.write_calls()[0]);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases,
                         HttpBaseBodyTest,
                         ::testing::Values(BodyCase{"unlimited", 0},
                                           BodyCase{"blocking", 300000}),
                         [](const ::testing::TestParamInfo<BodyCase>& info) {
                           return info.param.name;
                         });

TEST_F(HttpBaseTest, ABodyThatIsNotReadyYetResumesOnItsReadEvent) {
  ScriptedStream* body = new ScriptedStream;
  // Without FinishInput the body has merely run dry, not ended, so the send must stay open once
  // "abc" is used up.
  body->Feed("abc");
  request_.method = HV_POST;
  request_.path = "/";
  request_.setBody(body);
  ASSERT_TRUE(base_->attach(&stream_));
  base_->send(&request_);
  EXPECT_TRUE(observer_.completions.empty());

  body->Feed("def");
  body->FinishInput();
  // The body's event alone must resume the send; the connection raises none here.
  body->SignalReadable();
  ASSERT_EQ(1u, observer_.completions.size());
  EXPECT_EQ(HE_NONE, observer_.completions[0].second);
  EXPECT_EQ("abcdef", stream_.written().substr(stream_.written().size() - 6));
}

TEST_F(HttpBaseTest, ABodyReadErrorEndsWithStreamError) {
  LogCapture log;
  ScriptedStream* body = new ScriptedStream;
  // The body fails at its first read. As when receiving, the code 5 goes to the log and the
  // observer sees HE_STREAM.
  body->FinishInput(5);
  request_.setBody(body);
  ASSERT_TRUE(base_->attach(&stream_));
  base_->send(&request_);
  ASSERT_EQ(1u, observer_.completions.size());
  EXPECT_EQ(HE_STREAM, observer_.completions[0].second);
  EXPECT_TRUE(log.Contains("rtc::HttpBase::flush_data: Read error: 5"));
}

TEST_F(HttpBaseTest, AWriteErrorEndsTheSendWithSocketError) {
  LogCapture log;
  stream_.write_error = 10054;
  ASSERT_TRUE(base_->attach(&stream_));
  base_->send(&request_);
  ASSERT_EQ(1u, observer_.completions.size());
  EXPECT_EQ(HM_SEND, observer_.completions[0].first);
  // A failure of the connection, unlike one of the body, is reported as a socket error.
  EXPECT_EQ(HE_SOCKET_ERROR, observer_.completions[0].second);
  EXPECT_TRUE(log.Contains("rtc::HttpBase::flush_data: error"));
  // The stream took nothing, so the count stays at zero and a caller can tell that no part of the
  // request left.
  EXPECT_EQ(0u, base_->bytes_sent());
}

TEST_F(HttpBaseTest, AbortEndsTheOperationWithItsCode) {
  ASSERT_TRUE(base_->attach(&stream_));
  // Nothing was fed, so the receive is still waiting when it is aborted.
  base_->recv(&response_);
  base_->abort(HE_OPERATION_CANCELLED);
  ASSERT_EQ(1u, observer_.completions.size());
  EXPECT_EQ(HE_OPERATION_CANCELLED, observer_.completions[0].second);
  EXPECT_EQ(1, stream_.closes());
  // Idle: nothing more to abort.
  base_->abort(HE_SHUTDOWN);
  EXPECT_EQ(1u, observer_.completions.size());
}

}  // namespace
}  // namespace rtc
