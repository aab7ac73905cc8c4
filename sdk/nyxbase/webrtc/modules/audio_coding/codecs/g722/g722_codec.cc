// G.722 sub-band ADPCM, 64 kbit/s mode, after the block structure of the
// ITU-T recommendation: transmit and receive quadrature mirror filters, a
// 6-bit lower-band and a 2-bit higher-band adaptive quantiser with their
// scale-factor adaptation, and the pole-zero predictor of each band.

#include <stdlib.h>
#include <string.h>

#include "webrtc/modules/audio_coding/codecs/g722/g722_interface.h"

namespace {

// One sub-band's adaptive quantiser and predictor.
struct Band {
  int s;      // predictor output (signal estimate)
  int sp;     // pole part
  int sz;     // zero part
  int r[3];   // reconstructed signal, current and two past
  int a[3];   // pole coefficients
  int ap[3];  // new pole coefficients
  int p[3];   // partial reconstruction, current and two past
  int d[7];   // quantised difference, current and six past
  int b[7];   // zero coefficients
  int bp[7];  // new zero coefficients
  int sg[7];  // signs
  int nb;     // logarithmic scale factor
  int det;    // scale factor (step size)
};

}  // namespace

struct G722State {
  int x[24];  // quadrature mirror filter delay line
  Band band[2];
};

