// AVX2 kernels of the two-pass scaler. Only plain pointer code lives here: the functions carry
// the avx2 target attribute themselves, so nothing of this file leaks AVX2 instructions into code
// shared with other translation units.

#include "imaging/resample_simd.h"

#include <cstddef>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
// Defined only on x86 builds, where the real kernels below are compiled; other targets get the
// empty versions at the end.
#define LUMA_HAVE_X86 1
#endif

namespace luma::resample_simd {

#ifdef LUMA_HAVE_X86

bool Avx2Available() {
    // A function-local static is initialised once, on the first call, and C++ makes that
    // initialisation thread-safe; later calls only read it.
    static const bool available = __builtin_cpu_supports("avx2") != 0;
    return available;
}

// Marking each function lets this file be compiled without AVX2 flags while these functions still
// use AVX2 instructions.
#define LUMA_AVX2 __attribute__((target("avx2")))

namespace {

LUMA_AVX2 inline __m256i LoadPair8(const uint8_t* a, const uint8_t* b) {
    const __m128i lo = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(a));
    const __m128i hi = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(b));
    // Reads exactly 8 bytes at each address and zero-extends them to sixteen 16-bit lanes: a's
    // bytes fill the low 128-bit lane, b's the high one.
    return _mm256_cvtepu8_epi16(_mm_unpacklo_epi64(lo, hi));
}

// 16 bytes at `a` in the low lane, 16 at `b` in the high lane.
LUMA_AVX2 inline __m256i LoadPair16(const uint8_t* a, const uint8_t* b) {
    // Both loads are unaligned and read 16 bytes each.
    return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a))),
                                   _mm_loadu_si128(reinterpret_cast<const __m128i*>(b)), 1);
}

LUMA_AVX2 inline __m256i LoadWeights(const int16_t* w) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(w));
}

// Truncating division of eight sums by eight divisors (exact for the guaranteed ranges).
LUMA_AVX2 inline __m256i Divide(__m256i sums, __m256 divisors) {
    // The float conversion is exact only while sums stay within 2^24; cvtt truncates toward zero,
    // so a negative sum gives a quotient of 0 or below, which the later unsigned pack turns into
    // 0.
    return _mm256_cvttps_epi32(_mm256_div_ps(_mm256_cvtepi32_ps(sums), divisors));
}

// The quotient of eight sums by eight positive divisors where only 0..255 matters: negative
// sums give 0 and quotients past 255 stay past 255 (the caller clamps). A multiplication by the
// rounded reciprocal lands within one of the truncated quotient below 2^23, and one step either
// way on the exact remainder puts it right: a division costs far more than these steps.
LUMA_AVX2 inline __m256i DivideClamped(__m256i sums, __m256 reciprocals, __m256i divisors) {
    const __m256i n = _mm256_max_epi32(sums, _mm256_setzero_si256());
    // Example with n = 1000, d = 7: if the product comes out as 143.0, r = 1000 - 1001 = -1 and
    // the second step brings q to 142; if it gives 142, r = 6 is below 7 and q stays.
    __m256i q = _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_cvtepi32_ps(n), reciprocals));
    const __m256i r = _mm256_sub_epi32(n, _mm256_mullo_epi32(q, divisors));
    // Comparisons give -1 where true: r >= d adds one, r < 0 takes one away.
    q = _mm256_sub_epi32(q, _mm256_cmpgt_epi32(r, _mm256_sub_epi32(divisors, _mm256_set1_epi32(1))));
    return _mm256_add_epi32(q, _mm256_cmpgt_epi32(_mm256_setzero_si256(), r));
}

}  // namespace

