#include "publish/gwGraphic.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

#include "model/SiteReferences.h"
#include "model/gwCommonFunc.h"
#include "model/gwGlobal.h"
#include "platform/AlphaPixels.h"
#include "platform/FileUtil.h"
#include "platform/metafile/Metafile.h"
#include "platform/ParallelRun.h"
#include "platform/SvgDrawing.h"
#include "publish/PublishUtil.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
// Wider paths for processors that have them, chosen when the program runs.
#if defined(__SSE2__) && defined(__x86_64__) && defined(__GNUC__)
#define TAVOLIN_RESAMPLE_AVX2 1
#include <immintrin.h>
#endif

namespace tavolin {

namespace {

constexpr float kPi = 3.14159265358979323846f;

float BoxFilter(float x) { return (x > -0.5f && x <= 0.5f) ? 1.0f : 0.0f; }

float TriangleFilter(float x) {
  const float t = std::fabs(x);
  return t < 1.0f ? 1.0f - t : 0.0f;
}

float HermiteFilter(float x) {
  const float t = std::fabs(x);
  return t < 1.0f ? (2.0f * t - 3.0f) * t * t + 1.0f : 0.0f;
}

float BellFilter(float x) {
  const float t = std::fabs(x);
  if (t < 0.5f) return 0.75f - t * t;
  if (t < 1.5f) return 0.5f * (t - 1.5f) * (t - 1.5f);
  return 0.0f;
}

float SplineFilter(float x) {
  const float t = std::fabs(x);
  if (t < 1.0f) return 0.5f * t * t * t - t * t + 2.0f / 3.0f;
  if (t < 2.0f) {
    const float u = 2.0f - t;
    return u * u * u / 6.0f;
  }
  return 0.0f;
}

float Sinc(float x) {
  if (x == 0.0f) return 1.0f;
  const float v = x * kPi;
  return std::sin(v) / v;
}

float Lanczos3Filter(float x) {
  return std::fabs(x) < 3.0f ? Sinc(x) * Sinc(x / 3.0f) : 0.0f;
}

float MitchellFilter(float x) {
  const float t = std::fabs(x);
  const float t2 = t * t;
  if (t < 1.0f) return (7.0f * t * t2 - 12.0f * t2 + 16.0f / 3.0f) / 6.0f;
  if (t < 2.0f) return (-(7.0f / 3.0f) * t * t2 + 12.0f * t2 - 20.0f * t + 32.0f / 3.0f) / 6.0f;
  return 0.0f;
}

// Flat weight table of one pass: for output position i, the contributors
// first[i] .. first[i + 1] - 1 (an even count, padded with a zero weight so
// that the inner loops take them in pairs), their source indexes, their 1/256
// weights two by two in one 32-bit word (low half first), whether the indexes
// run on one by one from a start (the usual case: no mirrored edge), and the
// sum of the weights. The integer sums are exact, so the quotient by the
// total is the same as a plain division; where the bounds allow, it is a
// multiplication by a 32-bit reciprocal.
struct WeightTable {
  std::vector<int> first;
  std::vector<int> index;
  std::vector<qint16> weight;
  std::vector<quint32> pair;  // weight[2k] | weight[2k + 1] << 16
  std::vector<int> run;       // first source index when consecutive, else -1
  std::vector<int> lowest, highest;  // source indexes reached
  std::vector<int> total;
  std::vector<quint32> reciprocal;  // 0: divide the slow way
};

int MirrorIndex(int j, int len) {
  if (j < 0) j = -j;
  else if (j >= len) j = 2 * len - 1 - j;
  return std::clamp(j, 0, len - 1);  // very wide filters on short lines
}

WeightTable BuildWeights(int dstLen, int srcLen, float scale, TFilterProc filter, float fw) {
  WeightTable t;
  t.first.reserve(size_t(dstLen) + 1);
  t.total.reserve(size_t(dstLen));
  t.reciprocal.reserve(size_t(dstLen));
  t.run.reserve(size_t(dstLen));
  const float width = scale >= 1.0f ? fw : fw / scale;
  for (int i = 0; i < dstLen; ++i) {
    const size_t a = t.index.size();
    t.first.push_back(int(a));
    const float ctr = float(i) / scale;
    const int lo = int(std::floor(ctr - width)), hi = int(std::ceil(ctr + width));
    long long total = 0, absSum = 0;
    for (int j = lo; j <= hi; ++j) {
      const int w = scale >= 1.0f ? RoundEven(filter(ctr - float(j)) * 256.0f)
                                  : RoundEven(filter((ctr - float(j)) * scale) * scale * 256.0f);
      if (w == 0) continue;
      t.index.push_back(MirrorIndex(j, srcLen));
      t.weight.push_back(qint16(std::clamp(w, -32768, 32767)));
      total += w;
      absSum += std::abs(w);
    }
    if ((t.index.size() - a) % 2 != 0) {
      const int last = t.index.back();
      t.index.push_back(last + 1 < srcLen ? last + 1 : last);
      t.weight.push_back(0);
    }
    bool consecutive = t.index.size() > a;
    for (size_t k = a + 1; k < t.index.size() && consecutive; ++k)
      consecutive = t.index[k] == t.index[k - 1] + 1;
    t.run.push_back(consecutive ? t.index[a] : -1);
    const auto reach = std::minmax_element(t.index.begin() + long(a), t.index.end());
    t.lowest.push_back(reach.first == t.index.end() ? 0 : *reach.first);
    t.highest.push_back(reach.second == t.index.end() ? -1 : *reach.second);
    t.total.push_back(int(total));
    // floor(s / total) == (s * ceil(2^32 / total)) >> 32 for 0 <= s when
    // s * total < 2^32; s is at most absSum * 255.
    quint32 recip = 0;
    if (total >= 2 && absSum * 255 * total < (1LL << 32))
      recip = quint32(((1ULL << 32) + quint64(total) - 1) / quint64(total));
    t.reciprocal.push_back(recip);
  }
  t.first.push_back(int(t.index.size()));
  t.pair.resize(t.weight.size() / 2);
  for (size_t k = 0; k < t.pair.size(); ++k)
    t.pair[k] = quint32(quint16(t.weight[2 * k])) | (quint32(quint16(t.weight[2 * k + 1])) << 16);
  return t;
}

int SlowChannel(long long sum, long long total) {
  long long v = total != 0 ? sum / total : (long long)(quint32(sum) >> 8);
  return int(std::clamp<long long>(v, 0, 255));
}

// One premultiplied pixel from the weighted sums (order B, G, R, A), by plain
// division: zero totals, wide tables and alpha overshoot come here.
quint32 SlowPixel(const int sum[4], int total) {
  const long long sb = sum[0], sg = sum[1], sr = sum[2], sa = sum[3];
  const int av = SlowChannel(sa, total);
  int rv = SlowChannel(sr, total), gv = SlowChannel(sg, total), bv = SlowChannel(sb, total);
  // Filter overshoot past opaque: scale the colour with the alpha it loses, so
  // an edge does not brighten.
  const long long rawA = total != 0 ? sa / total : 0;
  if (rawA > 255) {
    rv = int(std::clamp<long long>(sr / total * 255 / rawA, 0, 255));
    gv = int(std::clamp<long long>(sg / total * 255 / rawA, 0, 255));
    bv = int(std::clamp<long long>(sb / total * 255 / rawA, 0, 255));
  }
  // Premultiplied colour never exceeds its alpha.
  return qRgba(std::min(rv, av), std::min(gv, av), std::min(bv, av), av);
}

#if defined(__SSE2__)

// Two pixels' bytes interleaved and widened: B0 B1 G0 G1 R0 R1 A0 A1 as 16 bits.
inline __m128i PairOfPixels(quint32 p0, quint32 p1) {
  const __m128i v = _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(p0)), _mm_cvtsi32_si128(int(p1)));
  return _mm_unpacklo_epi8(v, _mm_setzero_si128());
}

