#pragma once

#include "reporttestdata.h"

#include "appstate/cappstate.h"
#include "lists/cprojecttree.h"
#include "shell/cmainlistview.h"

#include <QHash>
#include <QRectF>

#include <gtest/gtest.h>

class CListMode;

/// A data file with two users, the list pane and the project tree of the main
/// window on it, and the reports of its lists printed into a PDF file. The
/// clock stands on Wednesday 12 June 2024, 09:00.
class ListReports : public ::testing::Test
{
protected:
    ListReports();
    ~ListReports() override;

    /// A project under parent (0: a top project).
    int addProject(const QString &name, int parent = 0);
    /// A task of project, numbered number, of user (jd when 0).
    int addTask(int project, int number, const QString &text, int priority = 2, int status = 1, const QString &due = {},
                const QString &description = {}, int user = 0);
    int addEvent(const QString &day, const QString &time, const QString &text, const QString &description = {},
                 int user = 0);
    void addLogRow(int project, int number, const QString &text, int priority, const QString &done, int user = 0);

    /// Hands the data file to the pane and the tree, as opening it does.
    void open();
    /// Shows list mode (with its index) and prints its report into pdfPath():
    /// what the mode's Print returned.
    bool print(ListModeId mode, int index = 0);
    /// Prints the list now shown.
    bool printShown();
    CListMode &shown() const;
    QString pdfPath() const { return data.pdfPath(); }
    bool pdfWritten() const;
    /// The rows of the list control of the pane, cell texts joined by "|".
    QStringList shownLines() const;

    ReportTestData data;
    CProjectTree tree;
    CMainListView pane;
    int jd = 0;
    int ab = 0;

private:
    QHash<int, int> m_topOf;
};

/// A word of a PDF page with its place in percent of the printable width of
/// the pages the report destinations print on.
struct PdfWord {
    QString text;
    double left = 0;
    double right = 0;
};

/// The words of the first page of pdf.
QList<PdfWord> pdfWordsOfFirstPage(const QString &pdf);
