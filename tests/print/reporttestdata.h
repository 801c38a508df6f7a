#pragma once

#include "qstringprinter.h"
#include "testdatafile.h"

#include "print/creporttrace.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <ostream>

/// A data file from the template with the rows the reports read, and the
/// PDF tools that read a printed report back.
class ReportTestData : public TestDataFile
{
public:
    int addUser(const QString &nickname);
    int addProject(const QString &name, int parent = 0);
    /// A task of project; returns its ID.
    int addTask(int project, int number, const QString &task, const QString &description = {}, int priority = 2,
                int user = 0, const QString &due = {});
    /// A row of the todo report's work table.
    void addTodoRow(int task, const QString &path, const QString &topProject);

    /// Where tests write their PDF files.
    QString pdfPath(const QString &name = QStringLiteral("report.pdf")) const;
};

/// The text of a PDF, its lines in reading order (pdftotext -layout).
QString pdfText(const QString &pdf);
/// The non-empty lines of a PDF's text, blanks collapsed.
QStringList pdfLines(const QString &pdf);
/// The words of a PDF, blanks collapsed: easy to search.
QString pdfWords(const QString &pdf);
int pdfPages(const QString &pdf);
QString pdfTitle(const QString &pdf);

/// The entries of a trace of one kind, and those whose text is text.
QList<CReportTraceEntry> entriesOf(const CReportTrace &trace, CReportTraceEntry::Kind kind);
QList<CReportTraceEntry> entriesWithText(const CReportTrace &trace, const QString &text);
/// The texts of the text entries, in drawing order.
QStringList drawnTexts(const CReportTrace &trace);