namespace {

const int kQmf[12] = {3, -11, 12, 32, -210, 951, 3876, -805, 362, -156, 53, -11};

// Lower band: quantiser decision levels, output codes, inverse quantisers.
const int kQ6[32] = {0,    35,   72,   110,  150,  190,  233,  276,
                     323,  370,  422,  473,  530,  587,  650,  714,
                     786,  858,  940,  1023, 1121, 1219, 1339, 1458,
                     1612, 1765, 1980, 2195, 2557, 2919, 0,    0};
const int kIln[32] = {0,  63, 62, 31, 30, 29, 28, 27, 26, 25, 24,
                      23, 22, 21, 20, 19, 18, 17, 16, 15, 14, 13,
                      12, 11, 10, 9,  8,  7,  6,  5,  4,  0};
const int kIlp[32] = {0,  61, 60, 59, 58, 57, 56, 55, 54, 53, 52,
                      51, 50, 49, 48, 47, 46, 45, 44, 43, 42, 41,
                      40, 39, 38, 37, 36, 35, 34, 33, 32, 0};
const int kQm4[16] = {0,     -20456, -12896, -8968, -6288, -4240,
                      -2584, -1200,  20456,  12896, 8968,  6288,
                      4240,  2584,   1200,   0};
const int kQm6[64] = {
    -136,   -136,   -136,   -136,   -24808, -21904, -19008, -16704,
    -14984, -13512, -12280, -11192, -10232, -9360,  -8576,  -7856,
    -7192,  -6576,  -6000,  -5456,  -4944,  -4464,  -4008,  -3576,
    -3168,  -2776,  -2400,  -2032,  -1688,  -1360,  -1040,  -728,
    24808,  21904,  19008,  16704,  14984,  13512,  12280,  11192,
    10232,  9360,   8576,   7856,   7192,   6576,   6000,   5456,
    4944,   4464,   4008,   3576,   3168,   2776,   2400,   2032,
    1688,   1360,   1040,   728,    432,    136,    -432,   -136};
const int kRl42[16] = {0, 7, 6, 5, 4, 3, 2, 1, 7, 6, 5, 4, 3, 2, 1, 0};
const int kWl[8] = {-60, -30, 58, 172, 334, 538, 1198, 3042};
// Higher band.
const int kIhn[3] = {0, 1, 0};
const int kIhp[3] = {0, 3, 2};
const int kQm2[4] = {-7408, -1616, 7408, 1616};
const int kRh2[4] = {2, 1, 2, 1};
const int kWh[3] = {0, -214, 798};
// Scale factors from the logarithmic ones.
const int kIlb[32] = {2048, 2093, 2139, 2186, 2233, 2282, 2332, 2383,
                      2435, 2489, 2543, 2599, 2656, 2714, 2774, 2834,
                      2896, 2960, 3025, 3091, 3158, 3228, 3298, 3371,
                      3444, 3520, 3597, 3676, 3756, 3838, 3922, 4008};

int Saturate(int v) {
  if (v > 32767)
    return 32767;
  if (v < -32768)
    return -32768;
  return v;
}

int Clamp(int v, int lo, int hi) {
  return v < lo ? lo : v > hi ? hi : v;
}

// Scale factor of a band from its logarithmic scale factor.
int ScaleFactor(int nb, int offset) {
  const int wd1 = (nb >> 6) & 31;
  const int wd2 = offset - (nb >> 11);
  const int wd3 = wd2 < 0 ? kIlb[wd1] << -wd2 : kIlb[wd1] >> wd2;
  return wd3 << 2;
}

// Reconstruction, predictor adaptation and prediction of one band with the
// quantised difference |d|.
void UpdateBand(Band* b, int d) {
  b->d[0] = d;
  b->r[0] = Saturate(b->s + d);
  b->p[0] = Saturate(b->sz + d);

  // Second pole coefficient.
  for (int i = 0; i < 3; ++i)
    b->sg[i] = b->p[i] >> 15;
  int wd1 = Saturate(b->a[1] * 4);
  int wd2 = b->sg[0] == b->sg[1] ? -wd1 : wd1;
  if (wd2 > 32767)
    wd2 = 32767;
  int wd3 = (wd2 >> 7) + (b->sg[0] == b->sg[2] ? 128 : -128);
  wd3 += (b->a[2] * 32512) >> 15;
  b->ap[2] = Clamp(wd3, -12288, 12288);

  // First pole coefficient.
  b->sg[0] = b->p[0] >> 15;
  b->sg[1] = b->p[1] >> 15;
  wd1 = b->sg[0] == b->sg[1] ? 192 : -192;
  wd2 = (b->a[1] * 32640) >> 15;
  b->ap[1] = Saturate(wd1 + wd2);
  wd3 = Saturate(15360 - b->ap[2]);
  b->ap[1] = Clamp(b->ap[1], -wd3, wd3);

  // Zero coefficients.
  wd1 = d == 0 ? 0 : 128;
  b->sg[0] = d >> 15;
  for (int i = 1; i < 7; ++i) {
    b->sg[i] = b->d[i] >> 15;
    wd2 = b->sg[i] == b->sg[0] ? wd1 : -wd1;
    wd3 = (b->b[i] * 32640) >> 15;
    b->bp[i] = Saturate(wd2 + wd3);
  }

  // Delay lines.
  for (int i = 6; i > 0; --i) {
    b->d[i] = b->d[i - 1];
    b->b[i] = b->bp[i];
  }
  for (int i = 2; i > 0; --i) {
    b->r[i] = b->r[i - 1];
    b->p[i] = b->p[i - 1];
    b->a[i] = b->ap[i];
  }

  // Pole and zero predictors.
  wd1 = Saturate(b->r[1] + b->r[1]);
  wd1 = (b->a[1] * wd1) >> 15;
  wd2 = Saturate(b->r[2] + b->r[2]);
  wd2 = (b->a[2] * wd2) >> 15;
  b->sp = Saturate(wd1 + wd2);
  b->sz = 0;
  for (int i = 6; i > 0; --i) {
    wd1 = Saturate(b->d[i] + b->d[i]);
    b->sz += (b->b[i] * wd1) >> 15;
  }
  b->sz = Saturate(b->sz);
  b->s = Saturate(b->sp + b->sz);
}

// Lower band: the 4-bit inverse quantiser drives adaptation.
int AdaptLow(Band* b, int ilow) {
  const int ril = ilow >> 2;
  const int dlow = (b->det * kQm4[ril]) >> 15;
  const int il4 = kRl42[ril];
  b->nb = Clamp(((b->nb * 32512) >> 15) + kWl[il4], 0, 18432);
  b->det = ScaleFactor(b->nb, 8);
  UpdateBand(b, dlow);
  return dlow;
}

int AdaptHigh(Band* b, int ihigh) {
  const int dhigh = (b->det * kQm2[ihigh]) >> 15;
  const int ih2 = kRh2[ihigh];
  b->nb = Clamp(((b->nb * 32512) >> 15) + kWh[ih2], 0, 22528);
  b->det = ScaleFactor(b->nb, 10);
  UpdateBand(b, dhigh);
  return dhigh;
}

void Init(G722State* s) {
  memset(s, 0, sizeof(*s));
  s->band[0].det = 32;
  s->band[1].det = 8;
}

}  // namespace

