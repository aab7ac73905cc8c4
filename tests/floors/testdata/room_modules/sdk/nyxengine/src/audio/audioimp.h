#pragma once
#include "../room/roomimp.h"
