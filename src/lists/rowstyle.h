#pragma once

#include <QColor>

/// How one list row is drawn. A row without a style is drawn as {400, 0, 0, false}.
struct RowStyle {
    int weight = 400;       // 400 normal, 700 bold
    int textColour = 0;     // index into the text colours; 5 or more keeps the list's own
    int background = 0;     // index into the backgrounds; 7 or more keeps the list's own
    bool strike = false;    // struck out, in a smaller font, in black

    bool operator==(const RowStyle &) const = default;

    /// The colour of a text colour index, invalid when the index keeps the list's own.
    static QColor textColourOf(int index);
    /// The colour of a background index, invalid when the index keeps the list's own.
    static QColor backgroundOf(int index);
};