// Splits `count` 3-byte pixels into three planes, byte 0 of each pixel to plane0 and so on. Runs
// of 32 and then 16 pixels use byte shuffles and the rest go one by one, so every pass reads only
// bytes within the 3 x count source.
LUMA_AVX2 void Deinterleave3Avx2(const uint8_t* source, int32_t count, uint8_t* plane0,
                                 uint8_t* plane1, uint8_t* plane2) {
    // Byte positions of each channel within 16 pixels (48 bytes = three vectors).
    const __m128i b0 = _mm_setr_epi8(0, 3, 6, 9, 12, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m128i b1 = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, 2, 5, 8, 11, 14, -1, -1, -1, -1, -1);
    const __m128i b2 = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 1, 4, 7, 10, 13);
    const __m128i g0 = _mm_setr_epi8(1, 4, 7, 10, 13, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m128i g1 = _mm_setr_epi8(-1, -1, -1, -1, -1, 0, 3, 6, 9, 12, 15, -1, -1, -1, -1, -1);
    const __m128i g2 = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 2, 5, 8, 11, 14);
    const __m128i r0 = _mm_setr_epi8(2, 5, 8, 11, 14, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m128i r1 = _mm_setr_epi8(-1, -1, -1, -1, -1, 1, 4, 7, 10, 13, -1, -1, -1, -1, -1, -1);
    const __m128i r2 = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, 3, 6, 9, 12, 15);
    int32_t i = 0;
    // 32 pixels at a time: pixels 0-15 in the low lanes, 16-31 in the high lanes, so that the
    // in-lane byte shuffles split both halves at once.
    const __m256i wb0 = _mm256_broadcastsi128_si256(b0), wb1 = _mm256_broadcastsi128_si256(b1),
                  wb2 = _mm256_broadcastsi128_si256(b2), wg0 = _mm256_broadcastsi128_si256(g0),
                  wg1 = _mm256_broadcastsi128_si256(g1), wg2 = _mm256_broadcastsi128_si256(g2),
                  wr0 = _mm256_broadcastsi128_si256(r0), wr1 = _mm256_broadcastsi128_si256(r1),
                  wr2 = _mm256_broadcastsi128_si256(r2);
    // Each LoadPair16 pairs offset k with offset k + 48, so both 128-bit lanes hold the same
    // layout of 16 pixels and one broadcast mask serves both. A mask byte of -1 zeroes its
    // position, so the three shuffles fill disjoint bytes and OR into one plane.
    for (; i + 32 <= count; i += 32) {
        const uint8_t* s = source + static_cast<std::ptrdiff_t>(i) * 3;
        const __m256i v0 = LoadPair16(s, s + 48);
        const __m256i v1 = LoadPair16(s + 16, s + 64);
        const __m256i v2 = LoadPair16(s + 32, s + 80);
        const __m256i c0 = _mm256_or_si256(_mm256_or_si256(_mm256_shuffle_epi8(v0, wb0), _mm256_shuffle_epi8(v1, wb1)),
                                           _mm256_shuffle_epi8(v2, wb2));
        const __m256i c1 = _mm256_or_si256(_mm256_or_si256(_mm256_shuffle_epi8(v0, wg0), _mm256_shuffle_epi8(v1, wg1)),
                                           _mm256_shuffle_epi8(v2, wg2));
        const __m256i c2 = _mm256_or_si256(_mm256_or_si256(_mm256_shuffle_epi8(v0, wr0), _mm256_shuffle_epi8(v1, wr1)),
                                           _mm256_shuffle_epi8(v2, wr2));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(plane0 + i), c0);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(plane1 + i), c1);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(plane2 + i), c2);
    }
    // At most one run of 16 remains after the 32-pixel loop; it uses the 128-bit masks directly.
    for (; i + 16 <= count; i += 16) {
        const uint8_t* s = source + static_cast<std::ptrdiff_t>(i) * 3;
        const __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
        const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 16));
        const __m128i v2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 32));
        const __m128i c0 = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(v0, b0), _mm_shuffle_epi8(v1, b1)),
                                        _mm_shuffle_epi8(v2, b2));
        const __m128i c1 = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(v0, g0), _mm_shuffle_epi8(v1, g1)),
                                        _mm_shuffle_epi8(v2, g2));
        const __m128i c2 = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(v0, r0), _mm_shuffle_epi8(v1, r1)),
                                        _mm_shuffle_epi8(v2, r2));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(plane0 + i), c0);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(plane1 + i), c1);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(plane2 + i), c2);
    }
    // The last count mod 16 pixels are copied singly.
    for (; i < count; ++i) {
        const uint8_t* s = source + static_cast<std::ptrdiff_t>(i) * 3;
        plane0[i] = s[0];
        plane1[i] = s[1];
        plane2[i] = s[2];
    }
}