inline quint32 FinishPixel(__m128i sums, int total, quint32 recip) {
  if (recip != 0) {
    const __m128i s = _mm_andnot_si128(_mm_srai_epi32(sums, 31), sums);  // below 0 -> 0
    const __m128i r = _mm_set1_epi32(int(recip));
    const __m128i even = _mm_srli_epi64(_mm_mul_epu32(s, r), 32);
    const __m128i odd = _mm_mul_epu32(_mm_srli_epi64(s, 32), r);
    const __m128i q =
        _mm_or_si128(even, _mm_and_si128(odd, _mm_set_epi32(-1, 0, -1, 0)));
    if (_mm_cvtsi128_si32(_mm_srli_si128(q, 12)) <= 255) {
      const __m128i packed = _mm_packus_epi16(_mm_packs_epi32(q, q), _mm_setzero_si128());
      const quint32 p = quint32(_mm_cvtsi128_si32(packed));
      if (p >= 0xFF000000u) return p;  // opaque: every colour fits
      const __m128i alpha = _mm_set1_epi8(char(p >> 24));
      return quint32(_mm_cvtsi128_si32(_mm_min_epu8(packed, alpha)));
    }
  }
  alignas(16) int sum[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(sum), sums);
  return SlowPixel(sum, total);
}

#endif

inline quint32 FinishPixel(const int sum[4], int total, quint32 recip) {
  if (recip != 0 && quint32(std::max(sum[3], 0)) * quint64(recip) >> 32 <= 255) {
    int c[4];
    for (int k = 0; k < 4; ++k)
      c[k] = sum[k] <= 0 ? 0 : std::min<int>(255, int(quint64(sum[k]) * recip >> 32));
    return quint32(std::min(c[0], c[3])) | (quint32(std::min(c[1], c[3])) << 8) |
           (quint32(std::min(c[2], c[3])) << 16) | (quint32(c[3]) << 24);
  }
  return SlowPixel(sum, total);
}

// Along one row: source pixels (premultiplied) to `out`, one per table entry.
void ResampleRow(const WeightTable& t, const quint32* in, quint32* out) {
  const int n = int(t.total.size());
  const int* index = t.index.data();
  const quint32* pair = t.pair.data();
  for (int i = 0; i < n; ++i) {
    const int a = t.first[size_t(i)], b = t.first[size_t(i) + 1];
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    __m128i acc = zero;
    const int run = t.run[size_t(i)];
    if (run >= 0) {
      // Two neighbouring pixels per load, their bytes interleaved.
      const quint32* p = in + run;
      const quint32* w = pair + a / 2;
      const quint32* const end = pair + b / 2;
      for (; w != end; ++w, p += 2) {
        __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
        v = _mm_unpacklo_epi8(_mm_unpacklo_epi8(v, _mm_srli_si128(v, 4)), zero);
        acc = _mm_add_epi32(acc, _mm_madd_epi16(v, _mm_set1_epi32(int(*w))));
      }
    } else {
      const quint32* w = pair + a / 2;
      for (int k = a; k < b; k += 2, ++w)
        acc = _mm_add_epi32(acc, _mm_madd_epi16(PairOfPixels(in[index[k]], in[index[k + 1]]),
                                                _mm_set1_epi32(int(*w))));
    }
    out[i] = FinishPixel(acc, t.total[size_t(i)], t.reciprocal[size_t(i)]);
#else
    Q_UNUSED(pair);
    int sum[4] = {0, 0, 0, 0};
    for (int k = a; k < b; ++k) {
      const quint32 p = in[index[k]];
      const int w = t.weight[size_t(k)];
      for (int c = 0; c < 4; ++c) sum[c] += w * int((p >> (8 * c)) & 0xFF);
    }
    out[i] = FinishPixel(sum, t.total[size_t(i)], t.reciprocal[size_t(i)]);
#endif
  }
}

// What output row `i` of a table sums: its first weight, how many source
// rows, and the weights' total with its reciprocal.
struct RowTaps {
  int first, count, total;
  quint32 recip;
};

