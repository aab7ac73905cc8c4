/*
 * Moves board backgrounds between this machine and the meeting service over HTTP. Uploads and
 * downloads hop to the work thread, make a request and pass it to Start, which files a context
 * under the request; the reply handler takes that context back to learn which board the answer is
 * for. A good upload gives the module an address to broadcast, a good download a local path to use
 * here. One lock guards the contexts, another the module pointer, which is null once destruction
 * begins. The threads and the address must be set before the first transfer.
 */
#include "src/whiteboard/whiteboardtransferfile.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

#include "json/json.h"
#include "nyx_os/download_folder.h"
#include "src/nyxbase/json_reader.h"
#include "src/nyxbase/rtfunctor.h"
#include "src/nyxbase/rtlogmessage.h"
#include "src/nyxengine/nyxengineimp.h"
#include "src/whiteboard/whiteboardmoduleimp.h"

namespace rtcimp {

namespace {

// For a file that cannot be read or written, an upload request that cannot be made and a reply
// that cannot be used.
constexpr int kFailure = 1000;
// For a refused address, a download request that cannot be made and a write without data.
constexpr int kLogicFailed = 1001;
constexpr char kUploadPath[] = "/uploadfile";

// The name is appended to the download folder, so whatever could turn it into a path is refused,
// including the backslash and drive colon of Windows. "bg.jpg" passes; "..", "c:d.jpg" and an
// empty name do not.
bool PlainFileName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find('\\') == std::string::npos &&
         name.find(':') == std::string::npos &&
         name.find('/') == std::string::npos;
}

}  // namespace

// Named in the upload's header and used in its body; the two must agree or the receiver finds no
// part.
const char WhiteBoardTransferFile::kBoundary[] =
    "--------------------------782736114784771871163804";

WhiteBoardTransferFile::WhiteBoardTransferFile(WhiteboardModuleImp* module)
    : module_(module) {}

WhiteBoardTransferFile::~WhiteBoardTransferFile() {
  {
    // Comes first: it waits for a reply handler that is inside the module right now, and handlers
    // that run later find null and stop.
    std::lock_guard<std::mutex> lock(module_lock_);
    module_ = nullptr;
  }
  // Requests are cancelled before the contexts are freed, because each holds a bare pointer to its
  // context.
  uninitRestFul();
  {
    std::lock_guard<std::mutex> lock(contexts_lock_);
    contexts_.clear();
  }
  uninitModule();
}

// Points the transfers at |url| and drops whatever was under way. InitTransferTo runs it on the
// work thread.
void WhiteBoardTransferFile::Reset(const std::string& url) {
  // Transfers in flight are cancelled: their replies never come.
  uninitRestFul();
  {
    std::lock_guard<std::mutex> lock(contexts_lock_);
    contexts_.clear();
  }
  NYXEngineImp* engine = NYXEngineImp::existing();
  initRestFul(url, engine);
  RTLOG_THIS(LS_INFO) << ",m_origServer=" << url;
}

void WhiteBoardTransferFile::InitTransfer(rtcbase::RtThread* workThread,
                                          rtcbase::RtThread* signalThread) {
  NYXEngineImp* engine = NYXEngineImp::existing();
  // Without an engine the address is empty.
  InitTransferTo(engine ? engine->serverUrl() : std::string(), workThread,
                 signalThread);
}

void WhiteBoardTransferFile::InitTransferTo(const std::string& url,
                                            rtcbase::RtThread* workThread,
                                            rtcbase::RtThread* signalThread) {
  // The threads are set first, since OnWork asks for the work thread in order to run the reset
  // there.
  initModule(workThread, signalThread);
  OnWork([&] {
    Reset(url);
    return 0;
  });
}

