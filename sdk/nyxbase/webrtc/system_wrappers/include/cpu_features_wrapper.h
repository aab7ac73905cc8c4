#pragma once

// The processor features the media modules choose their code paths by.
// Fixed to int: a caller may ask about any number (an unknown one is absent).
enum CPUFeature : int { kSSE2 = 0, kSSE3 = 1 };

// Non-zero when the processor has |feature|; 0 for features not listed
// above.
int WebRtc_GetCPUInfo(CPUFeature feature);