// Filters two target pixels per step p from three planes: start[2p] and start[2p + 1] are the
// first source indices of the pair, and chunks blocks of eight source bytes are read from each.
// Pair p's weights are chunks x 16 values, each block eight for pixel 2p then eight for 2p + 1;
// its divisors are eight floats in the lane order of the sums below. Each pair writes six bytes
// through an eight-byte store, so out needs two spare bytes after 6 x pairs.
LUMA_AVX2 void Horizontal3Avx2(const uint8_t* plane0, const uint8_t* plane1,
                               const uint8_t* plane2, const int32_t* start,
                               const int16_t* weights, int32_t chunks, const float* divisors,
                               int32_t pairs, uint8_t* out) {
    // Moves B0 G0 R0 . B1 G1 R1 . into six consecutive bytes.
    const __m128i compact = _mm_setr_epi8(0, 1, 2, 4, 5, 6, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    for (int32_t p = 0; p < pairs; ++p) {
        const int32_t s0 = start[2 * p];
        const int32_t s1 = start[2 * p + 1];
        const int16_t* w = weights + static_cast<std::ptrdiff_t>(p) * chunks * 16;
        __m256i acc0 = _mm256_setzero_si256();
        __m256i acc1 = _mm256_setzero_si256();
        __m256i acc2 = _mm256_setzero_si256();
        for (int32_t k = 0; k < chunks; ++k) {
            const __m256i wv = LoadWeights(w + k * 16);
            const int32_t o = k * 8;
            // madd multiplies the sixteen byte-weight products and adds neighbours, leaving four
            // 32-bit partial sums per lane; the hadds below collapse them.
            acc0 = _mm256_add_epi32(acc0, _mm256_madd_epi16(LoadPair8(plane0 + s0 + o, plane0 + s1 + o), wv));
            acc1 = _mm256_add_epi32(acc1, _mm256_madd_epi16(LoadPair8(plane1 + s0 + o, plane1 + s1 + o), wv));
            acc2 = _mm256_add_epi32(acc2, _mm256_madd_epi16(LoadPair8(plane2 + s0 + o, plane2 + s1 + o), wv));
        }
        // Lane 0 holds pixel 2p, lane 1 pixel 2p + 1: [c0, c1, c2, c2] per lane.
        const __m256i h01 = _mm256_hadd_epi32(acc0, acc1);
        // With a, b, c the three accumulators, h01 holds per lane [a0+a1, a2+a3, b0+b1, b2+b3] and
        // h22 the same for c, so the third hadd gives [sum a, sum b, sum c, sum c].
        const __m256i h22 = _mm256_hadd_epi32(acc2, acc2);
        const __m256i sums = _mm256_hadd_epi32(h01, h22);
        const __m256i q = Divide(sums, _mm256_loadu_ps(divisors + static_cast<std::ptrdiff_t>(p) * 8));
        // The signed pack to words and the unsigned pack to bytes clamp each quotient to 0..255.
        const __m128i words = _mm_packs_epi32(_mm256_castsi256_si128(q), _mm256_extracti128_si256(q, 1));
        // The shuffle drops the repeated c2 lanes, leaving the three channels of pixel 2p, then of
        // 2p + 1.
        const __m128i bytes = _mm_shuffle_epi8(_mm_packus_epi16(words, words), compact);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + static_cast<std::ptrdiff_t>(p) * 6), bytes);
    }
}

// The byte kernel with the chunk count known to the compiler (kChunks > 0) or read at run time.
template <int32_t kChunks>
LUMA_AVX2 inline void Horizontal3Bytes(const uint8_t* plane0, const uint8_t* plane1,
                                       const uint8_t* plane2, const int32_t* start,
                                       const int8_t* weights, int32_t runChunks,
                                       const float* reciprocals, const int32_t* divisors,
                                       int32_t pairs, uint8_t* out) {
    // With a constant count the compiler can unroll the chunk loop.
    const int32_t chunks = kChunks > 0 ? kChunks : runChunks;
    const __m128i compact = _mm_setr_epi8(0, 1, 2, 4, 5, 6, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    // madd against ones widens each pair of 16-bit sums into one 32-bit sum.
    const __m256i ones = _mm256_set1_epi16(1);
    for (int32_t p = 0; p < pairs; ++p) {
        const int32_t s0 = start[2 * p];
        const int32_t s1 = start[2 * p + 1];
        // Each chunk is 32 signed byte weights: 16 for pixel 2p's source bytes, then 16 for 2p +
        // 1's; maddubs multiplies the unsigned pixels by them and adds neighbouring products with
        // 16-bit saturation.
        const int8_t* w = weights + static_cast<std::ptrdiff_t>(p) * chunks * 32;
        __m256i acc0 = _mm256_setzero_si256();
        __m256i acc1 = _mm256_setzero_si256();
        __m256i acc2 = _mm256_setzero_si256();
        for (int32_t k = 0; k < chunks; ++k) {
            const __m256i wv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(w + k * 32));
            const int32_t o = k * 16;
            // Products of neighbouring taps summed in 16-bit lanes over all chunks (exact by the
            // caller's check).
            acc0 = _mm256_add_epi16(acc0, _mm256_maddubs_epi16(LoadPair16(plane0 + s0 + o, plane0 + s1 + o), wv));
            acc1 = _mm256_add_epi16(acc1, _mm256_maddubs_epi16(LoadPair16(plane1 + s0 + o, plane1 + s1 + o), wv));
            acc2 = _mm256_add_epi16(acc2, _mm256_maddubs_epi16(LoadPair16(plane2 + s0 + o, plane2 + s1 + o), wv));
        }
        acc0 = _mm256_madd_epi16(acc0, ones);
        acc1 = _mm256_madd_epi16(acc1, ones);
        acc2 = _mm256_madd_epi16(acc2, ones);
        const __m256i h01 = _mm256_hadd_epi32(acc0, acc1);
        const __m256i h22 = _mm256_hadd_epi32(acc2, acc2);
        const __m256i sums = _mm256_hadd_epi32(h01, h22);
        // Reciprocals and integer divisors both come eight per pair, in the lane order of the
        // sums.
        const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(p) * 8;
        const __m256i q = DivideClamped(sums, _mm256_loadu_ps(reciprocals + at),
                                        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(divisors + at)));
        const __m128i words = _mm_packs_epi32(_mm256_castsi256_si128(q), _mm256_extracti128_si256(q, 1));
        const __m128i bytes = _mm_shuffle_epi8(_mm_packus_epi16(words, words), compact);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + static_cast<std::ptrdiff_t>(p) * 6), bytes);
    }
}