// Runs |call| on the work thread and blocks until it is done, which is why the callers' lambdas
// may capture by reference. Already on that thread, or with none set, it calls directly.
template <class F>
int WhiteBoardTransferFile::OnWork(const F& call) {
  rtcbase::RtThread* work = workThread();
  if (!work || work->isCurrent())
    return call();
  // Stays at 1000 if Send comes back without having run the call.
  int result = kFailure;
  auto run = [&] { result = call(); };
  rtcbase::RtFunctorMessageHandler<void, decltype(run)> handler(run);
  work->Send(&handler);
  return result;
}

std::string WhiteBoardTransferFile::UploadName(const std::string& filePath) {
  // A backslash takes precedence over a slash: "C:\pics\sea.png" gives "sea.png", and
  // "/tmp/a\b.png" gives "b.png". A name with neither is used whole.
  size_t cut = filePath.rfind('\\');
  if (cut == std::string::npos)
    cut = filePath.rfind('/');
  return cut == std::string::npos ? filePath : filePath.substr(cut + 1);
}

// Builds a form with the single part "file". In multipart each delimiter line is "--" plus the
// boundary, the last one has "--" after it too, and an empty line parts the headers from the
// bytes.
std::string WhiteBoardTransferFile::MultipartBody(
    const std::string& fileName,
    const std::vector<char>& content) {
  std::string body;
  body += "--";
  body += kBoundary;
  body += "\r\n";
  body += "Content-Disposition:form-data;name=\"file\"; filename=\"";
  body += fileName;
  body += "\"\r\n";
  // The type is fixed, whatever kind of file is sent.
  body += "Content-Type: image/jpeg\r\n\r\n";
  body.append(content.data(), content.size());
  // This line break belongs to the delimiter, so the receiver does not count it as content.
  body += "\r\n--";
  body += kBoundary;
  body += "--\r\n";
  return body;
}

// Appends the whole file to |bytes|. On failure |bytes| stays as it was, and an empty file counts
// as a failure since there would be nothing to show.
int WhiteBoardTransferFile::readfileData(std::vector<char>& bytes,
                                         const std::string& filePath) {
  FILE* file = fopen(filePath.c_str(), "rb");
  if (!file) {
    RTLOG_F(LS_ERROR) << "read failed !filename=" << filePath;
    return kFailure;
  }
  std::vector<char> read;
  char buffer[16384];
  size_t n;
  while ((n = fread(buffer, 1, sizeof(buffer), file)) > 0)
    read.insert(read.end(), buffer, buffer + n);
  // fread returns 0 both at the end and on an error. The stream has to be asked which it was
  // before it is closed.
  const bool failed = ferror(file) != 0;
  fclose(file);
  if (failed) {
    RTLOG_F(LS_ERROR) << "read failed !filename=" << filePath;
    return kFailure;
  }
  if (read.empty()) {
    RTLOG_F(LS_ERROR) << "read 0 bytes !filename=" << filePath;
    return kFailure;
  }
  bytes.insert(bytes.end(), read.begin(), read.end());
  return 0;
}

// Writes to a temporary file beside the target and renames it at the end, so a reader of
// |filePath| sees the old file or the complete new one. Being in the same folder keeps the rename
// within one file system.
int WhiteBoardTransferFile::writeData2file(const std::string& filePath,
                                           const char* data,
                                           unsigned long length) {
  if (!data || length == 0) {
    RTLOG_F(LS_ERROR) << "filename=" << filePath
                      << ",data=" << static_cast<const void*>(data)
                      << ",length=" << length;
    return kLogicFailed;
  }
  std::string temporary = filePath + ".part-XXXXXX";
  // mkstemp replaces the six X's in place, so |temporary| holds the real name from here on.
  const int fd = mkstemp(&temporary[0]);
  if (fd < 0) {
    RTLOG_F(LS_ERROR) << "write failed !filename=" << filePath;
    return kFailure;
  }
  unsigned long written = 0;
  // write may take fewer bytes than asked, so it goes on from where it stopped. An error or 0 ends
  // the loop, and the length check below turns that into a failure.
  while (written < length) {
    const ssize_t n = write(fd, data + written, length - written);
    if (n <= 0)
      break;
    written += static_cast<unsigned long>(n);
  }
  // close can report a write error that came late, so its result counts too.
  const bool closed = close(fd) == 0;
  // The rename is tried last and only after a full write and a good close. It replaces an existing
  // file of that name; any failure removes the temporary one.
  if (written != length || !closed ||
      rename(temporary.c_str(), filePath.c_str()) != 0) {
    unlink(temporary.c_str());
    RTLOG_F(LS_ERROR) << "write failed !filename=" << filePath;
    return kFailure;
  }
  return 0;
}

