#include "rowstyle.h"

#include <QPalette>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

constexpr std::array<QRgb, 5> textColours = {
    qRgb(0, 0, 128), qRgb(255, 0, 0), qRgb(0, 0, 128), qRgb(128, 128, 128), qRgb(0, 0, 0),
};
constexpr int blackText = 4;

constexpr std::array<QRgb, 7> backgrounds = {
    qRgb(255, 255, 255), qRgb(192, 192, 192), qRgb(255, 255, 128), qRgb(236, 236, 0),
    qRgb(255, 255, 192), qRgb(255, 255, 192), qRgb(236, 236, 0),
};

// Enough for the coloured texts of a list row to read, as both the light and
// the dark palettes give them.
constexpr double readableContrast = 3.5;

template<std::size_t N>
QColor colourAt(const std::array<QRgb, N> &table, int index)
{
    // Tested before the cast to an unsigned type; of the five text colours, indexes -1 and 5 both
    // give the invalid QColor.
    if (index < 0 || index >= int(N))
        return QColor();
    return QColor::fromRgb(table[std::size_t(index)]);
}

double luminance(const QColor &colour)
{
    const auto channel = [](double value) {
        return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
}

/// The palette's base tinted as far from it as tint is from white: on a white
/// base the tint itself, on a dark one half as far, so that the text still reads.
QColor tinted(const QColor &base, const QColor &tint)
{
    const double share = luminance(base) < 0.18 ? 0.5 : 1.0;
    const auto channel = [share](int from, int towards) {
        return std::clamp(int(std::lround(from + (towards - 255) * share)), 0, 255);
    };
    return QColor(channel(base.red(), tint.red()), channel(base.green(), tint.green()),
                  channel(base.blue(), tint.blue()));
}

} // namespace

QColor RowStyle::textColourOf(int index)
{
    return colourAt(textColours, index);
}

QColor RowStyle::backgroundOf(int index)
{
    return colourAt(backgrounds, index);
}

double RowStyle::contrast(const QColor &a, const QColor &b)
{
    const double first = luminance(a);
    const double second = luminance(b);
    return (std::max(first, second) + 0.05) / (std::min(first, second) + 0.05);
}

QColor RowStyle::textColourOn(int index, const QPalette &palette)
{
    if (index == blackText)
        return palette.color(QPalette::Text);
    const QColor wanted = textColourOf(index);
    if (!wanted.isValid())
        return wanted;
    const QColor base = palette.color(QPalette::Base);
    // Same hue and saturation, lighter on a dark base and darker on a light one.
    const bool darkBase = luminance(base) < 0.18;
    const float hue = wanted.hslHueF();
    const float saturation = wanted.hslSaturationF();
    float lightness = wanted.lightnessF();
    QColor shade = wanted;
    for (int step = 0; step < 20 && contrast(shade, base) < readableContrast; ++step) {
        lightness = std::clamp(lightness + (darkBase ? 0.04f : -0.04f), 0.0f, 1.0f);
        shade = QColor::fromHslF(hue, saturation, lightness);
    }
    return shade;
}

QColor RowStyle::backgroundOn(int index, const QPalette &palette)
{
    const QColor tint = backgroundOf(index);
    return tint.isValid() ? tinted(palette.color(QPalette::Base), tint) : tint;
}
