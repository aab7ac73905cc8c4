/*
 * Turns blocks of background noise into short descriptors and turns descriptors back into
 * synthetic noise. The encoder and decoder states are separate and meet only in the SID bytes: a
 * level index followed by quantised reflection coefficients. An instance is created, then
 * initialised, then used. Encoding folds each measured block into a running energy and spectrum
 * and writes them out when a SID is due. Decoding stores a SID only as a target, and each
 * generated block moves the values in use toward it before shaping random excitation with them.
 */
#include "webrtc/modules/audio_coding/codecs/cng/webrtc_cng.h"

#include <stdlib.h>
#include <string.h>

#include "webrtc/common_audio/signal_processing/include/signal_processing_library.h"

// The energy (mean square per sample) and the Q15 coefficients are running averages over blocks,
// so a SID sent by interval describes recent noise rather than just its last block.
struct CNG_enc_inst {
  int16_t enc_nrOfCoefs;
  int enc_sampfreq;
  int16_t enc_interval;
  int16_t enc_msSinceSID;
  int32_t enc_Energy;
  int16_t enc_reflCoefs[WEBRTC_CNG_MAX_LPC_ORDER + 1];
  int16_t errorcode;
  int16_t initflag;
};

// UpdateSid writes the target values and Generate alone moves the used ones, so a new SID fades
// in. The seed and both filter states carry over from block to block.
struct CNG_dec_inst {
  uint32_t dec_seed;
  int32_t dec_target_energy;
  int32_t dec_used_energy;
  int16_t dec_target_reflCoefs[WEBRTC_CNG_MAX_LPC_ORDER + 1];
  int16_t dec_used_reflCoefs[WEBRTC_CNG_MAX_LPC_ORDER + 1];
  int16_t dec_filtstate[WEBRTC_CNG_MAX_LPC_ORDER + 1];
  int16_t dec_filtstateLow[WEBRTC_CNG_MAX_LPC_ORDER + 1];
  int16_t dec_order;
  int16_t dec_efiltgain;
  int16_t errorcode;
  int16_t initflag;
};

namespace {

// Energy threshold of each noise level index (about 1081109975 times
// 10^(-i/10)).
const int32_t kDbov[94] = {
    1081109975, 858756178, 682134279, 541838517, 430397633, 341876992,
    271562548,  215709799, 171344384, 136103682, 108110997, 85875618,
    68213428,   54183852,  43039763,  34187699,  27156255,  21570980,
    17134438,   13610368,  10811100,  8587562,   6821343,   5418385,
    4303976,    3418770,   2715625,   2157098,   1713444,   1361037,
    1081110,    858756,    682134,    541839,    430398,    341877,
    271563,     215710,    171344,    136104,    108111,    85876,
    68213,      54184,     43040,     34188,     27156,     21571,
    17134,      13610,     10811,     8588,      6821,      5418,
    4304,       3419,      2716,      2157,      1713,      1361,
    1081,       859,       682,       542,       430,       342,
    272,        216,       171,       136,       108,       86,
    68,         54,        43,        34,        27,        22,
    17,         14,        11,        9,         7,         5,
    4,          3,         3,         2,         2,         1,
    1,          1,         1,         1};

// Lag window of the autocorrelation (Q15).
const int16_t kCorrWindow[WEBRTC_CNG_MAX_LPC_ORDER] = {
    32702, 32636, 32570, 32505, 32439, 32374,
    32309, 32244, 32179, 32114, 32049, 31985};

// sign(r) * floor(|r| * w / 32768), on the halves of |r| so that no product
// exceeds 32 bits.
int32_t LagWindow(int32_t r, int16_t w) {
  const bool negative = r < 0;
  const uint32_t magnitude = negative ? 0u - static_cast<uint32_t>(r) : static_cast<uint32_t>(r);
  // The high half contributes exactly high * w * 2, so only the low half is rounded. For r = 98304
  // and w = 32702, high is 1 and low is 32768, giving 65404 + 32702 = 98106.
  const uint32_t high = magnitude >> 16;
  const uint32_t low = magnitude & 0xFFFF;
  const uint32_t product = ((high * static_cast<uint32_t>(w)) << 1) +
                           ((low * static_cast<uint32_t>(w)) >> 15);
  return negative ? -static_cast<int32_t>(product) : static_cast<int32_t>(product);
}

}  // namespace

// The state comes back zeroed, so Encode refuses it until InitEnc has set initflag.
int16_t WebRtcCng_CreateEnc(CNG_enc_inst** cng_inst) {
  if (!cng_inst)
    return -1;
  *cng_inst = static_cast<CNG_enc_inst*>(calloc(1, sizeof(CNG_enc_inst)));
  if (!*cng_inst)
    return -1;
  WebRtcSpl_Init();
  return 0;
}

