#!/usr/bin/python3
"""Derives iSAC's larger coding tables and writes isac_tables.cc.

Run once with /usr/bin/python3 (no packages beyond the standard library); the
output is checked in. The random seed is fixed, so a rerun writes the same
file.

Design:
- Distributions (CDFs) are 16-bit, from 0 to 65535, and give every symbol at
  least one count so that every index a quantiser can produce stays codable.
- Pitch gains: the 144-row codebook is the inverse of the encoder's
  projection (rows of an orthonormal basis, the fourth coordinate 0, then
  sine), clipped at 0. Its CDF is a product of bell-shaped marginals around
  the typical voiced gain.
- Pitch lags: coefficient 0 is uniform-ish over the lag range; coefficients
  1 and 3 reconstruct at exactly value * step; coefficient 2 is always 0.
- Lower-band LPC shape: means, index offsets, maxima and CDFs are trained on
  synthetic AR models (random formant pole pairs plus a spectral tilt pole,
  slowly moving across the six subframes, bandwidth-expanded as the analysis
  does) pushed through the encoder's own scaling and transforms; both
  transforms are orthonormal DCT-II matrices.
- Lower-band LPC gains: the 6x6 transform is the DCT-II with its rows in
  reverse order, so the subframe mean comes last, where the widest index
  ranges are; means are set for the level range of 16-bit speech.
- Spectrum: reflection-coefficient cells are uniform in the arcsine domain;
  the gain cells are geometric with the ratio 8398 / 4506 around the search
  start (index 11); gain levels are the inverse of the cell's geometric
  centre, scaled so that the envelope of a whitened spectrum of unit
  variance is about 0.4 units of the logistic curve per standard deviation.
- Cosine tables sample the 60 frequencies of the envelope model.
"""

import math
import random

random.seed(20261217)

OUT = []


def emit(line=""):
    OUT.append(line)


def cdf_from_weights(weights):
    n = len(weights)
    total = float(sum(weights))
    # Reserve one count per symbol, share the rest by weight.
    spare = 65535 - n
    cdf = [0]
    acc = 0.0
    for i, w in enumerate(weights):
        acc += w / total
        cdf.append(min(65535, int(round(acc * spare)) + i + 1))
    cdf[-1] = 65535
    for i in range(1, len(cdf)):
        assert cdf[i] > cdf[i - 1], (i, cdf)
    return cdf


def bell(n, centre, sigma, floor=1e-4):
    return [math.exp(-0.5 * ((i - centre) / sigma) ** 2) + floor for i in range(n)]


def laplace(n, centre, scale, floor=1e-4):
    return [math.exp(-abs(i - centre) / scale) + floor for i in range(n)]


def dct(n):
    m = []
    for k in range(n):
        s = math.sqrt(1.0 / n) if k == 0 else math.sqrt(2.0 / n)
        m.append([s * math.cos(math.pi * (i + 0.5) * k / n) for i in range(n)])
    return m


def fmt_list(vals, per_line=8, fmt="{}"):
    parts = [fmt.format(v) for v in vals]
    lines = []
    for i in range(0, len(parts), per_line):
        lines.append("    " + ", ".join(parts[i:i + per_line]) + ",")
    return "\n".join(lines)


def emit_array(ctype, name, vals, fmt="{}", per_line=8):
    emit("const %s %s[%d] = {" % (ctype, name, len(vals)))
    emit(fmt_list(vals, per_line, fmt))
    emit("};")


def emit_matrix(ctype, name, rows, fmt="{:.10f}"):
    emit("const %s %s[%d][%d] = {" % (ctype, name, len(rows), len(rows[0])))
    for r in rows:
        emit("    {" + ", ".join(fmt.format(v) for v in r) + "},")
    emit("};")


def next_pow2(n):
    p = 1
    while p < n:
        p *= 2
    return p


cdf_pool = []  # (name, values)


def add_cdf(name, values):
    cdf_pool.append((name, values))
    return name


def cdf_struct(name, start, bisection=0):
    values = dict(cdf_pool)[name]
    if bisection == 0:
        bisection = next_pow2(len(values))
    return "{%s, %d, %d, %d}" % (name, len(values), start, bisection)


# ---------------------------------------------------------------- pitch gain
ROWS = [(-0.5, -0.5, -0.5, -0.5),
        (0.67082039, 0.2236068, -0.2236068, -0.67082039),
        (0.5, -0.5, -0.5, 0.5),
        (0.2236068, -0.67082039, 0.67082039, -0.2236068)]
