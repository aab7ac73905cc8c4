/*
 * Status codes sharing one int32_t: zero is success, negative values are errors, and positive
 * values name conditions that a plain test for below zero lets through.
 */
#pragma once

// Results of the video coding module's operations.

#include <stdint.h>

namespace webrtc {

const int32_t VCM_FRAME_NOT_READY = 3;
const int32_t VCM_REQUEST_SLI = 2;
const int32_t VCM_MISSING_CALLBACK = 1;
const int32_t VCM_OK = 0;
const int32_t VCM_FLUSH_INDICATOR = 4;
const int32_t VCM_GENERAL_ERROR = -1;
const int32_t VCM_PARAMETER_ERROR = -4;
const int32_t VCM_CODEC_ERROR = -6;
const int32_t VCM_UNINITIALIZED = -7;
const int32_t VCM_NO_CODEC_REGISTERED = -8;
const int32_t VCM_JITTER_BUFFER_ERROR = -9;
const int32_t VCM_ERROR_REQUEST_SLI = -12;
const int32_t VCM_NOT_IMPLEMENTED = -20;

}  // namespace webrtc