int16_t WebRtcCng_CreateDec(CNG_dec_inst** cng_inst) {
  if (!cng_inst)
    return -1;
  *cng_inst = static_cast<CNG_dec_inst*>(calloc(1, sizeof(CNG_dec_inst)));
  if (!*cng_inst)
    return -1;
  WebRtcSpl_Init();
  return 0;
}

int16_t WebRtcCng_FreeEnc(CNG_enc_inst* cng_inst) {
  free(cng_inst);
  return 0;
}

int16_t WebRtcCng_FreeDec(CNG_dec_inst* cng_inst) {
  free(cng_inst);
  return 0;
}

// Wipes all earlier state, including the error code. A refused order leaves initflag at 0, so
// Encode keeps failing. fs must be positive because Encode divides by it to count milliseconds.
int16_t WebRtcCng_InitEnc(CNG_enc_inst* inst,
                          int fs,
                          int16_t interval,
                          int16_t quality) {
  memset(inst, 0, sizeof(*inst));
  if (quality < 1 || quality > WEBRTC_CNG_MAX_LPC_ORDER) {
    inst->errorcode = CNG_DISALLOWED_LPC_ORDER;
    return -1;
  }
  inst->enc_sampfreq = fs;
  inst->enc_interval = interval;
  inst->enc_nrOfCoefs = quality;
  inst->initflag = 1;
  return 0;
}

int16_t WebRtcCng_InitDec(CNG_dec_inst* inst) {
  memset(inst, 0, sizeof(*inst));
  // A fixed seed makes decoders that get the same calls produce identical noise.
  inst->dec_seed = 7777;
  inst->dec_order = 5;
  inst->initflag = 1;
  return 0;
}

int WebRtcCng_Encode(CNG_enc_inst* inst,
                     const int16_t* speech,
                     int16_t nr_samples,
                     uint8_t* sid_data,
                     int16_t* bytes_out,
                     int16_t force_sid) {
  if (inst->initflag != 1) {
    inst->errorcode = CNG_ENCODER_NOT_INITIATED;
    return -1;
  }
  if (nr_samples > WEBRTC_CNG_MAX_OUTSIZE_ORDER) {
    inst->errorcode = CNG_DISALLOWED_FRAME_SIZE;
    return -1;
  }
  if (nr_samples <= 0) {
    // Nothing to measure; no time passes either.
    *bytes_out = 0;
    return 0;
  }
  const int order = inst->enc_nrOfCoefs;
  int16_t block[WEBRTC_CNG_MAX_OUTSIZE_ORDER];
  memcpy(block, speech, nr_samples * sizeof(block[0]));

  // Mean square of the block, with the energy routine's scaling undone.
  int shift = 0;
  int32_t energy = WebRtcSpl_Energy(block, nr_samples, &shift);
  int16_t factor = nr_samples;
  // The true sum is energy * 2^shift. Up to five of those doublings are taken out of the divisor,
  // and the rest go back into the energy. With 160 samples and shift 7, energy is multiplied by 4
  // and the divisor falls from 160 to 5.
  while (shift > 0) {
    if (shift > 5) {
      energy <<= (shift - 5);
      shift = 5;
    } else {
      factor >>= 1;
      --shift;
    }
  }
  energy = WebRtcSpl_DivW32W16(energy, factor);

  int16_t refl[WEBRTC_CNG_MAX_LPC_ORDER + 1] = {0};
  // A block this quiet keeps all-zero coefficients, which describe a flat spectrum.
  if (energy > 1) {
    int16_t window[WEBRTC_CNG_MAX_OUTSIZE_ORDER];
    // The routine fills only the rising half of the window; the loop mirrors it. Its Q14 values
    // are why the multiplication shifts by 14.
    WebRtcSpl_GetHanningWindow(window, nr_samples / 2);
    for (int i = 0; i < nr_samples / 2; ++i)
      window[nr_samples - i - 1] = window[i];
    WebRtcSpl_ElementwiseVectorMult(block, block, window, nr_samples, 14);
    int32_t corr[WEBRTC_CNG_MAX_LPC_ORDER + 1];
    int scale = 0;
    WebRtcSpl_AutoCorrelation(block, nr_samples, order, corr, &scale);
    // Windowing can round a faint block down to all zeros, and the recursion needs a non-zero lag
    // 0 to normalise by.
    if (corr[0] == 0)
      corr[0] = 32767;
    for (int i = 0; i < order; ++i)
      corr[i] = LagWindow(corr[i], kCorrWindow[i]);
    int16_t poly[WEBRTC_CNG_MAX_LPC_ORDER + 1];
    if (WebRtcSpl_LevinsonDurbin(corr, poly, refl, order) != 1) {
      // An unstable filter: skip the block entirely.
      *bytes_out = 0;
      // Leaving here keeps the averages and the SID timer as they were, and even force_sid gets no
      // SID.
      return 0;
    }
  }

  // A forced SID replaces the averages, so noise measured before a stretch of speech does not leak
  // into it. Otherwise the coefficients keep 0.6 of the old value and take 0.4 of the new (19661
  // and 13107 in Q15).
  if (force_sid) {
    for (int i = 0; i < order; ++i)
      inst->enc_reflCoefs[i] = refl[i];
    inst->enc_Energy = energy;
  } else {
    for (int i = 0; i < order; ++i) {
      inst->enc_reflCoefs[i] = static_cast<int16_t>(
          ((inst->enc_reflCoefs[i] * 19661) >> 15) + ((refl[i] * 13107) >> 15));
    }
    // Keeps three quarters of the old energy. Shifting each term before adding avoids the overflow
    // that multiplying by 3 could cause.
    inst->enc_Energy =
        (inst->enc_Energy >> 1) + (inst->enc_Energy >> 2) + (energy >> 2);
  }
  if (inst->enc_Energy < 1)
    inst->enc_Energy = 1;

  const int16_t block_ms =
      static_cast<int16_t>(1000 * nr_samples / inst->enc_sampfreq);
  // The timer is tested before this block is added and restarts at this block's length, not at 0.
  // With 10 ms blocks and an interval of 100, unforced SIDs fall on blocks 11, 21 and 31.
  if (inst->enc_msSinceSID >= inst->enc_interval || force_sid) {
    // The table descends, so the first threshold below the energy is the closest one: 1000000 is
    // under entry 30 (1081110) but over entry 31 (858756), giving 31. Entry 0 is not tried because
    // the mean square of 16-bit samples cannot exceed 2^30. Energy of 1 matches nothing and stays
    // at 94.
    int index = 94;
    for (int i = 1; i <= 92; ++i) {
      if (inst->enc_Energy - kDbov[i] > 0) {
        index = i;
        break;
      }
    }
    sid_data[0] = static_cast<uint8_t>(index);
    for (int i = 0; i < order; ++i)
      sid_data[i + 1] = WebRtcCng_SidCoefficientByte(inst->enc_reflCoefs[i], order);
    inst->enc_msSinceSID = block_ms;
    *bytes_out = static_cast<int16_t>(order + 1);
    return order + 1;
  }
  inst->enc_msSinceSID = static_cast<int16_t>(inst->enc_msSinceSID + block_ms);
  *bytes_out = 0;
  return 0;
}

