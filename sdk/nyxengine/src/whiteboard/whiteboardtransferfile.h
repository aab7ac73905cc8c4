#pragma once

// Moves whiteboard background pictures between a participant and the
// meeting service: uploads a local picture as a one-part multipart form to
// "/uploadfile" and reads the address the service gives it; downloads a
// picture another participant announced, from the service only, into the
// download folder. Requests are made and answered on the work thread.

#include <stdint.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "src/nyxcommon/moduleinternal.h"
#include "src/nyxengine/restfulclient.h"

namespace rtcimp {

class WhiteboardModuleImp;

class WhiteBoardTransferFile : public RestFulClient, public ModuleInternal {
 public:
  // The multipart boundary of uploads.
  static const char kBoundary[];
  // The largest download written.
  static constexpr unsigned long kLargestDownload = 32ul * 1024 * 1024;

  explicit WhiteBoardTransferFile(WhiteboardModuleImp* module);
  ~WhiteBoardTransferFile() override;

  // Takes the engine's service address (cancelling transfers in flight)
  // and binds the threads the first time.
  void InitTransfer(rtcbase::RtThread* workThread,
                    rtcbase::RtThread* signalThread);
  // Tests: the service at |url| in place of the engine's.
  void InitTransferTo(const std::string& url,
                      rtcbase::RtThread* workThread,
                      rtcbase::RtThread* signalThread);

  // 0 when the request was started; 1000 for a file that cannot be read or
  // is empty (no request).
  int uploadfile(uint32_t callId,
                 const std::string& boardId,
                 const std::string& filePath);
  // 0 when the request was made; 1001 for an address that is not the
  // service's or names no plain file.
  int downloadfile(uint32_t callId,
                   const std::string& boardId,
                   const std::string& url);

  static int readfileData(std::vector<char>& bytes, const std::string& filePath);
  // Writes through a temporary name renamed into place: 0, 1000 or 1001.
  static int writeData2file(const std::string& filePath,
                            const char* data,
                            unsigned long length);
  // The upload body of |fileName| holding |content|.
  static std::string MultipartBody(const std::string& fileName,
                                   const std::vector<char>& content);
  // The file name of an upload path: after its last "\", else its last "/".
  static std::string UploadName(const std::string& filePath);
  // For a download address of the service at |host|: the request path and
  // the file name; false (with the log line) when it is refused.
  static bool SplitDownloadUrl(const std::string& url,
                               const std::string& host,
                               std::string* path,
                               std::string* fileName);
  // The upload reply's code and address; 1000 for anything but an object
  // with a numeric "ret" and, for 0, a download address.
  static int ReadUploadReply(bool successful,
                             const std::string& body,
                             std::string* message,
                             std::string* url);

  void onUploadRespond(rtcbase::RtHttpRequest* request);
  void onDownloadRespond(rtcbase::RtHttpRequest* request);

 private:
  struct TransferContext {
    int result = 1000;
    std::string boardId;
    std::string message;
    std::string urlOrFile;
  };

  template <class F>
  int OnWork(const F& call);
  int Upload(uint32_t callId,
             const std::string& boardId,
             const std::string& filePath);
  int Download(uint32_t callId,
               const std::string& boardId,
               const std::string& url);
  // Attaches a new record to |request| and starts it; the start's result
  // (the record and request are let go when it fails).
  int Start(rtcbase::RtHttpRequest* request,
            const std::string& boardId,
            const std::string& fileName,
            void (WhiteBoardTransferFile::*reply)(rtcbase::RtHttpRequest*));
  std::unique_ptr<TransferContext> TakeContext(rtcbase::RtHttpRequest* request);
  void Reset(const std::string& url);

  std::mutex module_lock_;
  WhiteboardModuleImp* module_;  // under module_lock_
  std::mutex contexts_lock_;
  std::map<rtcbase::RtHttpRequest*, std::unique_ptr<TransferContext>> contexts_;
};

}  // namespace rtcimp