// The taps of output row `i`, with the rows of the band (`width` pixels
// each, the first being source row bandFirst) it takes put in `rows`, in
// its order.
RowTaps SourceRows(const WeightTable& t, int i, const quint32* band, int bandFirst, int width,
                   std::vector<const quint32*>& rows) {
  const RowTaps taps{t.first[size_t(i)], t.first[size_t(i) + 1] - t.first[size_t(i)], t.total[size_t(i)],
                     t.reciprocal[size_t(i)]};
  rows.resize(size_t(taps.count));
  for (int k = 0; k < taps.count; ++k)
    rows[size_t(k)] = band + size_t(t.index[size_t(taps.first + k)] - bandFirst) * size_t(width);
  return taps;
}

// Across rows: output row `i` of the table from whole rows of the
// intermediate picture, `width` pixels, walking along the rows.
void ResampleColumnsOfRow(const WeightTable& t, int i, const quint32* band, int bandFirst,
                          int width, quint32* out, int fromX = 0) {
  thread_local std::vector<const quint32*> rows;
  const RowTaps taps = SourceRows(t, i, band, bandFirst, width, rows);
  const int a = taps.first, count = taps.count, total = taps.total;
  const quint32 recip = taps.recip;
#if defined(__SSE2__)
  struct alignas(16) Broadcast {
    quint32 v[4];
  };
  thread_local std::vector<Broadcast> weights;
  weights.resize(size_t(count / 2));
  for (int k = 0; k < count / 2; ++k) {
    const quint32 w = t.pair[size_t(a / 2 + k)];
    weights[size_t(k)] = Broadcast{{w, w, w, w}};
  }
  auto weightPair = [&](int k) {
    return _mm_load_si128(reinterpret_cast<const __m128i*>(weights[size_t(k)].v));
  };
  const __m128i zero = _mm_setzero_si128();
  int x = fromX;
  for (; x + 3 < width; x += 4) {
    // Four pixels of each of two rows at a time.
    __m128i acc0 = zero, acc1 = zero, acc2 = zero, acc3 = zero;
    for (int k = 0; k < count; k += 2) {
      const __m128i p0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[size_t(k)] + x));
      const __m128i p1 =
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[size_t(k) + 1] + x));
      const __m128i w = weightPair(k / 2);
      const __m128i lo = _mm_unpacklo_epi8(p0, p1), hi = _mm_unpackhi_epi8(p0, p1);
      acc0 = _mm_add_epi32(acc0, _mm_madd_epi16(_mm_unpacklo_epi8(lo, zero), w));
      acc1 = _mm_add_epi32(acc1, _mm_madd_epi16(_mm_unpackhi_epi8(lo, zero), w));
      acc2 = _mm_add_epi32(acc2, _mm_madd_epi16(_mm_unpacklo_epi8(hi, zero), w));
      acc3 = _mm_add_epi32(acc3, _mm_madd_epi16(_mm_unpackhi_epi8(hi, zero), w));
    }
    out[x] = FinishPixel(acc0, total, recip);
    out[x + 1] = FinishPixel(acc1, total, recip);
    out[x + 2] = FinishPixel(acc2, total, recip);
    out[x + 3] = FinishPixel(acc3, total, recip);
  }
  for (; x < width; ++x) {
    __m128i acc = zero;
    for (int k = 0; k < count; k += 2)
      acc = _mm_add_epi32(acc, _mm_madd_epi16(PairOfPixels(rows[size_t(k)][x], rows[size_t(k) + 1][x]),
                                              weightPair(k / 2)));
    out[x] = FinishPixel(acc, total, recip);
  }
#else
  const qint16* weight = t.weight.data() + a;
  for (int x = fromX; x < width; ++x) {
    int sum[4] = {0, 0, 0, 0};
    for (int k = 0; k < count; ++k) {
      const quint32 p = rows[size_t(k)][x];
      for (int c = 0; c < 4; ++c) sum[c] += weight[k] * int((p >> (8 * c)) & 0xFF);
    }
    out[x] = FinishPixel(sum, total, recip);
  }
#endif
}

#ifdef TAVOLIN_RESAMPLE_AVX2

// The same sums as the paths above, four contributors or eight pixels at a
// time, and two pixels finished at once exactly as FinishPixel does.
#define TAVOLIN_AVX2_FN __attribute__((target("avx2")))

// Two pixels' sums (one per 128-bit half) to out[0] and out[step].
TAVOLIN_AVX2_FN inline void FinishTwo(__m256i sums, quint32 recipA, quint32 recipB, int totalA, int totalB,
                                      quint32* outA, quint32* outB) {
  if (recipA != 0 && recipB != 0) {
    const __m256i s = _mm256_andnot_si256(_mm256_srai_epi32(sums, 31), sums);  // below 0 -> 0
    const __m256i r = _mm256_set_m128i(_mm_set1_epi32(int(recipB)), _mm_set1_epi32(int(recipA)));
    const __m256i even = _mm256_srli_epi64(_mm256_mul_epu32(s, r), 32);
    const __m256i odd = _mm256_mul_epu32(_mm256_srli_epi64(s, 32), r);
    const __m256i q = _mm256_blend_epi32(even, odd, 0xAA);
    const __m128i qa = _mm256_castsi256_si128(q), qb = _mm256_extracti128_si256(q, 1);
    if (_mm_extract_epi32(qa, 3) <= 255 && _mm_extract_epi32(qb, 3) <= 255) {
      const __m256i packed = _mm256_packus_epi16(_mm256_packs_epi32(q, q), _mm256_setzero_si256());
      // Premultiplied colour never exceeds its alpha (an opaque pixel keeps all).
      const __m256i alpha =
          _mm256_shuffle_epi8(packed, _mm256_setr_epi8(3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3,
                                                       3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3));
      const __m256i done = _mm256_min_epu8(packed, alpha);
      *outA = quint32(_mm_cvtsi128_si32(_mm256_castsi256_si128(done)));
      *outB = quint32(_mm_cvtsi128_si32(_mm256_extracti128_si256(done, 1)));
      return;
    }
  }
  *outA = FinishPixel(_mm256_castsi256_si128(sums), totalA, recipA);
  *outB = FinishPixel(_mm256_extracti128_si256(sums, 1), totalB, recipB);
}