codebook = []
weights = []
for idx in range(144):
    f = idx // 18 - 7
    s = (idx % 18) // 3 - 2
    t = idx % 3 - 1
    row = []
    for j in range(4):
        a = (ROWS[0][j] * f + ROWS[1][j] * s + ROWS[2][j] * t) / 8.0
        g = math.sin(a) if a > 0 else 0.0
        row.append(int(round(4096 * g)))
    codebook.append(row)
    weights.append(math.exp(-0.5 * ((f + 2.5) / 2.0) ** 2) *
                   math.exp(-0.5 * (s / 1.2) ** 2) *
                   math.exp(-0.5 * (t / 0.8) ** 2) + 1e-4)
add_cdf("kPitchGainCdfValues", cdf_from_weights(weights))

# ----------------------------------------------------------------- pitch lag
LAG_SETS = [("A", 2.0, [(-140, -20), (-9, 9), (0, 0), (-4, 4)]),
            ("B", 1.0, [(-280, -40), (-17, 17), (0, 0), (-9, 9)]),
            ("C", 0.5, [(-552, -80), (-34, 32), (0, 0), (-16, 17)])]
lag_levels = {}
for name, step, bounds in LAG_SETS:
    for c, (lo, hi) in enumerate(bounds):
        n = hi - lo + 1
        if c == 0:
            w = bell(n, n / 2.0, n / 3.0, 0.05)
        elif c == 2:
            w = [1.0]
        else:
            w = laplace(n, -lo, max(1.0, n / 8.0))
        add_cdf("kPitchLag%sCdf%d" % (name, c), cdf_from_weights(w))
        if c in (1, 3):
            lag_levels[(name, c)] = [(lo + i) * step for i in range(n)]

# ---------------------------------------------------------- LPC shape (lower)
LOW_ORDER, HIGH_ORDER = 12, 6
T18, T6 = dct(18), dct(6)


def poly_from_roots(roots):
    # roots: list of complex; returns real coefficients [1, a1..ap]
    p = [complex(1.0)]
    for r in roots:
        q = p + [0j]
        for i in range(len(p)):
            q[i + 1] -= r * p[i]
        p = q
    return [c.real for c in p]


def poly_to_refl(a):
    a = list(a)
    p = len(a) - 1
    k = [0.0] * p
    for m in range(p, 0, -1):
        km = a[m]
        if abs(km) >= 1.0:
            return None
        k[m - 1] = km
        d = 1.0 - km * km
        a = [1.0] + [(a[j] - km * a[m - j]) / d for j in range(1, m)]
    return k


def random_model(order, pairs, rmin, rmax, tilt):
    poles = []
    for _ in range(pairs):
        r = random.uniform(rmin, rmax)
        th = random.uniform(0.05, math.pi - 0.05)
        poles += [r * complex(math.cos(th), math.sin(th)), r * complex(math.cos(th), -math.sin(th))]
    while len(poles) < order:
        poles.append(complex(random.uniform(tilt[0], tilt[1]), 0))
    return poles[:order]


def lars(poles, gamma):
    a = poly_from_roots(poles)
    a = [c * gamma ** i for i, c in enumerate(a)]
    k = poly_to_refl(a)
    return [math.log((1 + x) / (1 - x)) for x in k]


train = []
for frame in range(1500):
    pa = random_model(LOW_ORDER, random.randint(2, 5), 0.75, 0.97, (0.3, 0.9))
    pb = [p * random.uniform(0.97, 1.0) * complex(math.cos(random.uniform(-0.1, 0.1)), 0) for p in pa]
    ha = random_model(HIGH_ORDER, random.randint(1, 3), 0.4, 0.85, (-0.5, 0.5))
    sub = []
    for s in range(6):
        t = s / 5.0
        poles = [pa[i] * (1 - t) + pb[i] * t for i in range(LOW_ORDER)]
        sub.append(lars(poles, 0.9) + lars(ha, 0.8))
    train.append(sub)
means = [[sum(fr[s][c] for fr in train) / len(train) for c in range(18)] for s in range(6)]
scale = [2.1] * LOW_ORDER + [0.45] * HIGH_ORDER


def shape_coeffs(sub, means):
    v = [[(sub[s][c] - means[s][c]) * scale[c] for c in range(18)] for s in range(6)]
    w = [[sum(T18[r][c] * v[s][c] for c in range(18)) for r in range(18)] for s in range(6)]
    out = []
    for s2 in range(6):
        for r in range(18):
            out.append(sum(T6[s2][s] * w[s][r] for s in range(6)))
    return out


