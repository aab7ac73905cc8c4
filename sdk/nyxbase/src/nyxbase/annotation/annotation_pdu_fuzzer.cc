// Reads outside bytes as the room protocol's annotation shapes, as the
// engine does with a received object: parse partially, then copy into the
// object of the message's kind, mapped to a display rectangle. None may
// crash.

#include <stddef.h>
#include <stdint.h>

#include "room_cmd_2.1.0.pb.h"
#include "src/nyxbase/annotation/annotationobject.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1)
    return 0;
  const int kind = data[0] % 3;
  ++data;
  --size;
  const rtcimp::tagRect display(0, 0, 1600, 900);
  const rtcimp::tagRect annotation(0, 0, 800, 450);
  if (kind == 0) {
    room_pdu::Annotation2Point message;
    if (!message.ParsePartialFromArray(data, static_cast<int>(size)))
      return 0;
    rtcimp::AnnotationLine line;
    line.SetDisplayRect(display);
    line.SetAnnotationRect(annotation);
    line.CopyDataFromScaled(&message);
    room_pdu::Annotation2Point out;
    line.CopyDataToScaled(&out);
    std::string bytes;
    out.SerializePartialToString(&bytes);
  } else if (kind == 1) {
    room_pdu::AnnotationMultiPoint message;
    if (!message.ParsePartialFromArray(data, static_cast<int>(size)))
      return 0;
    rtcimp::AnnotationPolyline line;
    line.SetDisplayRect(display);
    line.SetAnnotationRect(annotation);
    line.CopyDataFromScaled(&message);
    room_pdu::AnnotationMultiPoint out;
    line.CopyDataToScaled(&out);
    std::string bytes;
    out.SerializePartialToString(&bytes);
  } else {
    room_pdu::AnnotationList message;
    if (!message.ParsePartialFromArray(data, static_cast<int>(size)))
      return 0;
    rtcimp::AnnotationEraser eraser;
    eraser.CopyDataFrom(&message);
    room_pdu::AnnotationList out;
    eraser.CopyDataTo(&out);
    std::string bytes;
    out.SerializePartialToString(&bytes);
  }
  return 0;
}
