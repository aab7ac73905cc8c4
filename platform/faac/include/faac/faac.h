#pragma once

// The FAAC encoder calls the SDK and the recording library make: open an
// AAC-LC encoder for a sample rate and channel count, read and apply its
// configuration record, encode one frame of 16-bit interleaved samples into
// an ADTS or raw AAC frame, close. Behind these calls sits FFmpeg's AAC
// encoder; this header is all a caller sees of it.
//
// The constants carry a FAAC_ prefix so that this header can sit beside the
// FAAD2 decoder's header in one file (both libraries name object types).

#include <stdint.h>

#define FAAC_API __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

// MPEG version written into the ADTS header.
#define FAAC_MPEG4 0
#define FAAC_MPEG2 1

// AAC object type: low complexity, the one the encoder offers (the ADTS
// profile field is the type minus one).
#define FAAC_OBJECT_LOW 2

// Input sample format: 16-bit signed samples, host order.
#define FAAC_INPUT_16BIT 1

// Output framing.
#define FAAC_RAW_STREAM 0
#define FAAC_ADTS_STREAM 1

typedef struct faacEncConfiguration {
  // Version of this record's layout; 1.
  int version;
  unsigned int mpegVersion;    // FAAC_MPEG4 (default) or FAAC_MPEG2
  unsigned int aacObjectType;  // FAAC_OBJECT_LOW (default)
  unsigned int allowMidside;   // 1 (default): joint stereo allowed; 0: off
  unsigned int useLfe;         // accepted, no effect (mono and stereo only)
  unsigned int useTns;         // temporal noise shaping; 0 (default)
  unsigned long bitRate;       // bit/s per channel; 0: 64000
  unsigned int bandWidth;      // cut-off in Hz; 0: the encoder's choice;
                               // clamped to half the sample rate
  unsigned int outputFormat;   // FAAC_ADTS_STREAM (default) or FAAC_RAW_STREAM
  unsigned int inputFormat;    // FAAC_INPUT_16BIT (the only one)
} faacEncConfiguration, *faacEncConfigurationPtr;

typedef void* faacEncHandle;

// Opens an encoder for `sampleRate` (one of the thirteen AAC rates, 7350 to
// 96000 Hz) and one or two channels. Reports the samples (all channels) that
// one encode call takes and the largest frame one call can produce. Answers
// NULL for a rate or channel count the encoder cannot take.
FAAC_API faacEncHandle faacEncOpen(unsigned long sampleRate,
                                   unsigned int numChannels,
                                   unsigned long* inputSamples,
                                   unsigned long* maxOutputBytes);

// The handle's configuration record; edit it and pass it back to
// faacEncSetConfiguration. Owned by the handle.
FAAC_API faacEncConfigurationPtr
faacEncGetCurrentConfiguration(faacEncHandle hEncoder);

// Applies `config`. Answers 1 on success, 0 when a setting is not supported
// or encoding has already started.
FAAC_API int faacEncSetConfiguration(faacEncHandle hEncoder,
                                     faacEncConfigurationPtr config);

// The two-byte AudioSpecificConfig of the configured stream, allocated with
// malloc (the caller frees it). Answers 0 on success, -1 otherwise.
FAAC_API int faacEncGetDecoderSpecificInfo(faacEncHandle hEncoder,
                                           unsigned char** ppBuffer,
                                           unsigned long* pSizeOfDecoderSpecificInfo);

// Encodes `samplesInput` interleaved samples (at most the input size that
// faacEncOpen reported; fewer are padded with silence). The buffer holds
// 16-bit samples although it is typed as 32-bit words, as FAAC's callers pass
// it. Answers the bytes written to `outputBuffer` (0 while the encoder fills
// its look-ahead), or -1 on an error or when `bufferSize` cannot hold the
// frame. `samplesInput` 0 drains the look-ahead: one frame per call until 0.
FAAC_API int faacEncEncode(faacEncHandle hEncoder,
                           int32_t* inputBuffer,
                           unsigned int samplesInput,
                           unsigned char* outputBuffer,
                           unsigned int bufferSize);

// Closes the encoder; the handle is invalid afterwards. Answers 0.
FAAC_API int faacEncClose(faacEncHandle hEncoder);

#ifdef __cplusplus
}
#endif
