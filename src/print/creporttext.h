#pragma once

#include "print/creportitem.h"

#include <QFont>

#include <memory>
#include <optional>

class QTextLayout;

/// A text, word-wrapped between the two percentages of its column. Its
/// style is a font description "face, weight" ("Arial, 800"); the font's
/// line height is VERTRES / N. An empty text takes no height.
class CReportText : public CReportItem
{
public:
    CReportText(CReportCanvas *canvas, const QColor &colour, int size);
    ~CReportText() override;

    void SetStyle(const QString &style) override;
    void SetText(const QString &text) override;
    /// Lays the text out, once for the width until the text or style changes.
    int Measure(int left, int right) override;
    /// Draws the layout measured.
    int Draw(int y, int left, int right) override;

    /// The font the description named; none when it named no weight.
    const std::optional<QFont> &font() const { return m_font; }
    QString text() const { return m_text; }

private:
    int width(int left, int right) const;

    std::optional<QFont> m_font;
    QString m_text;
    // The text laid out for the width it was measured at, which drawing uses:
    // bands are measured more than once per record, then drawn.
    std::unique_ptr<QTextLayout> m_layout;
    int m_measuredWidth = 0;
    int m_measuredHeight = 0;
};
