// Reads outside text as every annotation JSON form: none may crash, and a
// text that reads must write back a text that reads the same.

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <string>

#include "src/nyxbase/annotation/annotationobject.h"

namespace {

// Both objects must be of the same type and newly made. A text that |object| refuses ends the
// check quietly; after that, any failure traps, which the fuzzer reports as a crash.
void CheckRoundTrip(rtcimp::AnnotationObject* object,
                    rtcimp::AnnotationObject* again,
                    const std::string& text) {
  if (!object->CopyDataFromJson(text))
    return;
  std::string written;
  object->CopyDataToJson(written);
  if (!again->CopyDataFromJson(written))
    __builtin_trap();
  std::string rewritten;
  again->CopyDataToJson(rewritten);
  // Compares the two written texts, not the input, which may differ in spacing or member order.
  if (rewritten != written)
    __builtin_trap();
}

}  // namespace

// The explicit size keeps zero bytes inside the text.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  // The result is dropped; this call only looks for crashes.
  rtcimp::AnnotationObject::checkToolType(text);
  {
    rtcimp::AnnotationObject base, again;
    CheckRoundTrip(&base, &again, text);
  }
  {
    rtcimp::AnnotationEraser eraser, again;
    CheckRoundTrip(&eraser, &again, text);
  }
  {
    rtcimp::AnnotationRectangle shape, again;
    CheckRoundTrip(&shape, &again, text);
  }
  {
    rtcimp::AnnotationPolyline line, again;
    CheckRoundTrip(&line, &again, text);
  }
  {
    // Takes the type from the text itself; Create may give null, and whether the read succeeds
    // does not matter here.
    std::unique_ptr<rtcimp::AnnotationObject> made(
        rtcimp::AnnotationObject::Create(
            rtcimp::AnnotationObject::checkToolType(text)));
    if (made)
      made->CopyDataFromJson(text);
  }
  return 0;
}
