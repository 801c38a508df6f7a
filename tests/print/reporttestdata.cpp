/*
 * Writes test rows into the tables the reports read, and reads finished PDFs back through the
 * command line tools pdftotext and pdfinfo. The text helpers build on each other: pdfText() runs
 * the tool, and pdfLines() and pdfWords() tidy its result for comparing. Traces are the second way
 * to look at a report, filtered here by kind or by text in the order of drawing.
 */
#include "reporttestdata.h"

#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

int ReportTestData::addUser(const QString &nickname)
{
    // Both columns get the nickname, since arg() replaces each %1.
    exec(u"INSERT INTO tCollaborateur (Nom, Initiales) VALUES (%1, %1)"_s.arg(CGenDatabase::quote(nickname)));
    return intValue(u"SELECT max(ID) FROM tCollaborateur"_s);
}

int ReportTestData::addProject(const QString &name, int parent)
{
    exec(u"INSERT INTO tProjet (Nom, MaxTaches, UpProjet) VALUES (%1, 0, %2)"_s.arg(CGenDatabase::quote(name))
             .arg(parent));
    return intValue(u"SELECT max(ID) FROM tProjet"_s);
}

int ReportTestData::addTask(int project, int number, const QString &task, const QString &description, int priority,
                            int user, const QString &due)
{
    // UpProjet is 0 here whatever the project, unlike in the method of the same name in
    // ListReports, which stores the top project.
    exec(u"INSERT INTO tTache (Numero, Tache, Description, Projet, Importance, Qui, DateCreate, Quand, Status, "
         "UpProjet, Alarme) VALUES (%1, %2, %3, %4, %5, %6, '2024-01-02', %7, 1, 0, 0)"_s.arg(number)
             .arg(CGenDatabase::quote(task), CGenDatabase::quote(description))
             .arg(project)
             .arg(priority)
             .arg(user)
             .arg(CGenDatabase::quote(due)));
    return intValue(u"SELECT max(ID) FROM tTache"_s);
}

void ReportTestData::addTodoRow(int task, const QString &path, const QString &topProject)
{
    exec(u"INSERT INTO tPrintTodo (tIndex, Projet, upProjet) VALUES (%1, %2, %3)"_s.arg(task)
             .arg(CGenDatabase::quote(path), CGenDatabase::quote(topProject)));
}

QString ReportTestData::pdfPath(const QString &name) const
{
    return dir() + u"/"_s + name;
}

namespace {

QString runTool(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    // waitForFinished() also returns false when the program could not be started, so a missing
    // tool ends here like a timeout. The test fails, and the caller goes on with an empty text.
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << " failed: " << process.readAllStandardError().toStdString();
        return QString();
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace

QString pdfText(const QString &pdf)
{
    return runTool(u"pdftotext"_s, {u"-layout"_s, u"-enc"_s, u"UTF-8"_s, pdf, u"-"_s});
}

QStringList pdfLines(const QString &pdf)
{
    QStringList lines;
    for (const QString &line : pdfText(pdf).split(u'\n')) {
        // simplified() also strips the form feed that pdftotext writes after a page, so a page
        // without text gives no line.
        const QString simplified = line.simplified();
        if (!simplified.isEmpty())
            lines << simplified;
    }
    return lines;
}

QString pdfWords(const QString &pdf)
{
    return pdfText(pdf).simplified();
}

int pdfPages(const QString &pdf)
{
    const QRegularExpressionMatch match =
        QRegularExpression(u"^Pages:\\s+(\\d+)"_s, QRegularExpression::MultilineOption)
            .match(runTool(u"pdfinfo"_s, {pdf}));
    // -1 cannot be mistaken for a page count, and it also covers a failed pdfinfo.
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

QString pdfTitle(const QString &pdf)
{
    const QRegularExpressionMatch match = QRegularExpression(u"^Title:\\s+(.*)$"_s, QRegularExpression::MultilineOption)
                                              .match(runTool(u"pdfinfo"_s, {pdf}));
    return match.captured(1).trimmed();
}

QList<CReportTraceEntry> entriesOf(const CReportTrace &trace, CReportTraceEntry::Kind kind)
{
    QList<CReportTraceEntry> found;
    for (const CReportTraceEntry &entry : trace.entries) {
        if (entry.kind == kind)
            found.append(entry);
    }
    return found;
}

QList<CReportTraceEntry> entriesWithText(const CReportTrace &trace, const QString &text)
{
    QList<CReportTraceEntry> found;
    for (const CReportTraceEntry &entry : trace.entries) {
        // The whole text must match: "Call 9" does not find "Call 95".
        if (entry.kind == CReportTraceEntry::Kind::Text && entry.text == text)
            found.append(entry);
    }
    return found;
}

QStringList drawnTexts(const CReportTrace &trace)
{
    QStringList texts;
    for (const CReportTraceEntry &entry : entriesOf(trace, CReportTraceEntry::Kind::Text))
        texts.append(entry.text);
    return texts;
}
