#pragma once

// Whether a compositing manager runs on the X display the program shows
// on: it owns the selection _NET_WM_CM_S<screen> of the default screen.
// Without a display (or on another window system) the answer is true:
// nothing is known to be missing.
bool compositorRunning();

// The selection's name for a screen, "_NET_WM_CM_S0" for screen 0.
const char* compositorSelectionName(int screen);
