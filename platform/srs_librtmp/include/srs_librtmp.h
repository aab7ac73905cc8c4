#pragma once

// The RTMP client operations recbox's push session makes, over Debian's
// librtmp: create a session for a URL, handshake, connect the application,
// publish, write Annex-B H.264 and ADTS AAC as FLV tags, destroy. Every
// network operation is bounded by the session's time-outs, and a broken
// connection never raises SIGPIPE.
//
// librtmp joins the handshake and the connect command and cannot repeat
// connect and publish on one connection: connecting an application a second
// time opens a new connection to the same URL.

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef void* srs_rtmp_t;

// Errors of the H.264 writer.
#define ERROR_H264_DROP_BEFORE_SPS_PPS 3043
#define ERROR_H264_DUPLICATED_SPS 3044
#define ERROR_H264_DUPLICATED_PPS 3045
#define ERROR_RTMP_NOT_CONNECTED 3046
#define ERROR_RTMP_SEND 3047

// A session for |url|; nothing is sent yet.
srs_rtmp_t srs_rtmp_create(const char* url);
// Time-outs of connecting, reading and writing in milliseconds (default
// 5000 each).
void srs_rtmp_set_timeout(srs_rtmp_t rtmp, int connect_ms, int io_ms);
// 0 when the host was resolved, a TCP connection opened, the handshake done
// and the connect command sent.
int srs_rtmp_handshake(srs_rtmp_t rtmp);
// 0 when the application is connected (a repeated call reconnects).
int srs_rtmp_connect_app(srs_rtmp_t rtmp);
// 0 when the stream is published.
int srs_rtmp_publish_stream(srs_rtmp_t rtmp);
// Writes every NAL unit of |frames| (Annex-B); 0 when all were accepted,
// else the last error.
int srs_h264_write_raw_frames(srs_rtmp_t rtmp,
                              char* frames,
                              int frames_size,
                              uint32_t dts,
                              uint32_t pts);
// Writes the ADTS frames of |frame| (sound format 10) as audio tags.
int srs_audio_write_raw_frame(srs_rtmp_t rtmp,
                              char sound_format,
                              char sound_rate,
                              char sound_size,
                              char sound_type,
                              char* frame,
                              int frame_size,
                              uint32_t timestamp);
void srs_rtmp_destroy(srs_rtmp_t rtmp);
// Whether |data| begins with two or more zero bytes and 01; the start
// code's length goes to |pnb_start_code|.
int srs_h264_startswith_annexb(char* data, int size, int* pnb_start_code);

#ifdef __cplusplus
}
#endif
