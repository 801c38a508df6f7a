#pragma once

#include "print/creportsection.h"

#include <QString>

#include <functional>
#include <memory>

class CGenDatabase;
class CGenRecordSet;

/// One level of nested groups. A header is printed whenever the group's
/// field (or that of an enclosing level) changes; the innermost level
/// prints its body for each record. A header never stays alone at the
/// bottom of a page: it moves to the next page with the first record below it.
class CReportLayout
{
public:
    CReportLayout(CGenDatabase *db, CReportCanvas *canvas, int topPercent, int bottomPercent);
    ~CReportLayout();

    CReportLayout(const CReportLayout &) = delete;
    CReportLayout &operator=(const CReportLayout &) = delete;

    /// Groups the rows of recordset by the query column groupField. With
    /// withChild a new empty inner level replaces any existing one.
    void SetGroup(CGenRecordSet *recordset, int groupField, bool withChild);

    CReportSection &header() { return m_header; }
    CReportSection &body() { return m_body; }
    CReportLayout *child() const { return m_child.get(); }
    CReportCanvas *canvas() const { return m_canvas; }
    CGenDatabase *database() const { return m_db; }

    /// Prints the group of the current record from y on and returns the y
    /// below it; done becomes true after the last record.
    int PrintGroup(int y, bool &done);
    /// Called after each row drawn, by this group and the groups inside it;
    /// when it returns false the drawing ends there (done is set).
    void setRowHook(const std::function<bool()> &hook);

private:
    /// Height of the group's header with everything down to its first record.
    int headHeight();
    /// True when the current record starts a new group at this level.
    bool groupChanged() const;

    CGenDatabase *m_db;
    CReportCanvas *m_canvas;
    int m_topPercent;
    int m_bottomPercent;
    CReportSection m_header;
    CReportSection m_body;
    CGenRecordSet *m_recordset = nullptr;
    int m_groupField = 0;
    QString m_groupValue;
    CReportLayout *m_parent = nullptr;
    std::unique_ptr<CReportLayout> m_child;
    std::function<bool()> m_rowHook;
};
