#pragma once

#include <stdint.h>

// The voice engine's last-error codes: 8000s misuse by the caller, 9000s
// values the devices could not give, 10000s failures of inner modules.
// Applications read them through VoEBase::LastError, so the numbers never
// change.

#define VE_CHANNEL_NOT_FOUND 8002
#define VE_FEATURE_NOT_ENABLED 8003
#define VE_CODEC_INDEX_OUT_OF_RANGE 8004
#define VE_INVALID_ARGUMENT 8005
#define VE_INVALID_PAYLOAD_FREQUENCY 8008
#define VE_INVALID_PAYLOAD_TYPE 8009
#define VE_CHANNEL_CREATION_FAILED 8013
#define VE_NOT_INITIALIZED 8026
#define VE_SENDING_NOT_ACTIVE 8027
#define VE_STEREO_PLAYOUT_NOT_SUPPORTED 8040
#define VE_SET_SEND_CODEC_FAILED 8084
#define VE_INVALID_OPERATION 8088
#define VE_AUDIO_DEVICE_SETTING_FAILED 8090
#define VE_AUDIO_PROCESSING_ERROR 8097
#define VE_RUNTIME_PLAY_WARNING 8098
#define VE_RUNTIME_REC_WARNING 8099
#define VE_NO_PLAYING_CHANNEL 8100
#define VE_GET_SEND_CODEC_FAILED 8110
#define VE_GET_RECEIVE_CODEC_FAILED 8111
#define VE_ALREADY_INITIALIZED 8112
#define VE_VOLUME_SETTING_FAILED 9002
#define VE_MICROPHONE_INIT_FAILED 9004
#define VE_SPEAKER_INIT_FAILED 9005
#define VE_VOLUME_QUERY_FAILED 9006
#define VE_DEVICE_NAME_QUERY_FAILED 9013
#define VE_AUDIO_LAYER_ERROR 10009
#define VE_RUNTIME_PLAY_ERROR 10019
#define VE_RUNTIME_REC_ERROR 10020
#define VE_BAD_SAMPLE_RATE 10021
#define VE_MODULE_CREATION_FAILED 10024
#define VE_AUDIO_DEVICE_ERROR 10028
#define VE_STOP_RECORDING_FAILED 10030
#define VE_STOP_PLAYOUT_FAILED 10031

namespace webrtc {

// The macro name of |code| ("VE_CHANNEL_NOT_FOUND"), for log lines;
// "unknown" for a number that is none of the above.
const char* VoEErrorName(int32_t code);

}  // namespace webrtc