LUMA_AVX2 void Horizontal3BytesAvx2(const uint8_t* plane0, const uint8_t* plane1,
                                    const uint8_t* plane2, const int32_t* start,
                                    const int8_t* weights, int32_t chunks, const float* reciprocals,
                                    const int32_t* divisors, int32_t pairs, uint8_t* out) {
    // Shrinks by up to about 10 take one to three chunks: unrolled, they run a good deal faster.
    switch (chunks) {
    case 1: return Horizontal3Bytes<1>(plane0, plane1, plane2, start, weights, chunks, reciprocals, divisors, pairs, out);
    case 2: return Horizontal3Bytes<2>(plane0, plane1, plane2, start, weights, chunks, reciprocals, divisors, pairs, out);
    case 3: return Horizontal3Bytes<3>(plane0, plane1, plane2, start, weights, chunks, reciprocals, divisors, pairs, out);
    default: return Horizontal3Bytes<0>(plane0, plane1, plane2, start, weights, chunks, reciprocals, divisors, pairs, out);
    }
}

// Filters eight target pixels per octet g of one plane, with eight source starts per octet.
// Weights come as four blocks of pairStride values, block j serving pixels 2j and 2j + 1 with, per
// chunk, eight weights for the even pixel and then eight for the odd one. Exactly eight bytes are
// written per octet.
LUMA_AVX2 void Horizontal1Avx2(const uint8_t* plane, const int32_t* start, const int16_t* weights,
                               int32_t chunks, const float* divisors, int32_t octets,
                               uint8_t* out) {
    // Indices 0, 4, 1, 5, ... take x0 from the low lane, x1 from the high lane, x2 from the low
    // lane and so on, undoing the hadd's split.
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    const std::ptrdiff_t pairStride = static_cast<std::ptrdiff_t>(chunks) * 16;
    for (int32_t g = 0; g < octets; ++g) {
        const int32_t* s = start + static_cast<std::ptrdiff_t>(g) * 8;
        const int16_t* w = weights + static_cast<std::ptrdiff_t>(g) * 4 * pairStride;
        __m256i acc0 = _mm256_setzero_si256();
        __m256i acc1 = _mm256_setzero_si256();
        __m256i acc2 = _mm256_setzero_si256();
        __m256i acc3 = _mm256_setzero_si256();
        for (int32_t k = 0; k < chunks; ++k) {
            const int32_t o = k * 8;
            const int16_t* wk = w + k * 16;
            // Accumulator j holds pixel 2j in its low lane and 2j + 1 in its high lane.
            acc0 = _mm256_add_epi32(acc0, _mm256_madd_epi16(LoadPair8(plane + s[0] + o, plane + s[1] + o), LoadWeights(wk)));
            acc1 = _mm256_add_epi32(acc1, _mm256_madd_epi16(LoadPair8(plane + s[2] + o, plane + s[3] + o), LoadWeights(wk + pairStride)));
            acc2 = _mm256_add_epi32(acc2, _mm256_madd_epi16(LoadPair8(plane + s[4] + o, plane + s[5] + o), LoadWeights(wk + 2 * pairStride)));
            acc3 = _mm256_add_epi32(acc3, _mm256_madd_epi16(LoadPair8(plane + s[6] + o, plane + s[7] + o), LoadWeights(wk + 3 * pairStride)));
        }
        // [x0 x2 x4 x6 | x1 x3 x5 x7] -> x0 .. x7
        const __m256i h = _mm256_hadd_epi32(_mm256_hadd_epi32(acc0, acc1), _mm256_hadd_epi32(acc2, acc3));
        const __m256i sums = _mm256_permutevar8x32_epi32(h, order);
        const __m256i q = Divide(sums, _mm256_loadu_ps(divisors + static_cast<std::ptrdiff_t>(g) * 8));
        const __m128i words = _mm_packs_epi32(_mm256_castsi256_si128(q), _mm256_extracti128_si256(q, 1));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + static_cast<std::ptrdiff_t>(g) * 8),
                         _mm_packus_epi16(words, words));
    }
}

