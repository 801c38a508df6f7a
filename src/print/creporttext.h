#pragma once

#include "print/creportitem.h"

#include <QFont>

#include <optional>

class QTextLayout;

/// A text, word-wrapped between the two percentages of its column. Its
/// style is a font description "face, weight" ("Arial, 800"); the font's
/// line height is VERTRES / N. An empty text takes no height.
class CReportText : public CReportItem
{
public:
    using CReportItem::CReportItem;

    void SetStyle(const QString &style) override;
    void SetText(const QString &text) override;
    int Draw(int y, int left, int right) override;

    /// The font the description named; none when it named no weight.
    const std::optional<QFont> &font() const { return m_font; }
    QString text() const { return m_text; }

private:
    /// Lays the text out in lines of the given width; returns its height.
    int layOut(QTextLayout &layout, int width) const;

    std::optional<QFont> m_font;
    QString m_text;
    // The last height measured, for the width it was measured at: bands are
    // measured more than once per record.
    int m_measuredWidth = -1;
    int m_measuredHeight = 0;
};
