#include "shell/client_start.h"