// floor(sum / total) per channel (sums below 0 count as 0), by the reciprocal.
TAVOLIN_AVX2_FN inline __m256i Quotients(__m256i sums, __m256i recip) {
  const __m256i s = _mm256_andnot_si256(_mm256_srai_epi32(sums, 31), sums);
  const __m256i even = _mm256_srli_epi64(_mm256_mul_epu32(s, recip), 32);
  const __m256i odd = _mm256_mul_epu32(_mm256_srli_epi64(s, 32), recip);
  return _mm256_blend_epi32(even, odd, 0xAA);
}

// Eight pixels of one output row: acc k holds the sums of pixels k (low
// half) and k + 4 (high half). The same as FinishTwo on each, with the eight
// results written by one store.
TAVOLIN_AVX2_FN inline void FinishEight(__m256i acc0, __m256i acc1, __m256i acc2, __m256i acc3, quint32 recip,
                                        int total, quint32* out) {
  if (recip != 0) {
    const __m256i r = _mm256_set1_epi32(int(recip));
    const __m256i q0 = Quotients(acc0, r), q1 = Quotients(acc1, r), q2 = Quotients(acc2, r),
                  q3 = Quotients(acc3, r);
    const __m256i alphas = _mm256_and_si256(_mm256_max_epi32(_mm256_max_epi32(q0, q1), _mm256_max_epi32(q2, q3)),
                                            _mm256_setr_epi32(0, 0, 0, -1, 0, 0, 0, -1));
    const __m256i over = _mm256_cmpgt_epi32(alphas, _mm256_set1_epi32(255));
    if (_mm256_testz_si256(over, over)) {
      // Pixels k, k + 1 (k + 4, k + 5) and k + 2, k + 3 (k + 6, k + 7) side by side,
      // then all eight in order.
      const __m256i packed = _mm256_packus_epi16(_mm256_packs_epi32(q0, q1), _mm256_packs_epi32(q2, q3));
      const __m256i alpha =
          _mm256_shuffle_epi8(packed, _mm256_setr_epi8(3, 3, 3, 3, 7, 7, 7, 7, 11, 11, 11, 11, 15, 15, 15, 15, 3, 3,
                                                       3, 3, 7, 7, 7, 7, 11, 11, 11, 11, 15, 15, 15, 15));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_min_epu8(packed, alpha));
      return;
    }
  }
  FinishTwo(acc0, recip, recip, total, total, out, out + 4);
  FinishTwo(acc1, recip, recip, total, total, out + 1, out + 5);
  FinishTwo(acc2, recip, recip, total, total, out + 2, out + 6);
  FinishTwo(acc3, recip, recip, total, total, out + 3, out + 7);
}

// Eight by eight 32-bit pixels: r[k] element j becomes r[j] element k.
TAVOLIN_AVX2_FN inline void Transpose8(__m256i r[8]) {
  __m256i t[8], u[8];
  for (int k = 0; k < 8; k += 2) {
    t[k] = _mm256_unpacklo_epi32(r[k], r[k + 1]);
    t[k + 1] = _mm256_unpackhi_epi32(r[k], r[k + 1]);
  }
  for (int k = 0; k < 8; k += 4) {
    u[k] = _mm256_unpacklo_epi64(t[k], t[k + 2]);
    u[k + 1] = _mm256_unpackhi_epi64(t[k], t[k + 2]);
    u[k + 2] = _mm256_unpacklo_epi64(t[k + 1], t[k + 3]);
    u[k + 3] = _mm256_unpackhi_epi64(t[k + 1], t[k + 3]);
  }
  for (int k = 0; k < 4; ++k) {
    r[k] = _mm256_permute2x128_si256(u[k], u[k + 4], 0x20);
    r[k + 4] = _mm256_permute2x128_si256(u[k], u[k + 4], 0x31);
  }
}

// Along eight rows at once. The rows are first laid column by column (the
// eight pixels of one source column side by side), so that an output pixel
// of all eight rows is summed the way the pass across rows sums eight
// pixels of one row; blocks of eight output columns are then turned back
// into row order. `in` holds the eight rows (a row may repeat: rows past the
// band's end are made and not written); `valid` of them go to out[k * stride].
TAVOLIN_AVX2_FN void ResampleEightRowsAvx2(const WeightTable& t, const quint32* const in[8], int valid, int srcLen,
                                           quint32* out, size_t stride) {
  thread_local std::vector<quint32> columns;
  columns.resize(size_t(srcLen) * 8);
  quint32* cols = columns.data();
  int x = 0;
  for (; x + 7 < srcLen; x += 8) {
    __m256i r[8];
    for (int k = 0; k < 8; ++k) r[k] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in[k] + x));
    Transpose8(r);
    for (int k = 0; k < 8; ++k) _mm256_storeu_si256(reinterpret_cast<__m256i*>(cols + size_t(x + k) * 8), r[k]);
  }
  for (; x < srcLen; ++x)
    for (int k = 0; k < 8; ++k) cols[size_t(x) * 8 + size_t(k)] = in[k][x];

  const int n = int(t.total.size());
  const int* index = t.index.data();
  const __m256i zero = _mm256_setzero_si256();
  for (int i0 = 0; i0 < n; i0 += 8) {
    const int block = std::min(8, n - i0);
    __m256i v[8];
    for (int c = 0; c < 8; ++c) {
      if (c >= block) {
        v[c] = zero;
        continue;
      }
      const int i = i0 + c;
      const int a = t.first[size_t(i)], b = t.first[size_t(i) + 1];
      const quint32* pairs = t.pair.data() + a / 2;
      __m256i acc0 = zero, acc1 = zero, acc2 = zero, acc3 = zero;
      for (int k = a; k < b; k += 2) {
        const __m256i p0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(cols + size_t(index[k]) * 8));
        const __m256i p1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(cols + size_t(index[k + 1]) * 8));
        const __m256i w = _mm256_set1_epi32(int(pairs[(k - a) / 2]));
        const __m256i lo = _mm256_unpacklo_epi8(p0, p1), hi = _mm256_unpackhi_epi8(p0, p1);
        acc0 = _mm256_add_epi32(acc0, _mm256_madd_epi16(_mm256_unpacklo_epi8(lo, zero), w));
        acc1 = _mm256_add_epi32(acc1, _mm256_madd_epi16(_mm256_unpackhi_epi8(lo, zero), w));
        acc2 = _mm256_add_epi32(acc2, _mm256_madd_epi16(_mm256_unpacklo_epi8(hi, zero), w));
        acc3 = _mm256_add_epi32(acc3, _mm256_madd_epi16(_mm256_unpackhi_epi8(hi, zero), w));
      }
      alignas(32) quint32 done[8];
      FinishEight(acc0, acc1, acc2, acc3, t.reciprocal[size_t(i)], t.total[size_t(i)], done);
      v[c] = _mm256_load_si256(reinterpret_cast<const __m256i*>(done));
    }
    Transpose8(v);
    if (block == 8) {
      for (int k = 0; k < valid; ++k)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + size_t(k) * stride + size_t(i0)), v[k]);
    } else {
      alignas(32) quint32 part[8];
      for (int k = 0; k < valid; ++k) {
        _mm256_store_si256(reinterpret_cast<__m256i*>(part), v[k]);
        std::memcpy(out + size_t(k) * stride + size_t(i0), part, size_t(block) * 4);
      }
    }
  }
}

