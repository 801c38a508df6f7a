#pragma once

#include <QFont>
#include <QList>
#include <QRect>
#include <QString>

/// What a report drew, item by item, in device pixels: enough to check a
/// layout without reading the printed document back.
struct CReportTraceEntry {
    enum class Kind { Text, Rule, Box };

    int page = 1; // 1 for the first page
    Kind kind = Kind::Text;
    int leftPercent = 0;
    int rightPercent = 0;
    QRect rect; // text: the lines drawn; rule: the line; box: the square
    QString text;
    QFont font; // text: the font it is drawn in
};

class CReportTrace
{
public:
    void clear()
    {
        entries.clear();
        pageWidth = pageHeight = 0;
        pages = 0;
    }

    QList<CReportTraceEntry> entries;
    int pageWidth = 0; // the printable width and height of the device
    int pageHeight = 0;
    int pages = 0;
};
