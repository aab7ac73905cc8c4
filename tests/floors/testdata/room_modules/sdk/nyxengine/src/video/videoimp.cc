#include "src/room/roommodulehost.h"
#include "src/room/roomimp.h"
