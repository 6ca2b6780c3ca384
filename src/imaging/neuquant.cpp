// Self-organising colour network (see neuquant.h).

#include "imaging/neuquant.h"

#include <array>
#include <climits>
#include <utility>
#include <cmath>
#include <cstdlib>

#include "imaging/color_quantizer.h"

namespace luma {

namespace {

// Learning constants: values are kept times 16, the learning rate times 1024, the radius times
// 64; a neighbour's pull is scaled by 2^18 (rate times 256 for the distance weight).
constexpr int32_t kInitAlpha = 1024;
// One radius unit is 64, so the neighbourhood size rad is radius / 64; 256 colours start at radius
// 2048, which is rad 32.
constexpr int32_t kRadiusUnit = 64;
constexpr int32_t kRadiusDecrease = 30;
// Equals 1024 * 256, the largest value FillRadPower can produce, so weight / kNeighbourScale is at
// most one.
constexpr int32_t kNeighbourScale = 262144;
constexpr int32_t kFreqShift = 10;   // frequency decays by freq / 1024 per sample
constexpr int32_t kBiasShift = 12;   // bias is kept times 4096
constexpr int32_t kWinFreq = 64;     // frequency a winner gains
constexpr int32_t kWinBias = 65536;  // bias a winner loses
constexpr int32_t kGroup = 8;        // neurons handled together in the competition
constexpr int32_t kFarAway = 1 << 20;

int32_t Abs(int32_t v) { return v < 0 ? -v : v; }

// The neighbourhood weights for radius `rad` (0 = no neighbours) at learning rate `alpha`.
void FillRadPower(std::vector<int32_t>& radPower, int32_t rad, int32_t alpha) {
    // Weights fall off as a parabola over the radius. With rad 4 and alpha 1024, j = 1 gives 1024
    // * (15 * 256 / 16) = 245760, about 0.94 of kNeighbourScale. Only entries below rad are
    // written, Learn reads no further, and with rad 0 the loop does nothing.
    const int32_t radSquared = rad * rad;
    for (int32_t j = 0; j < rad; ++j) {
        radPower[static_cast<size_t>(j)] = alpha * (((radSquared - j * j) * 256) / radSquared);
    }
}

// Radii under two units give 0 rather than 1, which changes nothing because rad 1 would move no
// neighbour either. For example 640 gives 10 and 127 gives 0.
int32_t RadFromRadius(int32_t radius) { return radius >= 2 * kRadiusUnit ? radius / kRadiusUnit : 0; }

}  // namespace

int32_t TNeuQuant::SamplingFactor(int64_t pixels, int32_t quality) {
    if (quality < 0) {
        // The size-based choice is made only for a negative quality.
        if (pixels < 2000) return 1;
        const double f =
            static_cast<double>((pixels - 2000) * 13) / 148000.0 + 2.0;
        // For example, 150000 pixels give 148000 * 13 / 148000 + 2 = 15; the rounded result is
        // then held to 1..30.
        const double rounded = std::nearbyint(f);
        if (rounded < 1) return 1;
        if (rounded > 30) return 30;
        return static_cast<int32_t>(rounded);
    }
    // Maps quality linearly onto 30..1 with truncation: 100 gives 1, 50 gives int(14.5) + 1 = 15,
    // and 0 gives 30.
    return static_cast<int32_t>((100.0 - quality) / 100.0 * 29.0) + 1;
}

TNeuQuant::TNeuQuant(const TRgbRows& image, int32_t colors, int32_t samplingFactor,
                     const std::stop_token& stop)
    : colors_(colors) {
    // Factors below 1 are taken as 1. BuildIndex must follow Learn because it sorts the network
    // that Learn fills.
    Learn(image, samplingFactor < 1 ? 1 : samplingFactor, stop);
    BuildIndex();
}

void TNeuQuant::Learn(const TRgbRows& image, int32_t samplingFactor, const std::stop_token& stop) {
    const int32_t n = colors_;
    const size_t count = static_cast<size_t>(n);
    // Separate arrays, padded to whole groups of eight neurons, let the competition run over
    // fixed-size groups the compiler turns into vector code. Padding neurons sit far outside
    // the colour cube with no frequency, so they never win and never change.
    const int32_t padded = (n + kGroup - 1) / kGroup * kGroup;
    const size_t slots = static_cast<size_t>(padded);
    std::vector<int32_t> nb(slots, kFarAway), ng(slots, kFarAway), nr(slots, kFarAway);
    std::vector<int32_t> freq(slots, 0), bias(slots, 0);
    // Neurons start evenly spaced on the gray diagonal in the times-16 scale; with 256 colours,
    // neuron 128 starts at 2048 in all three channels. Each neuron gets an equal share of 65536 as
    // frequency and starts with no bias.
    for (int32_t i = 0; i < n; ++i) {
        const int32_t v = i * 4096 / n;
        nb[static_cast<size_t>(i)] = v;
        ng[static_cast<size_t>(i)] = v;
        nr[static_cast<size_t>(i)] = v;
        freq[static_cast<size_t>(i)] = 65536 / n;
    }

    const int32_t width = image.Width();
    const int64_t pixels = static_cast<int64_t>(width) * image.Height();
    // Larger sampling factors make the rate decay more slowly: factor 1 gives 30, factor 10 gives
    // 33 and factor 30 gives 39.
    const int32_t alphaDec = 30 + (samplingFactor - 1) / 3;
    // Equals pixels / samplingFactor. A 1000000-pixel image at factor 10 gives 100000 samples, and
    // delta 1000 gives about 100 decay steps. With fewer than 100 samples, delta is forced to 1,
    // so decay follows every sample.
    const int64_t samplePixels = (3 * pixels) / (3 * static_cast<int64_t>(samplingFactor));
    int64_t delta = samplePixels / 100;
    if (delta == 0) delta = 1;
    int32_t alpha = kInitAlpha;
    // Under 16 colours the radius starts below two units, so no neighbour is ever moved.
    int32_t radius = (n / 8) * kRadiusUnit;
    int32_t rad = RadFromRadius(radius);
    // rad never exceeds n / 8 because radius only shrinks from (n / 8) * 64, so n / 8 + 1 entries
    // hold every index FillRadPower writes.
    std::vector<int32_t> radPower(static_cast<size_t>(n / 8 + 1), 0);
    FillRadPower(radPower, rad, alpha);

    // The step is the first of 499, 491 and 487 that does not divide 3 * pixels, otherwise 503.
    const int64_t length = 3 * pixels;
    int64_t step = 503;
    if (length % 499 != 0) {
        step = 499;
    } else if (length % 491 != 0) {
        step = 491;
    } else if (length % 487 != 0) {
        step = 487;
    }

    int32_t* const b0 = nb.data();
    int32_t* const g0 = ng.data();
    int32_t* const r0 = nr.data();
    int32_t* const f0 = freq.data();
    int32_t* const s0 = bias.data();
    int64_t p = 0;
    for (int64_t sample = 0; sample < samplePixels;) {
        // p is a linear pixel position: row p / width, column p % width, three bytes per pixel in
        // blue, green, red order, each shifted left by 4 into the neurons' times-16 scale.
        const uint8_t* px =
            image.Row(static_cast<int32_t>(p / width)) + (p % width) * 3;
        const int32_t b = px[0] << 4;
        const int32_t g = px[1] << 4;
        const int32_t r = px[2] << 4;

        // Competition: the closest neuron gains frequency and loses bias; the winner is the one
        // closest after the bias is taken into account.
        // Each of the eight lanes keeps its first smallest distance and biased distance; the
        // lanes are then merged, the lower neuron winning ties, which gives the first neuron
        // with the smallest value over the whole network.
        std::array<int32_t, kGroup> laneDist;
        std::array<int32_t, kGroup> lanePos{};
        std::array<int32_t, kGroup> laneBiasDist;
        std::array<int32_t, kGroup> laneWinner{};
        laneDist.fill(INT_MAX);
        laneBiasDist.fill(INT_MAX);
        // The same pass decays every neuron's frequency by freq / 1024 and adds that amount times
        // 1024 to its bias. The biased distance bd reads the bias before this sample's increase.
        // Padding neurons have zero frequency, so neither value changes for them.
        for (int32_t i = 0; i < padded; i += kGroup) {
            for (int32_t k = 0; k < kGroup; ++k) {
                const int32_t j = i + k;
                const int32_t d = Abs(b0[j] - b) + Abs(g0[j] - g) + Abs(r0[j] - r);
                const int32_t bd = d - (s0[j] >> kBiasShift);
                const bool nearer = d < laneDist[k];
                laneDist[k] = nearer ? d : laneDist[k];
                lanePos[k] = nearer ? j : lanePos[k];
                const bool better = bd < laneBiasDist[k];
                laneBiasDist[k] = better ? bd : laneBiasDist[k];
                laneWinner[k] = better ? j : laneWinner[k];
                const int32_t betaFreq = f0[j] >> kFreqShift;
                f0[j] -= betaFreq;
                s0[j] += betaFreq * 1024;
            }
        }
        int32_t bestPos = lanePos[0];
        int32_t bestDist = laneDist[0];
        int32_t winner = laneWinner[0];
        int32_t bestBiasDist = laneBiasDist[0];
        for (size_t k = 1; k < kGroup; ++k) {
            if (laneDist[k] < bestDist || (laneDist[k] == bestDist && lanePos[k] < bestPos)) {
                bestDist = laneDist[k];
                bestPos = lanePos[k];
            }
            if (laneBiasDist[k] < bestBiasDist ||
                (laneBiasDist[k] == bestBiasDist && laneWinner[k] < winner)) {
                bestBiasDist = laneBiasDist[k];
                winner = laneWinner[k];
            }
        }
        // The unbiased nearest neuron bestPos earns the frequency and pays the bias, while the
        // biased winner is the one moved; these can be different neurons.
        f0[bestPos] += kWinFreq;
        s0[bestPos] -= kWinBias;

        // Moves the winner alpha / 1024 of the way to the pixel. At the start alpha is 1024 and
        // the neuron lands on the pixel; with alpha 512, a value of 1600 and a pixel of 2000 give
        // 1600 - (-400 * 512 / 1024) = 1800.
        b0[winner] -= (b0[winner] - b) * alpha / kInitAlpha;
        g0[winner] -= (g0[winner] - g) * alpha / kInitAlpha;
        r0[winner] -= (r0[winner] - r) * alpha / kInitAlpha;

        // Neighbours k = 1 .. rad - 1 on each side get the weaker pull radPower[k] / 2^18. up is
        // bounded by n, not by the padded count, so padding neurons never move.
        for (int32_t k = 1; k < rad; ++k) {
            const int32_t weight = radPower[static_cast<size_t>(k)];
            const int32_t up = winner + k;
            if (up < n) {
                b0[up] -= (b0[up] - b) * weight / kNeighbourScale;
                g0[up] -= (g0[up] - g) * weight / kNeighbourScale;
                r0[up] -= (r0[up] - r) * weight / kNeighbourScale;
            }
            const int32_t down = winner - k;
            if (down >= 0) {
                b0[down] -= (b0[down] - b) * weight / kNeighbourScale;
                g0[down] -= (g0[down] - g) * weight / kNeighbourScale;
                r0[down] -= (r0[down] - r) * weight / kNeighbourScale;
            }
        }

        // The step may exceed the pixel count of a tiny image; wrapping modulo the count keeps
        // every sample inside the image.
        p += step;
        if (p >= pixels) p %= pixels;

        ++sample;
        // Every delta samples the stop token is checked, then the rate and radius shrink and the
        // weights are rebuilt for the new rad. A stop keeps the network as learnt so far, and a
        // palette is still produced from it.
        if (sample % delta == 0) {
            if (stop.stop_requested()) {
                stopped_ = true;
                break;
            }
            alpha -= alpha / alphaDec;
            radius -= radius / kRadiusDecrease;
            rad = RadFromRadius(radius);
            FillRadPower(radPower, rad, alpha);
        }
    }

    // Only the n real neurons are kept, scaled back by 16. index records each neuron's palette
    // position, which Search returns after BuildIndex reorders network_.
    network_.resize(count);
    palette_.resize(count);
    for (size_t i = 0; i < count; ++i) {
        TNeuron& neuron = network_[i];
        neuron.b = nb[i] / 16;
        neuron.g = ng[i] / 16;
        neuron.r = nr[i] / 16;
        neuron.index = static_cast<int32_t>(i);
        palette_[i] = TRGB{static_cast<uint8_t>(neuron.b), static_cast<uint8_t>(neuron.g),
                           static_cast<uint8_t>(neuron.r)};
    }
}

// Selection-sorts the network by ascending green, then fills greenStart_. For greens 0,0,5,5,5,9
// it gives [0] = 1, [1..4] = 2, [5] = (2 + 5) / 2 = 3, [6..8] = 5, and 5 for every green from 9
// up.
void TNeuQuant::BuildIndex() {
    const int32_t n = colors_;
    int32_t previous = 0;
    int32_t start = 0;
    for (int32_t i = 0; i < n; ++i) {
        int32_t smallPos = i;
        int32_t smallVal = network_[static_cast<size_t>(i)].g;
        for (int32_t j = i + 1; j < n; ++j) {
            if (network_[static_cast<size_t>(j)].g < smallVal) {
                smallPos = j;
                smallVal = network_[static_cast<size_t>(j)].g;
            }
        }
        if (smallPos != i) {
            std::swap(network_[static_cast<size_t>(i)], network_[static_cast<size_t>(smallPos)]);
        }
        // Runs when the sorted green changes: start is the first position of the run just closed,
        // so (start + i) / 2 is its midpoint, and greens between the two runs point at the new
        // run's first position. Because previous starts at 0, greens below the smallest neuron
        // green point to position 0.
        if (smallVal != previous) {
            greenStart_[static_cast<size_t>(previous)] = (start + i) / 2;
            for (int32_t j = previous + 1; j < smallVal; ++j) greenStart_[static_cast<size_t>(j)] = i;
            previous = smallVal;
            start = i;
        }
    }
    // Closes the last run and points every higher green at the last neuron.
    greenStart_[static_cast<size_t>(previous)] = (start + n - 1) / 2;
    for (int32_t j = previous + 1; j < 256; ++j) greenStart_[static_cast<size_t>(j)] = n - 1;
}

void TNeuQuant::WritePalette(TRGB* palette) const {
    // Writes palette_.size() entries, which is colors_, so the caller's array must hold that many.
    for (size_t i = 0; i < palette_.size(); ++i) palette[i] = palette_[i];
}

int32_t TNeuQuant::Search(uint8_t blue, uint8_t green, uint8_t red) const {
    const int32_t n = colors_;
    const TNeuron* net = network_.data();
    const int32_t b = blue;
    const int32_t g = green;
    const int32_t r = red;
    // 1000 exceeds the largest possible distance 3 * 255 = 765, so the first neuron examined
    // always becomes the answer when there is at least one neuron.
    int32_t best = 1000;
    int32_t answer = -1;
    // Scans outward from the start position, i upward and j downward, one neuron on each side per
    // round.
    int32_t i = greenStart_[green];
    int32_t j = i - 1;
    while (i < n || j >= 0) {
        if (i < n) {
            const TNeuron& q = net[i];
            const int32_t d = q.g - g;
            // Since the network is sorted by green, once the green gap alone reaches best, every
            // neuron further up is at least as far, so this side stops; the downward side does the
            // same with j = -1.
            if (d >= best) {
                i = n;
            } else {
                ++i;
                // The distance is summed channel by channel and dropped as soon as the partial sum
                // reaches best. Strict < keeps the first neuron found on ties.
                int32_t dist = Abs(d) + Abs(q.b - b);
                if (dist < best) {
                    dist += Abs(q.r - r);
                    if (dist < best) {
                        best = dist;
                        answer = q.index;
                    }
                }
            }
        }
        if (j >= 0) {
            const TNeuron& q = net[j];
            const int32_t d = g - q.g;
            if (d >= best) {
                j = -1;
            } else {
                --j;
                int32_t dist = Abs(d) + Abs(q.b - b);
                if (dist < best) {
                    dist += Abs(q.r - r);
                    if (dist < best) {
                        best = dist;
                        answer = q.index;
                    }
                }
            }
        }
    }
    return answer;
}

}  // namespace luma