int WhiteBoardTransferFile::uploadfile(uint32_t callId,
                                       const std::string& boardId,
                                       const std::string& filePath) {
  return OnWork([&] { return Upload(callId, boardId, filePath); });
}

// Runs on the work thread. A result of 0 means the request was started; the outcome arrives in
// onUploadRespond.
int WhiteBoardTransferFile::Upload(uint32_t callId,
                                   const std::string& boardId,
                                   const std::string& filePath) {
  RTLOG_THIS(LS_INFO) << "callid=" << callId << ",bid=" << boardId
                      << ",filenamepath=" << filePath;
  std::vector<char> content;
  if (readfileData(content, filePath) != 0) {
    RTLOG_THIS(LS_ERROR) << "read failed!";
    std::lock_guard<std::mutex> lock(module_lock_);
    // Clears the board's pending background, as a bad reply does later, so both failures look
    // alike to the module.
    if (module_)
      module_->applyBackgroundFile(boardId, std::string());
    return kFailure;
  }
  const std::string body = MultipartBody(UploadName(filePath), content);
  // An id of 0 asks for a fresh one.
  if (callId == 0)
    callId = nextCallId();
  // The body goes with its length because the file's bytes may contain NULs.
  rtcbase::RtHttpRequest* request = createHttpRequest(
      kUploadPath, callId,
      std::string("multipart/form-data;boundary=") + kBoundary, body.data(),
      static_cast<int>(body.size()));
  if (!request)
    return kFailure;
  return Start(request, boardId, std::string(),
               &WhiteBoardTransferFile::onUploadRespond);
}

// Files the context and starts the request, with |reply| as the handler of its answer. |fileName|
// is empty for an upload, whose reply fills in the address.
int WhiteBoardTransferFile::Start(rtcbase::RtHttpRequest* request,
                                  const std::string& boardId,
                                  const std::string& fileName,
                                  void (WhiteBoardTransferFile::*reply)(
                                      rtcbase::RtHttpRequest*)) {
  std::unique_ptr<TransferContext> context(new TransferContext());
  context->boardId = boardId;
  context->urlOrFile = fileName;
  // The request gets a bare pointer; the map owns the context.
  request->set_userData(context.get());
  {
    std::lock_guard<std::mutex> lock(contexts_lock_);
    // Filed before the start, so that the context is there however soon the reply comes.
    contexts_[request] = std::move(context);
  }
  const int started = request->start(rtcbase::RtHttpRequest::Callback(
      rtcbase::MethodFunctor11<
          WhiteBoardTransferFile,
          void (WhiteBoardTransferFile::*)(rtcbase::RtHttpRequest*), void,
          rtcbase::RtHttpRequest*>(this, reply)));
  // No reply will follow a refused start, so the context and the request are released here.
  if (started != 0) {
    TakeContext(request);
    removeRequest(request);
  }
  return started;
}

// Moves the context out of the map, which makes the caller its owner and lets a request be
// answered once. Null means it was taken already or dropped by Reset.
std::unique_ptr<WhiteBoardTransferFile::TransferContext>
WhiteBoardTransferFile::TakeContext(rtcbase::RtHttpRequest* request) {
  std::lock_guard<std::mutex> lock(contexts_lock_);
  auto found = contexts_.find(request);
  if (found == contexts_.end())
    return nullptr;
  std::unique_ptr<TransferContext> context = std::move(found->second);
  contexts_.erase(found);
  return context;
}

