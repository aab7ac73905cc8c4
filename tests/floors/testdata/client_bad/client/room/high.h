#pragma once
#include "shell/low.h"