hist = [dict() for _ in range(108)]
for fr in train:
    for i, x in enumerate(shape_coeffs(fr, means)):
        q = int(math.floor(x + 0.5))
        hist[i][q] = hist[i].get(q, 0) + 1
shape_offsets, shape_maxima = [], []
for i in range(108):
    keys = sorted(hist[i])
    lo, hi = min(keys[0], -1) - 1, max(keys[-1], 1) + 1
    shape_offsets.append(-lo)
    shape_maxima.append(hi - lo)
    w = [hist[i].get(q, 0) + 0.05 for q in range(lo, hi + 1)]
    add_cdf("kLpcShapeCdf%d" % i, cdf_from_weights(w))

# ---------------------------------------------------------- LPC gain (lower)
GAIN_OFFSETS = [3, 6, 4, 6, 6, 9, 5, 16, 11, 34, 32, 47]
GAIN_MAXIMA = [6, 12, 8, 14, 10, 19, 12, 31, 22, 56, 52, 138]
G6 = list(reversed(dct(6)))
gain_means = [-5.8, -5.0] * 6
for i in range(12):
    n = GAIN_MAXIMA[i] + 1
    add_cdf("kLpcGainCdf%d" % i, cdf_from_weights(bell(n, GAIN_OFFSETS[i], max(1.0, n / 6.0), 0.01)))

# ------------------------------------------------------------------ spectrum
REFL_CELLS = 12
refl_thr = [int(round(32767 * math.sin(math.pi / 2 * (-1 + 2.0 * i / REFL_CELLS)))) for i in range(REFL_CELLS + 1)]
refl_thr[0] = -32768
refl_levels = [int(round(32767 * math.sin(math.pi / 2 * (-1 + (2.0 * i + 1) / REFL_CELLS)))) for i in range(REFL_CELLS)]
refl_centres = [3.0, 7.0, 5.5, 6.0, 5.5, 6.0]
refl_sigmas = [1.8, 2.0, 1.8, 1.6, 1.6, 1.5]
for j in range(6):
    add_cdf("kReflCdf%d" % j, cdf_from_weights(bell(REFL_CELLS, refl_centres[j], refl_sigmas[j], 0.002)))

RATIO = 8398.0 / 4506.0
GAIN_CELLS = 31
gain_thr = [int(round(4506 * RATIO ** (i - 11))) for i in range(GAIN_CELLS + 1)]
gain_thr[11], gain_thr[12] = 4506, 8398
GAIN_SCALE = 0.16 * 2.0 ** 32  # (0.4 / sigma)^2 in Q32 over the mean power
gain_levels = [max(1, int(round(GAIN_SCALE / (gain_thr[i] * math.sqrt(RATIO))))) for i in range(GAIN_CELLS)]
add_cdf("kSpectrumGainCdfValues", cdf_from_weights(bell(GAIN_CELLS, 17.0, 5.0, 0.005)))


def env_freq(j):
    return math.pi * (min(j, 119 - j) + 0.5) / 60.0


cos_auto = [[int(round(32767 * math.cos(m * env_freq(j)))) for j in range(120)] for m in range(1, 7)]
cos_env = [[int(round(512 * math.cos(m * math.pi * (f + 0.5) / 60.0))) for f in range(60)] for m in range(1, 7)]

# -------------------------------------------------------- upper-band LPC (UB)
UB12_EDGES = [-0.9, -1.05, -1.35, -1.8, -1.35, -1.65, -2.25, -3.45]
UB12_LEVELS = [13, 15, 19, 27, 19, 24, 32, 48]
UB16_EDGES = [-0.825, -0.975, -1.125, -2.175, -0.975, -1.125, -1.425, -2.625,
              -1.425, -1.275, -1.875, -3.675, -1.725, -1.875, -2.325, -5.475]
UB16_LEVELS = [13, 15, 17, 29, 15, 16, 20, 35, 20, 20, 27, 54, 25, 27, 33, 70]
UB_GAIN_EDGES = [-0.8, -1.0, -1.2, -2.2, -3.0, -12.7]
UB_GAIN_LEVELS = [17, 20, 25, 45, 77, 170]
ub_starts = {}
for tag, edges, levels, step in (("Ub12Shape", UB12_EDGES, UB12_LEVELS, 0.15),
                                 ("Ub16Shape", UB16_EDGES, UB16_LEVELS, 0.15),
                                 ("UbGain", UB_GAIN_EDGES, UB_GAIN_LEVELS, 0.1)):
    starts = []
    for i, (e, n) in enumerate(zip(edges, levels)):
        c = min(n - 1, max(0, int(math.floor(-e / step + 0.5))))
        starts.append(c)
        add_cdf("k%sCdf%d" % (tag, i), cdf_from_weights(bell(n, c, max(1.0, n / 5.0), 0.01)))
    ub_starts[tag] = starts

