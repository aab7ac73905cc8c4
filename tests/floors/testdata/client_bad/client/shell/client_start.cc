#include "shell/client_start.h"
#include "room/high.h"
