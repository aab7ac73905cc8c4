#pragma once

// The converters of the record service's recording. The C record owns its
// urls: Cpp2C releases the old ones first, and whoever had a record filled
// releases it with NYXRecordInfoRelease.

#include "nyx/nyx_capi_records.h"
#include "nyx/nyx_record.h"
#include "nyx_export.h"

namespace rtcimp {

NYX_VISIBLE void RecordCpp2C(const vexo::nyx::RecordInfo& from,
                             NYXRecordInfo& to);
NYX_VISIBLE void RecordC2Cpp(const NYXRecordInfo& from,
                             vexo::nyx::RecordInfo& to);

}  // namespace rtcimp