// Combines 2 x pairs source rows into one target row, 32 bytes per step, all with one divisor.
// Each weightPairs entry holds two 16-bit weights, the low half for row 2p and the high half for
// row 2p + 1, as the byte interleave puts row 2p's byte first. Returns the number of bytes done, a
// multiple of 32; the last bytes under 32 are not written here.
LUMA_AVX2 int32_t VerticalAvx2(const uint8_t* const* rows, const uint32_t* weightPairs,
                               int32_t pairs, float divisor, int32_t bytes, uint8_t* out) {
    const __m256 dv = _mm256_set1_ps(divisor);
    const __m256i zero = _mm256_setzero_si256();
    int32_t x = 0;
    for (; x + 32 <= bytes; x += 32) {
        __m256i acc0 = zero;
        __m256i acc1 = zero;
        __m256i acc2 = zero;
        __m256i acc3 = zero;
        for (int32_t p = 0; p < pairs; ++p) {
            // Broadcasting the pair lets one madd compute a x low weight + b x high weight at
            // every byte position.
            const __m256i w = _mm256_set1_epi32(static_cast<int32_t>(weightPairs[p]));
            const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[2 * p] + x));
            const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[2 * p + 1] + x));
            // Within each 128-bit lane: bytes 0-7 and 8-15 of a and b interleaved.
            const __m256i lo = _mm256_unpacklo_epi8(a, b);
            const __m256i hi = _mm256_unpackhi_epi8(a, b);
            // Zero-extending the interleaved bytes gives word pairs (a, b) ready for madd.
            acc0 = _mm256_add_epi32(acc0, _mm256_madd_epi16(_mm256_unpacklo_epi8(lo, zero), w));
            acc1 = _mm256_add_epi32(acc1, _mm256_madd_epi16(_mm256_unpackhi_epi8(lo, zero), w));
            acc2 = _mm256_add_epi32(acc2, _mm256_madd_epi16(_mm256_unpacklo_epi8(hi, zero), w));
            acc3 = _mm256_add_epi32(acc3, _mm256_madd_epi16(_mm256_unpackhi_epi8(hi, zero), w));
        }
        // acc0: bytes 0-3 | 16-19, acc1: 4-7 | 20-23, acc2: 8-11 | 24-27, acc3: 12-15 | 28-31.
        const __m256i w01 = _mm256_packs_epi32(Divide(acc0, dv), Divide(acc1, dv));
        const __m256i w23 = _mm256_packs_epi32(Divide(acc2, dv), Divide(acc3, dv));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), _mm256_packus_epi16(w01, w23));
    }
    return x;
}

#else  // not x86: the plain loops do all the work

// Without x86 the check reports no AVX2; the kernels below write nothing, and VerticalAvx2 reports
// zero bytes done.
bool Avx2Available() { return false; }
void Deinterleave3Avx2(const uint8_t*, int32_t, uint8_t*, uint8_t*, uint8_t*) {}
void Horizontal3Avx2(const uint8_t*, const uint8_t*, const uint8_t*, const int32_t*,
                     const int16_t*, int32_t, const float*, int32_t, uint8_t*) {}
void Horizontal3BytesAvx2(const uint8_t*, const uint8_t*, const uint8_t*, const int32_t*,
                          const int8_t*, int32_t, const float*, const int32_t*, int32_t, uint8_t*) {}
void Horizontal1Avx2(const uint8_t*, const int32_t*, const int16_t*, int32_t, const float*,
                     int32_t, uint8_t*) {}
int32_t VerticalAvx2(const uint8_t* const*, const uint32_t*, int32_t, float, int32_t, uint8_t*) {
    return 0;
}

#endif

}  // namespace luma::resample_simd
