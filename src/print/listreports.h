#pragma once

#include "appstate/listmodes.h"

#include <QString>

class CAgendaMode;
class CAllEventsMode;
class CListMode;
class CPrintDestination;
class CProjectTree;
class CTodoMode;

// The reports of the lists. Each copies the rows its list would show for a
// filter into the report's work table, shows the list again as it was and
// prints the report to the list's print destination. They return false when
// a database step failed; a cancelled print dialog is no failure.

/// The open tasks of the projects filter selects (all projects for an empty
/// filter), by top project and project path as the tree shows them.
bool printTodoReport(CTodoMode &todo, const QString &filter, CProjectTree *tree);
/// The log of done tasks (its rows are task rows), by project.
bool printLogReport(CListMode &log, const QString &filter, CProjectTree *tree);
/// The events of the list of all events, by day. Without events nothing is printed.
bool printEventReport(CAllEventsMode &events, const QString &filter);
/// The grid of the day or week agenda, with the shown days as headings.
bool printAgendaReport(CAgendaMode &agenda, const QString &filter);

/// Prints report, the report of mode's row in the table of list modes, with
/// an empty filter to destination (null: the printer chosen in the print
/// dialog), as the print commands do. A list without a report prints nothing
/// and succeeds.
bool printList(ListReport report, CListMode &mode, CProjectTree *tree, CPrintDestination *destination);

/// Why a PDF report of the open data file cannot be written to path (path
/// is the data file itself), empty when it can.
QString pdfPathProblem(const QString &path);