int16_t WebRtcCng_UpdateSid(CNG_dec_inst* inst,
                            const uint8_t* sid,
                            size_t length) {
  if (inst->initflag != 1) {
    inst->errorcode = CNG_DECODER_NOT_INITIATED;
    return -1;
  }
  // Without the level byte there is nothing to take.
  if (length == 0 || !sid)
    return -1;
  // Bytes past the thirteenth are ignored; a lone level byte gives order 0, a flat spectrum.
  const int order = static_cast<int>(length < 13 ? length : 13) - 1;
  // A level beyond the table is read as the quietest; the received buffer
  // is left as it came.
  const int level = sid[0] > 93 ? 93 : sid[0];
  // Takes 5/8 of the threshold: level 30 gives 540555 + 135138 = 675693.
  inst->dec_target_energy = (kDbov[level] >> 1) + (kDbov[level] >> 3);
  for (int i = 0; i < order; ++i) {
    // The order decides how a byte is read. 242 means (242 - 127) * 256 = 29440 in a nine-byte
    // SID, but -14 * 256 = -3584 in a thirteen-byte one.
    const int byte = sid[i + 1];
    // Byte 255 of the biased form would be +1.0, which 16 bits cannot hold;
    // it saturates rather than wrapping to -1.0.
    inst->dec_target_reflCoefs[i] = WebRtcSpl_SatW32ToW16(
        order == 12 ? static_cast<int8_t>(byte) * 256 : (byte - 127) * 256);
  }
  // Clears what a longer SID may have left behind, since Generate runs the full order of 12
  // whatever the SID's length.
  for (int i = order; i < WEBRTC_CNG_MAX_LPC_ORDER; ++i)
    inst->dec_target_reflCoefs[i] = 0;
  inst->dec_order = static_cast<int16_t>(order);
  return 0;
}

