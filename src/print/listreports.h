#pragma once

#include "appstate/listmodes.h"

#include <QString>

class CListMode;
class CPrintDestination;
class CProjectTree;
class CReportRowSource;

// The reports of the lists. Each copies the rows its list holds for a filter
// into the report's work table, leaving the list on screen as it is, and
// prints the report to destination (null: the printer chosen in the print
// dialog). They return false when a database step failed; a cancelled print
// dialog is no failure.

/// The open tasks of the projects filter selects (all projects for an empty
/// filter), by top project and project path as the tree shows them.
bool printTodoReport(CReportRowSource &tasks, const QString &filter, CProjectTree *tree,
                     CPrintDestination *destination);
/// The log of done tasks (its rows are task rows), by project.
bool printLogReport(CReportRowSource &log, const QString &filter, CProjectTree *tree, CPrintDestination *destination);
/// The events of the list of all events, by day. Without events nothing is printed.
bool printEventReport(CReportRowSource &events, const QString &filter, CPrintDestination *destination);
/// The grid of the day or week agenda, with its days as headings.
bool printAgendaReport(CReportRowSource &agenda, const QString &filter, CPrintDestination *destination);

/// Prints report, the report of mode's row in the table of list modes, with
/// an empty filter to destination, as the print commands do. A list without
/// a report prints nothing and succeeds; false for a report of a list that
/// gives no rows to report.
bool printList(ListReport report, CListMode &mode, CProjectTree *tree, CPrintDestination *destination);

/// Why a PDF report of the open data file cannot be written to path (path
/// is the data file itself), empty when it can.
QString pdfPathProblem(const QString &path);
