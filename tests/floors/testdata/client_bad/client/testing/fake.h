#pragma once
#include "room/high.h"
