#include "artwork/Saliency.h"

#include <QImage>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

namespace {

constexpr int N = Saliency::mapSize;
using Complex = std::complex<double>;
using Grid = std::vector<double>; // N * N, row after row from the top
using ComplexGrid = std::vector<Complex>;

// In-place radix-2 transform of `n` values `stride` apart; `inverse` leaves the 1/n scaling out.
void fft(Complex* data, int n, int stride, bool inverse) {
    for (int i = 1, j = 0; i < n; ++i) {
        int bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j) std::swap(data[i * stride], data[j * stride]);
    }
    for (int len = 2; len <= n; len <<= 1) {
        const double angle = 2 * std::numbers::pi / len * (inverse ? 1 : -1);
        const Complex step(std::cos(angle), std::sin(angle));
        for (int start = 0; start < n; start += len) {
            Complex w(1);
            for (int k = 0; k < len / 2; ++k) {
                Complex& a = data[(start + k) * stride];
                Complex& b = data[(start + k + len / 2) * stride];
                const Complex t = b * w;
                b = a - t;
                a += t;
                w *= step;
            }
        }
    }
}

void fft2(ComplexGrid& grid, bool inverse) {
    for (int row = 0; row < N; ++row)
        fft(grid.data() + row * N, N, 1, inverse);
    for (int column = 0; column < N; ++column)
        fft(grid.data() + column, N, N, inverse);
    if (inverse)
        for (Complex& c : grid)
            c /= double(N) * N;
}

// Mean of the 3 x 3 neighbourhood, wrapping around (a spectrum is periodic).
Grid boxMean3(const Grid& in) {
    Grid out(in.size());
    for (int y = 0; y < N; ++y)
        for (int x = 0; x < N; ++x) {
            double sum = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    sum += in[((y + dy + N) % N) * N + (x + dx + N) % N];
            out[y * N + x] = sum / 9;
        }
    return out;
}

// Separable Gaussian blur, edges clamped.
Grid gaussian(const Grid& in, double sigma) {
    const int radius = int(std::ceil(3 * sigma));
    std::vector<double> kernel(2 * radius + 1);
    double total = 0;
    for (int i = -radius; i <= radius; ++i)
        total += kernel[i + radius] = std::exp(-(i * i) / (2 * sigma * sigma));
    for (double& k : kernel)
        k /= total;
    Grid pass(in.size()), out(in.size());
    for (int y = 0; y < N; ++y)
        for (int x = 0; x < N; ++x) {
            double sum = 0;
            for (int i = -radius; i <= radius; ++i)
                sum += kernel[i + radius] * in[y * N + std::clamp(x + i, 0, N - 1)];
            pass[y * N + x] = sum;
        }
    for (int y = 0; y < N; ++y)
        for (int x = 0; x < N; ++x) {
            double sum = 0;
            for (int i = -radius; i <= radius; ++i)
                sum += kernel[i + radius] * pass[std::clamp(y + i, 0, N - 1) * N + x];
            out[y * N + x] = sum;
        }
    return out;
}

