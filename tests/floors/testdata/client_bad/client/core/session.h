#pragma once
#include "core/records/record.h"
