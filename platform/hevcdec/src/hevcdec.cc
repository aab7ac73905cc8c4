#include "hevcdec/hevcdec.h"

#include <libde265/de265.h>
#include <string.h>

struct HevcDecoder {
  de265_decoder_context* context = nullptr;
  // A picture given out by libOpenHevcGetOutput and not yet released.
  bool holding = false;
};

namespace {

const int kMaxDecodeRounds = 10000;

void ReleaseHeld(HevcDecoder* decoder) {
  if (decoder->holding) {
    de265_release_next_picture(decoder->context);
    decoder->holding = false;
  }
}

}  // namespace

extern "C" {

HevcDecHandle libOpenHevcInit(int threads, int /*thread_type*/) {
  HevcDecoder* decoder = new HevcDecoder();
  decoder->context = de265_new_decoder();
  if (!decoder->context) {
    delete decoder;
    return nullptr;
  }
  // One thread: libde265 decodes on the caller's thread without workers.
  if (threads > 1 &&
      de265_start_worker_threads(decoder->context, threads) != DE265_OK) {
    de265_free_decoder(decoder->context);
    delete decoder;
    return nullptr;
  }
  return decoder;
}

void libOpenHevcSetCheckMD5(HevcDecHandle handle, int enable) {
  if (handle) {
    de265_set_parameter_bool(handle->context,
                             DE265_DECODER_PARAM_BOOL_SEI_CHECK_HASH,
                             enable != 0);
  }
}

void libOpenHevcSetDebugMode(HevcDecHandle /*handle*/, int /*mode*/) {}

void libOpenHevcStartDecoder(HevcDecHandle /*handle*/) {}

void libOpenHevcSetTemporalLayer_id(HevcDecHandle handle, int id) {
  if (handle)
    de265_set_limit_TID(handle->context, id);
}

void libOpenHevcSetActiveDecoders(HevcDecHandle /*handle*/, int /*count*/) {}

void libOpenHevcSetViewLayers(HevcDecHandle /*handle*/, int /*count*/) {}

int libOpenHevcDecode(HevcDecHandle handle,
                      const uint8_t* data,
                      int length,
                      int64_t pts) {
  if (!handle || !data || length <= 0)
    return -1;
  ReleaseHeld(handle);
  if (de265_push_data(handle->context, data, length, pts, nullptr) !=
      DE265_OK) {
    return -1;
  }
  de265_push_end_of_frame(handle->context);
  // libde265 keeps asking to run while a finished picture waits to be
  // taken, so decoding stops once the unit is used up and a picture is
  // ready; the bound guards against a stream that never settles.
  bool failed = false;
  for (int round = 0; round < kMaxDecodeRounds; ++round) {
    int more = 0;
    const de265_error err = de265_decode(handle->context, &more);
    if (err == DE265_ERROR_WAITING_FOR_INPUT_DATA || !more)
      break;
    if (err != DE265_OK) {
      failed = err != DE265_ERROR_IMAGE_BUFFER_FULL;
      break;
    }
    if (de265_peek_next_picture(handle->context) &&
        de265_get_number_of_input_bytes_pending(handle->context) == 0 &&
        de265_get_number_of_NAL_units_pending(handle->context) == 0) {
      break;
    }
  }
  // libde265 skips a slice whose parameter sets it never saw with only a
  // warning; without a picture that is a failure, so that the caller asks
  // for a new key frame instead of waiting on a stream it cannot decode.
  bool refused = false;
  for (de265_error warning = de265_get_warning(handle->context);
       warning != DE265_OK; warning = de265_get_warning(handle->context)) {
    refused |= warning == DE265_WARNING_NONEXISTING_PPS_REFERENCED ||
               warning == DE265_WARNING_NONEXISTING_SPS_REFERENCED;
  }
  if (de265_peek_next_picture(handle->context))
    return 1;
  return failed || refused ? -1 : 0;
}

int libOpenHevcGetOutput(HevcDecHandle handle,
                         int got_picture,
                         HevcDecFrame* frame) {
  if (!handle || !frame || !got_picture)
    return 0;
  memset(frame, 0, sizeof(*frame));
  ReleaseHeld(handle);
  const de265_image* image = de265_peek_next_picture(handle->context);
  if (!image)
    return 0;
  // Whatever the stream said, only a picture whose planes hold its size
  // goes on; anything else is dropped.
  bool ok = de265_get_chroma_format(image) == de265_chroma_420;
  const int width = de265_get_image_width(image, 0);
  const int height = de265_get_image_height(image, 0);
  ok = ok && width > 0 && height > 0;
  for (int c = 0; ok && c < 3; ++c) {
    int stride = 0;
    const uint8_t* plane = de265_get_image_plane(image, c, &stride);
    const int plane_width = de265_get_image_width(image, c);
    const int plane_height = de265_get_image_height(image, c);
    const int expected_width = c == 0 ? width : (width + 1) / 2;
    const int expected_height = c == 0 ? height : (height + 1) / 2;
    ok = plane && de265_get_bits_per_pixel(image, c) == 8 &&
         plane_width >= expected_width && plane_height >= expected_height &&
         stride >= expected_width;
    if (ok) {
      frame->planes[c] = plane;
      frame->pitches[c] = stride;
    }
  }
  handle->holding = true;
  if (!ok) {
    memset(frame, 0, sizeof(*frame));
    ReleaseHeld(handle);
    return 0;
  }
  frame->width = width;
  frame->height = height;
  return 1;
}

void libOpenHevcClose(HevcDecHandle handle) {
  if (!handle)
    return;
  ReleaseHeld(handle);
  de265_free_decoder(handle->context);
  delete handle;
}

}  // extern "C"