// The grey copy, 0...1; empty when the picture has no pixels.
Grid greyCopy(const QImage& picture) {
    if (picture.isNull() || picture.width() < 1 || picture.height() < 1) return {};
    const QImage small = picture.scaled(N, N, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                             .convertToFormat(QImage::Format_Grayscale8);
    if (small.isNull()) return {};
    Grid grey(N * N);
    for (int y = 0; y < N; ++y) {
        const uchar* line = small.constScanLine(y);
        for (int x = 0; x < N; ++x)
            grey[y * N + x] = line[x] / 255.0;
    }
    return grey;
}

// The saliency map (0...1) of a grey copy: the log amplitude spectrum less its local mean is
// what sets the picture apart from the average; transformed back with the original phase, it
// marks the places that carry it.
// The spectrum of the periodic part of the grey copy: a transform treats the picture as a tile,
// and the jumps between its opposite edges (a bright sky over dark ground) would otherwise
// stand out as bands along the edges. The smooth part that makes up those jumps is left out
// (periodic plus smooth decomposition).
ComplexGrid periodicSpectrum(const Grid& grey) {
    ComplexGrid spectrum(grey.begin(), grey.end());
    fft2(spectrum, false);
    ComplexGrid jumps(grey.size());
    for (int i = 0; i < N; ++i) {
        const double vertical = grey[(N - 1) * N + i] - grey[i];
        jumps[i] += vertical;
        jumps[(N - 1) * N + i] -= vertical;
        const double horizontal = grey[i * N + N - 1] - grey[i * N];
        jumps[i * N] += horizontal;
        jumps[i * N + N - 1] -= horizontal;
    }
    fft2(jumps, false);
    for (int q = 0; q < N; ++q)
        for (int r = 0; r < N; ++r) {
            if (q == 0 && r == 0) continue;
            const double denominator =
                2 * std::cos(2 * std::numbers::pi * q / N) + 2 * std::cos(2 * std::numbers::pi * r / N) - 4;
            spectrum[q * N + r] -= jumps[q * N + r] / denominator;
        }
    return spectrum;
}

Grid saliencyMap(const Grid& grey) {
    ComplexGrid spectrum = periodicSpectrum(grey);
    Grid logAmplitude(spectrum.size()), phase(spectrum.size());
    for (size_t i = 0; i < spectrum.size(); ++i) {
        logAmplitude[i] = std::log(std::max(std::abs(spectrum[i]), 1e-9));
        phase[i] = std::arg(spectrum[i]);
    }
    const Grid average = boxMean3(logAmplitude);
    for (size_t i = 0; i < spectrum.size(); ++i)
        spectrum[i] = std::polar(std::exp(logAmplitude[i] - average[i]), phase[i]);
    fft2(spectrum, true);
    Grid map(spectrum.size());
    for (size_t i = 0; i < spectrum.size(); ++i)
        map[i] = std::norm(spectrum[i]);
    map = gaussian(map, 2.5);
    const double peak = *std::max_element(map.begin(), map.end());
    if (!(peak > 0)) return Grid(map.size(), 0.0);
    for (double& v : map)
        v /= peak;
    return map;
}

} // namespace

std::optional<QList<Saliency::SalientObject>> Saliency::salientObjects(const QImage& picture) {
    const Grid grey = greyCopy(picture);
    if (grey.empty()) return std::nullopt;

    // A picture without any contrast has nothing that stands out.
    const auto [darkest, brightest] = std::minmax_element(grey.begin(), grey.end());
    if (*brightest - *darkest < 4.0 / 255) return QList<SalientObject>();

    const Grid map = saliencyMap(grey);
    double mean = 0;
    for (double v : map)
        mean += v;
    mean /= double(map.size());
    // Salient: three times the mean of the map, and clearly above the map's floor.
    const double threshold = std::max(3 * mean, 0.15);

    // 8-connected regions above the threshold.
    std::vector<int> label(map.size(), -1);
    struct Region {
        int left = N, top = N, right = -1, bottom = -1, area = 0;
        double mass = 0;
    };
    std::vector<Region> regions;
    std::vector<int> stack;
    for (int start = 0; start < N * N; ++start) {
        if (label[start] >= 0 || map[start] < threshold) continue;
        const int id = int(regions.size());
        regions.emplace_back();
        Region& region = regions.back();
        label[start] = id;
        stack.assign(1, start);
        while (!stack.empty()) {
            const int at = stack.back();
            stack.pop_back();
            const int x = at % N, y = at / N;
            region.left = std::min(region.left, x);
            region.right = std::max(region.right, x);
            region.top = std::min(region.top, y);
            region.bottom = std::max(region.bottom, y);
            ++region.area;
            region.mass += map[at];
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = x + dx, ny = y + dy;
                    if (nx < 0 || ny < 0 || nx >= N || ny >= N) continue;
                    const int next = ny * N + nx;
                    if (label[next] < 0 && map[next] >= threshold) {
                        label[next] = id;
                        stack.push_back(next);
                    }
                }
        }
    }

    // Specks of a few cells are noise, not objects.
    constexpr int minimumArea = 4;
    double total = 0;
    for (const Region& r : regions)
        if (r.area >= minimumArea) total += r.mass;
    QList<SalientObject> objects;
    if (!(total > 0)) return objects;
    for (const Region& r : regions) {
        if (r.area < minimumArea) continue;
        SalientObject object;
        // Rows count from the top; boxes from the bottom.
        object.boundingBox = QRectF(double(r.left) / N, 1.0 - double(r.bottom + 1) / N,
                                    double(r.right - r.left + 1) / N, double(r.bottom - r.top + 1) / N);
        object.confidence = float(r.mass / total);
        objects.append(object);
    }
    std::stable_sort(objects.begin(), objects.end(), [](const SalientObject& a, const SalientObject& b) {
        return a.confidence > b.confidence;
    });
    return objects;
}
