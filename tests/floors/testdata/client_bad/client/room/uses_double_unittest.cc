#include "testing/fake.h"
#include "room/high.h"