// Output pixels x .. x + 7 of a row from its source rows.
TAVOLIN_AVX2_FN inline void EightOfRow(const quint32* const* rows, int count, const quint32* pairs, int x,
                                       quint32 recip, int total, quint32* out) {
  const __m256i zero = _mm256_setzero_si256();
  // Eight pixels of each of two rows at a time; each sum holds pixel j in
  // its low half and pixel j + 4 in its high half.
  __m256i acc0 = zero, acc1 = zero, acc2 = zero, acc3 = zero;
  for (int k = 0; k < count; k += 2) {
    const __m256i p0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[k] + x));
    const __m256i p1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[k + 1] + x));
    const __m256i w = _mm256_set1_epi32(int(pairs[k / 2]));
    const __m256i lo = _mm256_unpacklo_epi8(p0, p1), hi = _mm256_unpackhi_epi8(p0, p1);
    acc0 = _mm256_add_epi32(acc0, _mm256_madd_epi16(_mm256_unpacklo_epi8(lo, zero), w));
    acc1 = _mm256_add_epi32(acc1, _mm256_madd_epi16(_mm256_unpackhi_epi8(lo, zero), w));
    acc2 = _mm256_add_epi32(acc2, _mm256_madd_epi16(_mm256_unpacklo_epi8(hi, zero), w));
    acc3 = _mm256_add_epi32(acc3, _mm256_madd_epi16(_mm256_unpackhi_epi8(hi, zero), w));
  }
  FinishEight(acc0, acc1, acc2, acc3, recip, total, out + x);
}

TAVOLIN_AVX2_FN void ResampleColumnsOfRowAvx2(const WeightTable& t, int i, const quint32* band, int bandFirst,
                                              int width, quint32* out) {
  thread_local std::vector<const quint32*> rows;
  const RowTaps taps = SourceRows(t, i, band, bandFirst, width, rows);
  const quint32* pairs = t.pair.data() + taps.first / 2;
  int x = 0;
  for (; x + 7 < width; x += 8) EightOfRow(rows.data(), taps.count, pairs, x, taps.recip, taps.total, out);
  if (x < width) ResampleColumnsOfRow(t, i, band, bandFirst, width, out, x);
}

std::atomic<bool> g_wideAllowed{true};

bool HaveAvx2() {
  static const bool have = __builtin_cpu_supports("avx2");
  return have && g_wideAllowed.load(std::memory_order_relaxed);
}

#endif

// Runs body(first, last) over [0, count) in blocks, on several threads
// when there is enough work to share.
template <typename Body>
void ForRowBlocks(int count, long long workPerRow, Body body) {
  constexpr long long kMinWorkPerBlock = 1 << 16;
  const int threads = std::max(1, QThread::idealThreadCount());
  long long blocks = std::min<long long>(count, (count * workPerRow) / kMinWorkPerBlock);
  // A few blocks per thread, so that a thread slowed by other work does not
  // hold up the rest.
  blocks = std::min<long long>(blocks, threads * 4LL);
  if (blocks <= 1 || threads == 1) {
    body(0, count);
    return;
  }
  RunParallel(size_t(blocks), threads, [&](size_t k) {
    body(int(k * count / blocks), int((k + 1) * count / blocks));
  });
}

bool IsQuarterTurnFormat(QImage::Format f) {
  return f == QImage::Format_RGB888 || f == QImage::Format_BGR888 || f == QImage::Format_RGB32 ||
         f == QImage::Format_ARGB32 || f == QImage::Format_ARGB32_Premultiplied;
}

// Opaque copy keeping each pixel's colour (JPEG and BMP carry no alpha).
QImage DropAlpha(const QImage& img) {
  return WithoutAlpha(img);
}

}  // namespace

const float ResampleFilterSupport[ResampleFilterCount] = {0.5f, 1.0f, 1.0f, 1.5f,
                                                          2.0f, 3.0f, 2.0f};
const TFilterProc ResampleFilterProc[ResampleFilterCount] = {
    BoxFilter, TriangleFilter, HermiteFilter, BellFilter,
    SplineFilter, Lanczos3Filter, MitchellFilter};

int RoundEven(double v) { return int(std::nearbyint(v)); }

QImage FlipBitmap(bool vertical, bool horizontal, const QImage& bitmap) {
  if (bitmap.isNull()) return QImage();
  return bitmap.mirrored(horizontal, vertical);
}

