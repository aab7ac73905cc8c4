#pragma once
#include "src/room/roomimp.h"
