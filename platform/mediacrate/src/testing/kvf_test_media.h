#pragma once

// Kept for the tests that include it by this path.
#include "mediacrate/testing/kvf_test_media.h"
