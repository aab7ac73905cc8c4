#pragma once

// The picture of the virtual camera that NYX_VIRTUAL_AV gives a process:
// the test pattern with an EAN-8 barcode of the process's pattern number
// and the frame's number, so that a receiver can tell whose frames it
// shows and that they move on.

#include <stdint.h>

namespace cricket {

// The barcode's number: two digits of the pattern, five of the frame
// counter (which starts again after 99999); the eighth digit of the code
// is its check digit.
int32_t VirtualCameraBarcode(int pattern, uint32_t frame);

// Paints frame |frame| of |pattern| as I420, width * height * 3 / 2
// bytes; on the virtual camera's thread.
void DrawVirtualCameraFrame(int pattern,
                            uint32_t frame,
                            int width,
                            int height,
                            uint8_t* i420);

// Makes DrawVirtualCameraFrame the virtual camera's painter.
void InstallVirtualCameraPattern();

}  // namespace cricket