QImage Rotate90(int angle, const QImage& bitmap) {
  if (!IsQuarterTurnFormat(bitmap.format()))
    throw EBitmapError("Can Rotate90 only 24-bit bitmap");
  if (angle >= 0 && angle % 90 != 0)
    throw EBitmapError("Rotate90:  Angle not positive multiple of 90 degrees");
  const int q = (((angle / 90) % 4) + 4) % 4;
  // 32-bit pixels move as they are, in the picture's own format, so that no
  // colour goes through an alpha conversion.
  const QImage src = bitmap.depth() == 32 ? bitmap : bitmap.convertToFormat(QImage::Format_RGB32);
  const int W = src.width(), H = src.height();
  QImage out(q % 2 ? QSize(H, W) : QSize(W, H), src.format());
  for (int y = 0; y < H; ++y) {
    const QRgb* line = reinterpret_cast<const QRgb*>(src.constScanLine(y));
    for (int x = 0; x < W; ++x) {
      int dx = x, dy = y;
      switch (q) {
        case 1: dx = y; dy = W - 1 - x; break;
        case 2: dx = W - 1 - x; dy = H - 1 - y; break;
        case 3: dx = H - 1 - y; dy = x; break;
        default: break;
      }
      reinterpret_cast<QRgb*>(out.scanLine(dy))[dx] = line[x];
    }
  }
  out.setDotsPerMeterX(bitmap.dotsPerMeterX());
  out.setDotsPerMeterY(bitmap.dotsPerMeterY());
  return out.convertToFormat(bitmap.format());
}

void RotateBitmapAnyAngle(const QImage& source, QImage& dest, double angle) {
  if (source.isNull()) return;
  const QImage src = StraightArgb32(source);
  const float s = float(std::sin(angle)), c = float(std::cos(angle));
  const int W = src.width(), H = src.height();
  dest = src.copy();
  if (!(float(std::max(W, H)) * std::fabs(float(angle)) > 1.0f)) return;
  const int W2 = std::abs(RoundEven(float(H) * s)) + std::abs(RoundEven(float(W) * c));
  const int H2 = std::abs(RoundEven(float(W) * s)) + std::abs(RoundEven(float(H) * c));
  // The fill is the bottom-left colour; it is the transparent colour of the
  // turned picture, so it goes in with alpha 0.
  const QRgb fill = src.pixel(0, H - 1) & 0x00FFFFFFu;
  QImage out(W2, H2, QImage::Format_ARGB32);
  for (int y = H2 - 1; y >= 0; --y) {
    QRgb* line = reinterpret_cast<QRgb*>(out.scanLine(y));
    const float Y = float(2 * y - H2 + 1);
    for (int x = W2 - 1; x >= 0; --x) {
      const float X = float(2 * x - W2 + 1);
      const int sx = (RoundEven(X * c - Y * s) + W - 1) / 2;
      const int sy = (RoundEven(X * s + Y * c) + H - 1) / 2;
      line[x] = (sx < 0 || sx >= W || sy < 0 || sy >= H)
                    ? fill
                    : reinterpret_cast<const QRgb*>(src.constScanLine(sy))[sx];
    }
  }
  out.setDotsPerMeterX(kDotsPerMeter96);
  out.setDotsPerMeterY(kDotsPerMeter96);
  dest = out;
}

bool RotateGraphicToFile(bool mirror, int angle, const QImage& source, PictureFormat sourceFormat,
                         const QString& fileName, int* width, int* height) {
  if (source.isNull()) return false;
  QImage bmp = StraightArgb32(source);
  if (mirror) bmp = FlipBitmap(false, true, bmp);
  angle %= 360;
  if (angle < 0) angle += 360;
  if (angle != 0) {
    if (angle % 90 != 0) {
      QImage turned;
      RotateBitmapAnyAngle(bmp, turned, double(360 - angle) * M_PI / 180.0);
      bmp = turned;
    } else {
      bmp = Rotate90(360 - angle, bmp);
    }
  }
  if (width) *width = bmp.width();
  if (height) *height = bmp.height();
  switch (sourceFormat) {
    case PictureFormat::Jpeg: return SaveJpeg(DropAlpha(bmp), fileName, 90);
    case PictureFormat::Gif: return SaveGif(bmp, fileName);
    case PictureFormat::Png: return SavePng(bmp, fileName);
    default: return SaveBmp(DropAlpha(bmp), fileName);
  }
}

bool RotateGraphicFileToFile(bool mirror, int angle, const QString& sourceFile,
                             const QString& fileName, int* width, int* height, QString* why) {
  QImage img;
  PictureFormat format = PictureFormat::Unknown;
  const QByteArray metafile = ReadSiteMetafile(sourceFile);
  if (!metafile.isEmpty()) {
    // Browsers show no metafiles: the turned drawing takes the format its
    // name asks for, a PNG or a GIF.
    img = RenderMetafile(metafile);
    format = PictureFormatFromExt(fileName);
    if (img.isNull() || (format != PictureFormat::Png && format != PictureFormat::Gif)) return false;
  } else {
    // The file says by its name what it holds, whatever the source was.
    format = PictureFormatFromExt(fileName);
    if (format != PictureFormat::Gif && format != PictureFormat::Png && format != PictureFormat::Jpeg &&
        format != PictureFormat::Bmp)
      return false;
    if (!LoadSitePicture(sourceFile, &img, why)) return false;
  }
  return RotateGraphicToFile(mirror, angle, img, format, fileName, width, height);
}

