#pragma once

// Decodes bytes with Debian's protoc reading one of our schema files on its
// own, so that a test checks our encoding against an independent reader.
//
//   std::string text = pdu_testing::ProtocDecode(
//       "statistic_pdu.StatisticDataInfo", "statistic.proto", bytes);

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "room_pdu_test_paths.h"

namespace pdu_testing {

// The protoc the build uses.
inline const char* Protoc() {
  return ROOM_PDU_PROTOC;
}

// The text protoc prints for |bytes| as |message| (package-qualified) of
// |protoFile| in the schema folder; "" on failure.
inline std::string ProtocDecode(const std::string& message,
                                const std::string& protoFile,
                                const std::string& bytes) {
  char path[] = "/tmp/pdu_decode_XXXXXX";
  int fd = mkstemp(path);
  if (fd < 0)
    return "";
  bool written = write(fd, bytes.data(), bytes.size()) ==
                 static_cast<ssize_t>(bytes.size());
  close(fd);
  std::string text;
  if (written) {
    std::string command = std::string(Protoc()) + " --decode=" + message +
                          " --proto_path=" ROOM_PDU_PROTO_DIR " " + protoFile +
                          " < " + path + " 2>/dev/null";
    if (FILE* out = popen(command.c_str(), "r")) {
      char buffer[4096];
      size_t n;
      while ((n = fread(buffer, 1, sizeof(buffer), out)) > 0)
        text.append(buffer, n);
      if (pclose(out) != 0)
        text.clear();
    }
  }
  unlink(path);
  return text;
}

}  // namespace pdu_testing
