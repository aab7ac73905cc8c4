#pragma once
// The room itself.