int16_t WebRtcG722_CreateEncoder(G722EncInst** state) {
  *state = static_cast<G722State*>(calloc(1, sizeof(G722State)));
  return *state ? 0 : -1;
}

int16_t WebRtcG722_CreateDecoder(G722DecInst** state) {
  return WebRtcG722_CreateEncoder(state);
}

int16_t WebRtcG722_EncoderInit(G722EncInst* state) {
  if (!state)
    return -1;
  Init(state);
  return 0;
}

int16_t WebRtcG722_DecoderInit(G722DecInst* state) {
  return WebRtcG722_EncoderInit(state);
}

int16_t WebRtcG722_FreeEncoder(G722EncInst* state) {
  free(state);
  return 0;
}

int16_t WebRtcG722_FreeDecoder(G722DecInst* state) {
  free(state);
  return 0;
}

int16_t WebRtcG722_Encode(G722EncInst* s,
                          const int16_t* speech,
                          int16_t len,
                          uint8_t* encoded) {
  int out = 0;
  for (int j = 0; j + 1 < len; j += 2) {
    // Transmit filter: one lower-band and one higher-band value per pair.
    memmove(s->x, s->x + 2, 22 * sizeof(s->x[0]));
    s->x[22] = speech[j];
    s->x[23] = speech[j + 1];
    int sumodd = 0, sumeven = 0;
    for (int i = 0; i < 12; ++i) {
      sumodd += s->x[2 * i] * kQmf[i];
      sumeven += s->x[2 * i + 1] * kQmf[11 - i];
    }
    const int xlow = (sumeven + sumodd) >> 14;
    const int xhigh = (sumeven - sumodd) >> 14;

    // Lower band: 6-bit quantiser.
    Band* lo = &s->band[0];
    const int el = Saturate(xlow - lo->s);
    int wd = el >= 0 ? el : -(el + 1);
    int i = 1;
    for (; i < 30; ++i) {
      if (wd < ((kQ6[i] * lo->det) >> 12))
        break;
    }
    const int ilow = el < 0 ? kIln[i] : kIlp[i];
    AdaptLow(lo, ilow);

    // Higher band: 2-bit quantiser.
    Band* hi = &s->band[1];
    const int eh = Saturate(xhigh - hi->s);
    wd = eh >= 0 ? eh : -(eh + 1);
    const int mih = wd >= ((564 * hi->det) >> 12) ? 2 : 1;
    const int ihigh = eh < 0 ? kIhn[mih] : kIhp[mih];
    AdaptHigh(hi, ihigh);

    encoded[out++] = static_cast<uint8_t>((ihigh << 6) | ilow);
  }
  return static_cast<int16_t>(out);
}

int16_t WebRtcG722_Decode(G722DecInst* s,
                          const uint8_t* encoded,
                          int16_t len,
                          int16_t* decoded,
                          int16_t* speech_type) {
  int out = 0;
  for (int j = 0; j < len; ++j) {
    const int code = encoded[j];
    const int ilow = code & 0x3F;
    const int ihigh = (code >> 6) & 0x03;

    Band* lo = &s->band[0];
    const int rlow = Clamp(lo->s + ((lo->det * kQm6[ilow]) >> 15), -16384, 16383);
    AdaptLow(lo, ilow);

    Band* hi = &s->band[1];
    const int rhigh =
        Clamp(hi->s + ((hi->det * kQm2[ihigh]) >> 15), -16384, 16383);
    AdaptHigh(hi, ihigh);

    // Receive filter: two output samples per code word.
    memmove(s->x, s->x + 2, 22 * sizeof(s->x[0]));
    s->x[22] = rlow + rhigh;
    s->x[23] = rlow - rhigh;
    int xout1 = 0, xout2 = 0;
    for (int i = 0; i < 12; ++i) {
      xout2 += s->x[2 * i] * kQmf[i];
      xout1 += s->x[2 * i + 1] * kQmf[11 - i];
    }
    decoded[out++] = static_cast<int16_t>(Saturate(xout1 >> 11));
    decoded[out++] = static_cast<int16_t>(Saturate(xout2 >> 11));
  }
  *speech_type = 1;
  return static_cast<int16_t>(out);
}
