#pragma once

// Kept for the tests that include it by this path.
#include "mediacrate/testing/media_pump.h"