int WhiteBoardTransferFile::ReadUploadReply(bool successful,
                                            const std::string& body,
                                            std::string* message,
                                            std::string* url) {
  if (!successful)
    return kFailure;
  // A text nested deeper than the reader's limit is no reply either.
  Json::Value reply;
  if (!rtcbase::ReadJson(body, &reply) || !reply.isObject())
    return kFailure;
  const Json::Value& ret = reply["ret"];
  // A number in quotes is refused: "0" as text is not taken for success.
  if (!ret.isInt())
    return kFailure;
  if (reply["msg"].isString())
    *message = reply["msg"].asString();
  if (reply["download_url"].isString())
    *url = reply["download_url"].asString();
  const int code = ret.asInt();
  // Success without an address is useless to the board and becomes a failure. Other codes of the
  // service pass through unchanged.
  if (code == 0 && url->empty())
    return kFailure;
  return code;
}

void WhiteBoardTransferFile::onUploadRespond(rtcbase::RtHttpRequest* request) {
  if (!request) {
    RTLOG_THIS(LS_ERROR) << " Assert failed: " << "request";
    return;
  }
  std::unique_ptr<TransferContext> context = TakeContext(request);
  // Dropped in the meantime: there is no board to report to, so just the request is cleaned up.
  if (!context) {
    removeRequest(request);
    return;
  }
  context->result = ReadUploadReply(request->isSuccessful(),
                                    request->response(), &context->message,
                                    &context->urlOrFile);
  RTLOG_THIS(LS_INFO) << "ret=" << context->result
                      << ",msg=" << context->message
                      << ",url=" << context->urlOrFile;
  removeRequest(request);
  // Held during the module call as well, so the destructor cannot finish between the null check
  // and the call.
  std::lock_guard<std::mutex> lock(module_lock_);
  if (!module_)
    return;
  // A failure clears the pending background. A success stores the address and, with true, lets the
  // others know.
  if (context->result != 0)
    module_->applyBackgroundFile(context->boardId, std::string());
  else
    module_->updateBkgroud(context->boardId, context->urlOrFile, true);
}

bool WhiteBoardTransferFile::SplitDownloadUrl(const std::string& url,
                                              const std::string& host,
                                              std::string* path,
                                              std::string* fileName) {
  size_t start;
  if (url.compare(0, 7, "http://") == 0) {
    start = 7;
  } else if (url.compare(0, 8, "https://") == 0) {
    start = 8;
  } else {
    RTLOG_F(LS_ERROR) << "not invalid url";
    return false;
  }
  // The host part ends at the first "/", "?" or "#"; it must be the
  // service's (a port after it is allowed, and ignored).
  const size_t end = url.find_first_of("/?#", start);
  std::string authority = url.substr(
      start, end == std::string::npos ? std::string::npos : end - start);
  const size_t colon = authority.find(':');
  const std::string named =
      colon == std::string::npos ? authority : authority.substr(0, colon);
  if (host.empty() || named != host) {
    RTLOG_F(LS_ERROR) << "not invalid url,m_server=" << host;
    return false;
  }
  // An address that stops after the host, or goes straight on to a query or fragment, names no
  // file.
  if (end == std::string::npos || url[end] != '/') {
    RTLOG_F(LS_ERROR) << "not pos" << end << ", m_server = " << host;
    return false;
  }
  *path = url.substr(end);
  // The query is cut off before the last slash is sought, because a query may contain slashes too.
  // The path starts with one, so the search finds it.
  const std::string target = path->substr(0, path->find_first_of("?#"));
  *fileName = target.substr(target.rfind('/') + 1);
  // ".." as the last part fails the name check; one in the middle of the path is caught by the
  // second test.
  if (!PlainFileName(*fileName) ||
      target.find("/../") != std::string::npos) {
    RTLOG_F(LS_ERROR) << "not a plain file name: " << *fileName;
    return false;
  }
  return true;
}

