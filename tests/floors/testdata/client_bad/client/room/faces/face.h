#pragma once
#include "settings/page.h"