namespace {

// dest becomes the resampled picture, ARGB32, W2 x H2 (null when memory runs
// out). It is written into dest's own pixels when dest has that size and
// format and shares them with no one (not with the source either): a caller
// that keeps its picture between calls touches no new memory.
void ResampleInto(TFilterProc filter, const QImage& source, QImage& dest, int W2, int H2, float filterWidth) {
  const int W = source.width(), H = source.height();
  // Rows of ARGB32 are premultiplied one at a time as they are read; opaque
  // RGB32 is read as it is; other formats are converted once.
  const QImage::Format format = source.format();
  const bool premultiplyRows = format == QImage::Format_ARGB32;
  const QImage src = premultiplyRows || format == QImage::Format_RGB32 ||
                             format == QImage::Format_ARGB32_Premultiplied
                         ? source
                         : PremultipliedArgb32(source);
  const float xs = float(W2 - 1) / float(W - 1);
  const float ys = float(H2 - 1) / float(H - 1);
  const WeightTable columns = BuildWeights(W2, W, xs, filter, filterWidth);
  const WeightTable rows = BuildWeights(H2, H, ys, filter, filterWidth);

  // Each output row is made straight as soon as it is done, by the thread
  // that made it.
  QImage out;
  if (dest.size() == QSize(W2, H2) && dest.format() == QImage::Format_ARGB32 && dest.isDetached() &&
      dest.constBits() != source.constBits()) {
    out = std::move(dest);
  } else {
    dest = QImage();  // its memory goes before the new picture takes more
    out = QImage(W2, H2, QImage::Format_ARGB32);
  }
  if (out.isNull()) {
    dest = QImage();
    return;
  }
#ifdef TAVOLIN_RESAMPLE_AVX2
  const bool avx2 = HaveAvx2();
#endif
  // Bands of output rows: the source rows a band needs are resampled along
  // into the band's intermediate rows (held per thread, small enough to stay
  // in cache), then across them. Neighbouring bands share a few source rows.
  const int perOutputRow = int(rows.index.size() / size_t(H2)) + 1;
  const int bandRows = std::clamp(int(16LL * perOutputRow * H2 / H), 16, 256);
  const long long workPerRow =
      (long long)W2 * perOutputRow + (long long)columns.index.size() * H / H2;
  ForRowBlocks(H2, workPerRow, [&](int first, int last) {
    thread_local std::vector<quint32> band;
    // Premultiplied source rows, eight at a time for the wide path.
    std::vector<quint32> line(premultiplyRows ? size_t(W) * 8 : 0);
    for (int y0 = first; y0 < last; y0 += bandRows) {
      const int y1 = std::min(last, y0 + bandRows);
      int r0 = H, r1 = -1;
      for (int y = y0; y < y1; ++y) {
        r0 = std::min(r0, rows.lowest[size_t(y)]);
        r1 = std::max(r1, rows.highest[size_t(y)]);
      }
      if (r1 < r0) r0 = r1 = 0;  // no contributors at all
      band.resize(size_t(r1 - r0 + 1) * size_t(W2));
#ifdef TAVOLIN_RESAMPLE_AVX2
      if (avx2) {
        for (int r = r0; r <= r1; r += 8) {
          const int valid = std::min(8, r1 - r + 1);
          const quint32* in[8];
          for (int k = 0; k < 8; ++k) {
            const int row = r + std::min(k, valid - 1);
            in[k] = reinterpret_cast<const quint32*>(src.constScanLine(row));
            if (premultiplyRows && k < valid) {
              PremultiplyLine(in[k], line.data() + size_t(k) * size_t(W), W);
              in[k] = line.data() + size_t(k) * size_t(W);
            } else if (premultiplyRows) {
              in[k] = in[valid - 1];
            }
          }
          ResampleEightRowsAvx2(columns, in, valid, W, band.data() + size_t(r - r0) * size_t(W2), size_t(W2));
        }
      } else
#endif
      for (int r = r0; r <= r1; ++r) {
        const quint32* in = reinterpret_cast<const quint32*>(src.constScanLine(r));
        if (premultiplyRows) {
          PremultiplyLine(in, line.data(), W);
          in = line.data();
        }
        ResampleRow(columns, in, band.data() + size_t(r - r0) * size_t(W2));
      }
      for (int y = y0; y < y1; ++y) {
        quint32* line = reinterpret_cast<quint32*>(out.scanLine(y));
#ifdef TAVOLIN_RESAMPLE_AVX2
        if (avx2)
          ResampleColumnsOfRowAvx2(rows, y, band.data(), r0, W2, line);
        else
#endif
          ResampleColumnsOfRow(rows, y, band.data(), r0, W2, line);
        UnpremultiplyLine(line, line, W2);
      }
    }
    // Kept for the next picture, unless one very wide picture made it huge.
    if (band.capacity() > (size_t(16) << 20)) std::vector<quint32>().swap(band);
  });
  out.setDotsPerMeterX(kDotsPerMeter96);
  out.setDotsPerMeterY(kDotsPerMeter96);
  dest = std::move(out);
}

}  // namespace

void ResampleBitmap(TFilterProc filter, const QImage& source, QImage& dest, float filterWidth) {
  const int W = source.width(), H = source.height();
  const int W2 = dest.width(), H2 = dest.height();
  // Lines of fewer than 3 pixels, and a target of one pixel (its scale would
  // be 0), are stretched instead.
  if (W < 3 || H < 3 || W2 < 2 || H2 < 2) {
    StretchGraphic(W2, H2, source, dest);
    return;
  }
  ResampleInto(filter, source, dest, W2, H2, filterWidth);
}

void ResampleGraphic(int width, int height, int filter, QImage& dest, const QImage& source,
                     float filterWidth) {
  if (source.isNull()) return;
  filter = std::clamp(filter, 0, ResampleFilterCount - 1);
  if (filterWidth == 0) filterWidth = ResampleFilterSupport[filter];
  if (width <= 0 || height <= 0) {
    dest = QImage();
    return;
  }
  if (source.width() < 3 || source.height() < 3 || width < 2 || height < 2) {
    const QImage copy = source;  // dest may be the source
    StretchGraphic(width, height, copy, dest);
    return;
  }
  ResampleInto(ResampleFilterProc[filter], source, dest, width, height, filterWidth);
}

void StretchGraphic(int width, int height, const QImage& source, QImage& dest) {
  if (source.isNull()) return;
  if (width <= 0 || height <= 0) {
    dest = QImage();
    return;
  }
  dest = StraightArgb32(source).scaled(width, height, Qt::IgnoreAspectRatio, Qt::FastTransformation);
  dest.setDotsPerMeterX(kDotsPerMeter96);
  dest.setDotsPerMeterY(kDotsPerMeter96);
}

