#pragma once
// The face a module sees.
