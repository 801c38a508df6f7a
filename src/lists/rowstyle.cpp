/*
 * Turns the colour indexes of a row style into colours by looking them up in two fixed tables.
 */
#include "rowstyle.h"

#include <array>

namespace {

constexpr std::array<QRgb, 5> textColours = {
    qRgb(0, 0, 128), qRgb(255, 0, 0), qRgb(0, 0, 128), qRgb(128, 128, 128), qRgb(0, 0, 0),
};

constexpr std::array<QRgb, 7> backgrounds = {
    qRgb(255, 255, 255), qRgb(192, 192, 192), qRgb(255, 255, 128), qRgb(236, 236, 0),
    qRgb(255, 255, 192), qRgb(255, 255, 192), qRgb(236, 236, 0),
};

template<std::size_t N>
QColor colourAt(const std::array<QRgb, N> &table, int index)
{
    // Tested before the cast to an unsigned type; of the five text colours, indexes -1 and 5 both
    // give the invalid QColor.
    if (index < 0 || index >= int(N))
        return QColor();
    return QColor::fromRgb(table[std::size_t(index)]);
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
