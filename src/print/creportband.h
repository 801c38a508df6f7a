#pragma once

#include "print/creportcanvas.h"

#include <QColor>
#include <QString>

#include <memory>
#include <vector>

class CReportItem;

/// A band of a report: columns placed on numbered lines, each between two
/// percentages of the page width. Each column's item is measured before it
/// is drawn, so that page breaks are decided before anything is drawn; a
/// text is laid out once for both.
class CReportBand
{
public:
    enum Kind { Text = 1, Rule = 2, Box = 3 };

    /// Bands live between topPercent of the printable height and
    /// bottomPercent above its bottom.
    CReportBand(CReportCanvas *canvas, int topPercent, int bottomPercent);
    virtual ~CReportBand();

    CReportBand(const CReportBand &) = delete;
    CReportBand &operator=(const CReportBand &) = delete;

    /// Adds a column of kind 1 (text), 2 (rule) or 3 (box) on line (1
    /// upward) with size N (1 upward) and returns its id (1 upward); 0 and
    /// nothing added for any other kind, line or size.
    int AddColumn(int kind, int line, int size, const QColor &colour, int left, int right);
    /// The style (font description or pen width) and text of column id;
    /// nothing happens for an id the band does not have.
    void SetStyle(int id, const QString &style);
    void SetText(int id, const QString &text);

    /// Total height: the tallest column of each line, line after line.
    int Measure();
    /// Prints the band at y (moved to a new page when it does not fit below
    /// y) and returns the y below it.
    int PrintRow(int y);

    int topLimit() const { return m_topLimit; }
    int bottomLimit() const { return m_bottomLimit; }
    int columnCount() const { return int(m_columns.size()); }
    /// The item of column id, null for an unknown id.
    CReportItem *item(int id) const;

private:
    struct Column {
        int id;
        std::unique_ptr<CReportItem> item;
        int line;
        int left;
        int right;
    };

    Column *column(int id);
    /// Draws (or only measures) every line at y; returns the total height.
    int drawLines(int y, bool drawing);

    CReportCanvas *m_canvas;
    int m_topLimit;
    int m_bottomLimit;
    int m_lastLine = 0;
    std::vector<Column> m_columns;
};
