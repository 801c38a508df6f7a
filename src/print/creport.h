#pragma once

#include "print/cprintdestination.h"
#include "print/creportprogress.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class CGenDatabase;
class CGenRecordSet;
class CReportLayout;
class CReportTrace;

/// A printed report of the rows of one query, in one of the three layouts
/// of the lists. Each print operation sends the document to a destination:
/// by default the printer the user chooses in the print dialog.
class CReport
{
public:
    explicit CReport(const QString &sql);
    ~CReport();

    CReport(const CReport &) = delete;
    CReport &operator=(const CReport &) = delete;

    /// Tasks grouped by top project (column 7) and project (column 6);
    /// per task a box, the mark (1), date (0), nickname (2), number (3),
    /// task (4) and description (5). An empty query prints one page of
    /// empty headings. False when cancelled or when nothing could be printed.
    bool PrintTaskReport(CGenDatabase *db, const QString &title, CPrintDestination *destination = nullptr);
    /// Events grouped by day (column 1) with time (3), nickname (4), event
    /// (5) and description (6). A query without rows prints nothing and
    /// returns true.
    bool PrintEventReport(CGenDatabase *db, const QString &title, CPrintDestination *destination = nullptr);
    /// A day or week grid: the first count headings (1 to 7) over the day
    /// columns, then per row its time slot (1) and a text per day (2 up).
    bool PrintWeekReport(CGenDatabase *db, const QString &title, const QStringList &headings, int count,
                         CPrintDestination *destination = nullptr);

    /// The queries of the four reports over their work tables.
    static QString todoReportSql();
    static QString logReportSql();
    static QString eventReportSql();
    static QString weekReportSql();

    /// Records what the next print draws (null: nothing is recorded).
    void setTrace(CReportTrace *trace) { m_trace = trace; }

    /// How every report drawn from now on shows its progress and may be
    /// stopped (empty: it is not shown).
    static void setProgressMaker(CReportProgressMaker maker);

private:
    using LayoutBuilder = std::function<void(CReportLayout &layout, CGenRecordSet *recordset)>;

    bool printDocument(CGenDatabase *db, const QString &title, CPrintDestination *destination, bool skipWhenEmpty,
                       const LayoutBuilder &build);
    CPaintResult paintDocument(QPrinter &printer, CGenDatabase *db, bool skipWhenEmpty, const LayoutBuilder &build);

    QString m_sql;
    std::unique_ptr<CGenRecordSet> m_recordset;
    CReportTrace *m_trace = nullptr;
};
