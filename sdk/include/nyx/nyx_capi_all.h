/* Every family of the flat C interface of the engine. */
#ifndef NYX_CAPI_ALL_H_
#define NYX_CAPI_ALL_H_

#include "nyx/nyx_capi.h"
#include "nyx/nyx_capi_audio.h"
#include "nyx/nyx_capi_avimporter.h"
#include "nyx/nyx_capi_chat.h"
#include "nyx/nyx_capi_engine.h"
#include "nyx/nyx_capi_fakevideo.h"
#include "nyx/nyx_capi_localrecord.h"
#include "nyx/nyx_capi_outgoing.h"
#include "nyx/nyx_capi_record.h"
#include "nyx/nyx_capi_records.h"
#include "nyx/nyx_capi_render.h"
#include "nyx/nyx_capi_room.h"
#include "nyx/nyx_capi_screen.h"
#include "nyx/nyx_capi_usermanager.h"
#include "nyx/nyx_capi_video.h"
#include "nyx/nyx_capi_whiteboard.h"

#endif /* NYX_CAPI_ALL_H_ */
