#pragma once

// The processor features the media modules choose their code paths by.
enum CPUFeature { kSSE2 = 0, kSSE3 = 1 };

// Non-zero when the processor has |feature|; 0 for features not listed
// above.
int WebRtc_GetCPUInfo(CPUFeature feature);