int WhiteBoardTransferFile::downloadfile(uint32_t callId,
                                         const std::string& boardId,
                                         const std::string& url) {
  return OnWork([&] { return Download(callId, boardId, url); });
}

// Runs on the work thread. A refused address returns 1001 before any request exists.
int WhiteBoardTransferFile::Download(uint32_t callId,
                                     const std::string& boardId,
                                     const std::string& url) {
  RTLOG_THIS(LS_INFO) << "callid=" << callId << ",bid=" << boardId
                      << ",url=" << url;
  std::string path;
  std::string fileName;
  if (!SplitDownloadUrl(url, server(), &path, &fileName))
    return kLogicFailed;
  RTLOG_THIS(LS_INFO) << "path=" << path << " ,filename =" << fileName;
  if (callId == 0)
    callId = nextCallId();
  // Passes the path alone, so the request goes to the address set by Reset whatever port |url|
  // named.
  rtcbase::RtHttpRequest* request = createHttpRequest(path, callId);
  if (!request)
    return kLogicFailed;
  request->set_header("Accept-Encoding", "gzip,deflate");
  // Made is enough: a start the HTTP layer refuses ends in no reply.
  Start(request, boardId, fileName, &WhiteBoardTransferFile::onDownloadRespond);
  return 0;
}

void WhiteBoardTransferFile::onDownloadRespond(
    rtcbase::RtHttpRequest* request) {
  if (!request) {
    RTLOG_THIS(LS_ERROR) << " Assert failed: " << "request";
    return;
  }
  std::unique_ptr<TransferContext> context = TakeContext(request);
  if (!context) {
    removeRequest(request);
    return;
  }
  const std::string folder = nyx_os::DownloadFolder();
  // The result is ignored: the folder may well exist, and one that could not be made shows as a
  // failed write. Access is for this user alone, and one level is created at most.
  if (!folder.empty())
    mkdir(folder.c_str(), 0700);
  // The name was checked by SplitDownloadUrl before the request was made, so it adds no further
  // folders.
  const std::string local = folder + "/" + context->urlOrFile;
  const unsigned long length = request->respondContenLen();
  const bool successful = request->isSuccessful();
  // The length is bounded before the buffer is allocated. On failure no file is written and the
  // board's record is left alone.
  if (!successful || length == 0 || length > kLargestDownload) {
    removeRequest(request);
    RTLOG_THIS(LS_ERROR) << "Failed=>boardid=" << context->boardId
                         << ",len=" << length << ",filename=" << local
                         << ",status=" << request->getSCode()
                         << ",result=" << kLogicFailed;
    return;
  }
  std::vector<char> buffer(length);
  const int copied = request->respondata(buffer.data(), length);
  removeRequest(request);
  // Zero and negative counts are sorted out before the cast to unsigned. A partial copy is dropped
  // rather than stored as a damaged picture.
  if (copied <= 0 || static_cast<unsigned long>(copied) != length) {
    RTLOG_THIS(LS_ERROR) << "Failed=>boardid=" << context->boardId
                         << ",len=" << length << ",filename=" << local
                         << ",read=" << copied;
    return;
  }
  if (writeData2file(local, buffer.data(), length) != 0)
    return;
  RTLOG_THIS(LS_INFO) << "boardid=" << context->boardId << ",len=" << length
                      << ",filename=" << local;
  std::lock_guard<std::mutex> lock(module_lock_);
  if (!module_)
    return;
  // Not broadcast, since the path means something on this machine alone. The record is updated
  // first and the file applied after it.
  module_->updateBkgroud(context->boardId, local, false);
  module_->applyBackgroundFile(context->boardId, local);
}

}  // namespace rtcimp
