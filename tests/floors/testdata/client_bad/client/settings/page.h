#pragma once
#include "room/faces/face.h"
