#include "src/room/roomimp.h"