int16_t WebRtcCng_Generate(CNG_dec_inst* inst,
                           int16_t* out_data,
                           int16_t nr_samples,
                           int16_t new_period) {
  if (nr_samples > WEBRTC_CNG_MAX_OUTSIZE_ORDER) {
    inst->errorcode = CNG_DISALLOWED_FRAME_SIZE;
    return -1;
  }
  if (nr_samples <= 0)
    return 0;
  int16_t old_weight = 26214, new_weight = 6553;  // 0.8, 0.2
  if (new_period) {
    old_weight = 19661;  // 0.6
    new_weight = 13107;  // 0.4
  }
  // Energy goes halfway to the target per block whatever new_period says: from 0 it reaches 1/2,
  // 3/4, then 7/8 of it.
  inst->dec_used_energy =
      (inst->dec_used_energy >> 1) + (inst->dec_target_energy >> 1);
  for (int i = 0; i < WEBRTC_CNG_MAX_LPC_ORDER; ++i) {
    inst->dec_used_reflCoefs[i] = static_cast<int16_t>(
        ((inst->dec_used_reflCoefs[i] * old_weight) >> 15) +
        ((inst->dec_target_reflCoefs[i] * new_weight) >> 15));
  }

  // Step-up recursion from reflection coefficients (Q15) to the LPC
  // polynomial (Q12).
  int16_t poly[WEBRTC_CNG_MAX_LPC_ORDER + 1] = {0};
  const int16_t* k = inst->dec_used_reflCoefs;
  poly[0] = 4096;
  poly[1] = static_cast<int16_t>((k[0] + 4) >> 3);
  for (int m = 1; m < WEBRTC_CNG_MAX_LPC_ORDER; ++m) {
    // Each new coefficient reads its mirror image from the previous order, so updating poly in
    // place would mix old and new values. With k of 16384 and 8192, poly[1] goes from 2048 to 2048
    // + 512 = 2560, and poly[2] is 1024.
    int16_t next[WEBRTC_CNG_MAX_LPC_ORDER + 1];
    next[m + 1] = static_cast<int16_t>((k[m] + 4) >> 3);
    for (int i = 1; i <= m; ++i) {
      next[i] = static_cast<int16_t>(
          poly[i] + ((poly[m + 1 - i] * k[m] + 16384) >> 15));
    }
    for (int i = 1; i <= m + 1; ++i)
      poly[i] = next[i];
  }

  // Gain of the synthesis filter, Q13.
  int16_t gain = 8192;
  // Multiplies together 1 - k^2 for each coefficient. The all-pole filter amplifies more as the
  // coefficients grow, and the root of this product offsets that, so the level stays independent
  // of the spectrum's shape.
  for (int i = 0; i < WEBRTC_CNG_MAX_LPC_ORDER; ++i) {
    const int16_t t = static_cast<int16_t>(32767 - ((k[i] * k[i]) >> 15));
    gain = static_cast<int16_t>((t * gain) >> 15);
  }
  const int16_t root_gain = static_cast<int16_t>(
      (WebRtcSpl_Sqrt(gain) << 6) * 3 >> 1);
  // Loud noise (near full scale) would wrap a 16-bit gain to a small or
  // negative one; it saturates instead.
  inst->dec_efiltgain = WebRtcSpl_SatW32ToW16(
      (root_gain * WebRtcSpl_Sqrt(inst->dec_used_energy)) >> 12);

  int16_t excitation[WEBRTC_CNG_MAX_OUTSIZE_ORDER];
  for (int i = 0; i < nr_samples; ++i)
    excitation[i] = static_cast<int16_t>(WebRtcSpl_RandN(&inst->dec_seed) >> 1);
  // The shift by 13 removes the Q13 scale of the gain.
  WebRtcSpl_ScaleVector(excitation, excitation, inst->dec_efiltgain, nr_samples, 13);
  // Both filter states persist in the instance, so the next block continues this one without a
  // jump at the seam.
  WebRtcSpl_FilterAR(poly, WEBRTC_CNG_MAX_LPC_ORDER + 1, excitation, nr_samples,
                     inst->dec_filtstate, inst->dec_filtstateLow, out_data);
  return 0;
}

uint8_t WebRtcCng_SidCoefficientByte(int16_t k, int order) {
  // Adding 128 rounds to the nearest step of 256: -16384 gives -64, sent as 0xC0 for order 12 and
  // as 63 otherwise.
  const int q = (k + 128) >> 8;  // -128 .. 128
  // The ends saturate: a coefficient near +1 would otherwise wrap to the
  // byte of -1 and flip the noise's spectrum.
  if (order == WEBRTC_CNG_MAX_LPC_ORDER)
    return static_cast<uint8_t>(q > 127 ? 127 : q);
  const int biased = q + 127;
  return static_cast<uint8_t>(biased < 0 ? 0 : biased);
}

// The code stays after later successful calls; only InitEnc clears it, so read it only after a
// failure.
int16_t WebRtcCng_GetErrorCodeEnc(CNG_enc_inst* cng_inst) {
  return cng_inst->errorcode;
}

int16_t WebRtcCng_GetErrorCodeDec(CNG_dec_inst* cng_inst) {
  return cng_inst->errorcode;
}

// Reads 0 until Generate has run after initialisation.
int16_t WebRtcCng_DecoderScale(const CNG_dec_inst* cng_inst) {
  return cng_inst->dec_efiltgain;
}