# ------------------------------------------------------------------- output
emit("// Written by gen_isac_tables.py; do not edit. Rerun the script instead.")
emit()
emit('#include "webrtc/modules/audio_coding/codecs/isac/isac_tables.h"')
emit()
emit("namespace webrtc {")
emit("namespace isac {")
emit()
emit("namespace {")
for name, values in cdf_pool:
    emit_array("uint16_t", name, values, per_line=10)
emit("}  // namespace")
emit()
emit_matrix("int16_t", "kPitchGainCodebook", codebook, fmt="{}")
emit("const Cdf kPitchGainCdf = %s;" % cdf_struct("kPitchGainCdfValues", 0, 256))
emit()
for name, step, bounds in LAG_SETS:
    for c in (1, 3):
        emit_array("double", "kPitchLag%sLevels%d" % (name, c), lag_levels[(name, c)], fmt="{:.1f}")
emit("const PitchLagSet kPitchLagSets[3] = {")
for name, step, bounds in LAG_SETS:
    cdfs = []
    for c, (lo, hi) in enumerate(bounds):
        cdfs.append(cdf_struct("kPitchLag%sCdf%d" % (name, c), -lo if c else 0))
    emit("    {%.1f, {%s}, {%s}, kPitchLag%sLevels1, kPitchLag%sLevels3, {%s}}," % (
        step, ", ".join(str(b[0]) for b in bounds), ", ".join(str(b[1]) for b in bounds),
        name, name, ", ".join(cdfs)))
emit("};")
emit()
emit_array("double", "kLpcShapeMeans", [means[s][c] for s in range(6) for c in range(18)], fmt="{:.8f}", per_line=6)
emit_matrix("double", "kLpcShapeIntra", T18)
emit_matrix("double", "kLpcShapeInter", T6)
emit_array("int16_t", "kLpcShapeOffsets", shape_offsets, per_line=18)
emit_array("int16_t", "kLpcShapeMaxima", shape_maxima, per_line=18)
emit("const Cdf kLpcShapeCdfs[108] = {")
for i in range(108):
    emit("    %s," % cdf_struct("kLpcShapeCdf%d" % i, shape_offsets[i]))
emit("};")
emit()
emit_array("double", "kLpcGainMeans", gain_means, fmt="{:.4f}", per_line=6)
emit_matrix("double", "kLpcGainInter", G6)
emit("const Cdf kLpcGainCdfs[12] = {")
for i in range(12):
    emit("    %s," % cdf_struct("kLpcGainCdf%d" % i, GAIN_OFFSETS[i]))
emit("};")
emit()
emit_array("int16_t", "kReflThresholds", refl_thr, per_line=13)
emit_array("int16_t", "kReflLevels", refl_levels, per_line=12)
emit("const int kReflStarts[6] = {%s};" % ", ".join(str(int(round(c))) for c in refl_centres))
emit("const Cdf kReflCdfs[6] = {")
for j in range(6):
    emit("    %s," % cdf_struct("kReflCdf%d" % j, int(round(refl_centres[j]))))
emit("};")
emit_array("int32_t", "kSpectrumGainThresholds", gain_thr, per_line=6)
emit_array("int32_t", "kSpectrumGainLevels", gain_levels, per_line=6)
emit("const Cdf kSpectrumGainCdf = %s;" % cdf_struct("kSpectrumGainCdfValues", 11))
emit_matrix("int16_t", "kCosAutoQ15", cos_auto, fmt="{}")
emit_matrix("int16_t", "kCosEnvelopeQ9", cos_env, fmt="{}")
emit()
for tag, count in (("Ub12Shape", 8), ("Ub16Shape", 16), ("UbGain", 6)):
    emit("const Cdf k%sCdfs[%d] = {" % (tag, count))
    for i in range(count):
        emit("    %s," % cdf_struct("k%sCdf%d" % (tag, i), ub_starts[tag][i]))
    emit("};")
emit()
emit("}  // namespace isac")
emit("}  // namespace webrtc")

with open("isac_tables.cc", "w") as f:
    f.write("\n".join(OUT) + "\n")
