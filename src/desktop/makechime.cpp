// Build tool: synthesises the alarm chime, two struck bell tones, into a WAV
// file (16-bit mono PCM at 44.1 kHz).
//     plenvo_makechime <out.wav>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>
#include <vector>

namespace {

constexpr int sampleRate = 44100;
constexpr double length = 1.4; // seconds

struct Strike {
    double start; // seconds
    double pitch; // Hz of the fundamental
};

// A bell: a few inharmonic partials, each dying away at its own rate.
double bell(double t, double pitch)
{
    struct Partial {
        double ratio, level, decay;
    };
    static const Partial partials[] = {
        {1.0, 0.60, 3.0},
        {2.0, 0.25, 4.5},
        {2.76, 0.18, 6.0},
        {5.40, 0.08, 9.0},
    };
    double value = 0;
    for (const Partial &p : partials)
        value += p.level * std::exp(-p.decay * t) * std::sin(2 * std::numbers::pi * pitch * p.ratio * t);
    // A short attack, so that the strike does not click.
    return value * std::min(1.0, t / 0.004);
}

void put16(std::FILE *out, std::uint16_t v)
{
    std::fputc(v & 0xff, out);
    std::fputc(v >> 8, out);
}

void put32(std::FILE *out, std::uint32_t v)
{
    put16(out, std::uint16_t(v & 0xffff));
    put16(out, std::uint16_t(v >> 16));
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: plenvo_makechime <out.wav>\n");
        return 2;
    }
    const Strike strikes[] = {{0.0, 987.77}, {0.28, 783.99}};
    const int count = int(length * sampleRate);
    std::vector<std::int16_t> samples(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const double t = double(i) / sampleRate;
        double value = 0;
        for (const Strike &s : strikes) {
            if (t >= s.start)
                value += bell(t - s.start, s.pitch);
        }
        // Fade out over the last 50 ms.
        value *= std::min(1.0, (length - t) / 0.05);
        samples[std::size_t(i)] = std::int16_t(std::lround(std::clamp(value * 0.5, -1.0, 1.0) * 32767));
    }

    std::FILE *out = std::fopen(argv[1], "wb");
    if (!out) {
        std::perror(argv[1]);
        return 1;
    }
    const std::uint32_t dataBytes = std::uint32_t(samples.size() * 2);
    std::fwrite("RIFF", 1, 4, out);
    put32(out, 36 + dataBytes);
    std::fwrite("WAVEfmt ", 1, 8, out);
    put32(out, 16);
    put16(out, 1); // PCM
    put16(out, 1); // mono
    put32(out, sampleRate);
    put32(out, sampleRate * 2); // bytes per second
    put16(out, 2);              // bytes per frame
    put16(out, 16);             // bits per sample
    std::fwrite("data", 1, 4, out);
    put32(out, dataBytes);
    for (const std::int16_t s : samples)
        put16(out, std::uint16_t(s));
    return std::fclose(out) == 0 ? 0 : 1;
}