QString RewrittenPictureExt(const QString& sourceName) {
  switch (PictureFormatFromExt(sourceName)) {
    case PictureFormat::Gif:
    case PictureFormat::Png:
    case PictureFormat::Jpeg:
    case PictureFormat::Bmp: {
      // Rare spellings (".jpe", ".dib") become the ones every server knows.
      const QString name = ExtractLastSegment(sourceName);
      const QString ext = name.mid(name.lastIndexOf(QLatin1Char('.')));
      static const QStringList common = {".gif", ".png", ".jpg", ".jpeg", ".bmp"};
      return common.contains(ext.toLower()) ? ext : PictureFormatExt(PictureFormatFromExt(sourceName));
    }
    default: return QStringLiteral(".png");
  }
}

QString GalleryThumbName(const QString& prefix, const QString& file) {
  const QString name = ExtractLastSegment(file);
  const QString ext = RewrittenPictureExt(name);
  // Made in the working folder and published under this name: a plain one.
  if (name.endsWith(ext)) return PlainFileName(prefix + name);
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  return PlainFileName(prefix + (dot < 0 ? name : name.left(dot)) + ext);
}

QString GalleryThumbPath(const QString& prefix, const QString& file, int thumbWidth, int thumbHeight, bool maintain) {
  const QByteArray key = (NormalizeLocalPath(file.trimmed()) + QStringLiteral("\n%1x%2%3").arg(thumbWidth).arg(thumbHeight).arg(maintain ? "m" : ""))
                             .toUtf8();
  const QString folder = QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(16));
  return TempFolder + QStringLiteral("thumbs/") + folder + QLatin1Char('/') + GalleryThumbName(prefix, file);
}

bool ResizeImageFile(const QString& sourceFile, const QString& destFile, int width, int height, QString* why) {
  const PictureFormat format = PictureFormatFromExt(destFile);
  if (format != PictureFormat::Gif && format != PictureFormat::Png && format != PictureFormat::Jpeg &&
      format != PictureFormat::Bmp)
    return false;
  QByteArray bytes;
  if (!ReadSiteFile(sourceFile, &bytes, why)) return false;
  QImage img;
  if (SvgPictureBytes(bytes)) {
    // A drawing is drawn at the size asked for, under its budget: its own
    // size may be far larger, and resampling adds nothing.
    if (width <= 0 || height <= 0) return false;
    QString drawn;
    const int least = format == PictureFormat::Gif ? 2 : 1;
    img = DrawSvgPicture(bytes, QSize(std::max(width, least), std::max(height, least)), &drawn);
    if (img.isNull()) {
      if (why) *why = drawn;
      return false;
    }
    if (format == PictureFormat::Bmp) return SaveBmp(DropAlpha(StraightArgb32(img)), destFile);
    if (format == PictureFormat::Jpeg) return SaveJpeg(img, destFile, 90);
    if (format == PictureFormat::Gif) return SaveGif(StraightArgb32(img), destFile);
    return SavePng(img, destFile);
  }
  if (!LoadPictureData(bytes, &img, why)) return false;
  QImage out;
  if (format != PictureFormat::Gif) {
    // The high-quality path: a bicubic (Mitchell) filter on premultiplied
    // alpha.
    if (width <= 0 || height <= 0) return false;
    ResampleGraphic(width, height, 6, out, img);
    if (format == PictureFormat::Bmp) return SaveBmp(DropAlpha(out), destFile);
    if (format == PictureFormat::Jpeg) return SaveJpeg(out, destFile, 90);
    return SavePng(out, destFile);
  }
  if (width < 2 || height < 2) StretchGraphic(2, 2, img, out);
  else ResampleGraphic(width, height, 5, out, img);
  return SaveGif(out, destFile);
}

void ScaleToFit(int width, int height, int boxWidth, int boxHeight, int* outWidth,
                int* outHeight) {
  if (width == 0 || height == 0) return;
  const double sx = double(boxWidth) / width, sy = double(boxHeight) / height;
  int w, h;
  if (sx < sy) {
    w = boxWidth;
    h = std::max(1, int(std::trunc(height * sx)));
  } else {
    h = boxHeight;
    w = std::max(1, int(std::trunc(width * sy)));
  }
  if (outWidth) *outWidth = w;
  if (outHeight) *outHeight = h;
}

void StretchBitmapKeyed(QPainter& canvas, const QImage& bitmap, TColor transparentColor,
                        QRect source, QRect dest) {
  if (bitmap.isNull()) return;
  if (dest.width() < 1) dest.setWidth(bitmap.width());
  if (dest.height() < 1) dest.setHeight(bitmap.height());
  if (source.width() < 1 || source.height() < 1) source = bitmap.rect();
  QImage part = StraightArgb32(bitmap.copy(source));
  if (transparentColor != clNone) {
    const bool mono =
        bitmap.format() == QImage::Format_Mono || bitmap.format() == QImage::Format_MonoLSB;
    QRgb key;
    if (mono) key = qRgb(255, 255, 255);
    else if (transparentColor == clDefault) key = bitmap.pixel(0, bitmap.height() - 1);
    else key = ColorToRgb(transparentColor);
    part = ApplyKeyColor(part, key);
  }
  canvas.save();
  canvas.setRenderHint(QPainter::SmoothPixmapTransform, false);
  // Handed over premultiplied, so that the painter converts nothing itself.
  canvas.drawImage(dest, PremultipliedArgb32(part));
  canvas.restore();
}

void DrawBitmapKeyed(QPainter& canvas, int x, int y, TColor transparentColor,
                     const QImage& bitmap) {
  StretchBitmapKeyed(canvas, bitmap, transparentColor, QRect(),
                     QRect(x, y, bitmap.width(), bitmap.height()));
}

void SetResampleWideInstructions(bool allowed) {
#ifdef TAVOLIN_RESAMPLE_AVX2
  g_wideAllowed.store(allowed, std::memory_order_relaxed);
#else
  Q_UNUSED(allowed);
#endif
}

}  // namespace tavolin
