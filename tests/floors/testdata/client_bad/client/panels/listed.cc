#include "room/high.h"
