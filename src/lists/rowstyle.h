#pragma once

#include <QColor>

class QPalette;

/// How one list row is drawn. A row without a style is drawn as {400, 0, 0, false}.
struct RowStyle {
    int weight = 400;    // 400 normal, 700 bold
    int textColour = 0;  // index into the text colours; 5 or more keeps the list's own
    int background = 0;  // index into the backgrounds; 7 or more keeps the list's own
    bool strike = false; // struck out, in a slightly smaller font, in the palette's text colour

    bool operator==(const RowStyle &) const = default;

    /// The colour a text colour index stands for, invalid when the index keeps the list's own.
    static QColor textColourOf(int index);
    /// The colour of a background index, invalid when the index keeps the list's own.
    static QColor backgroundOf(int index);

    /// The colours as drawn with palette: a text colour of its own (priority,
    /// overdue) in a shade of the same hue that reads on the palette's base,
    /// black as the palette's text; the backgrounds as tints of the palette's base.
    static QColor textColourOn(int index, const QPalette &palette);
    static QColor backgroundOn(int index, const QPalette &palette);
    /// The contrast ratio of two colours, 1 to 21, as the web's accessibility guidelines measure it.
    static double contrast(const QColor &a, const QColor &b);
};
