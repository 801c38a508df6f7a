// Where a report goes: the print dialog's printer, the preview, a PDF file.
#include "reporttestdata.h"

#include "print/cpdfdestination.h"
#include "print/creport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

class PrintDestination : public ::testing::Test
{
protected:
    // The rows go straight into the work table, without any list. Eighty of them are enough for
    // more than one page, which the preview test needs, and the progress test expects that same
    // total.
    PrintDestination()
    {
        const int user = data.addUser(u"JD"_s);
        const int project = data.addProject(u"Home"_s);
        for (int i = 1; i <= 80; ++i)
            data.addTodoRow(data.addTask(project, i, u"Task%1"_s.arg(i), {}, 2, user), u"Home"_s, u"Home"_s);
    }

    // Builds a new report for each call but shares the fixture's trace. A test can pass another
    // query to make the report fail while the destination works normally.
    bool printTodo(CPrintDestination &destination, const QString &sql = CReport::todoReportSql())
    {
        CReport report(sql);
        report.setTrace(&trace);
        return report.PrintTaskReport(&data.db, title(), &destination);
    }

    QString title() const { return u"ToDo: "_s + data.path(); }
    // Hidden files are listed too, so a temporary file left beside the PDF shows up. Sorting by
    // name makes the result comparable with a fixed list.
    QStringList filesInFolder() const { return QDir(data.dir()).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

    ReportTestData data;
    CReportTrace trace;
};

TEST_F(PrintDestination, PdfFileGetsTheDocumentAndTheTitle)
{
    CPdfDestination pdf(data.pdfPath());
    ASSERT_TRUE(printTodo(pdf)) << pdf.errorText().toStdString();
    EXPECT_TRUE(pdf.wroteFile());
    EXPECT_EQ(pdfTitle(data.pdfPath()), title());
    EXPECT_EQ(pdfPages(data.pdfPath()), trace.pages);
    EXPECT_TRUE(pdfWords(data.pdfPath()).contains(u"Task80"_s));
    EXPECT_EQ(filesInFolder(), QStringList({u"report.pdf"_s, u"test.plv"_s}));

    // A new file gets the permissions the user's files normally get.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // The mask can only be read by setting it, so it was set to 0 and put back at once. With a
    // mask of 022 the file must have mode 0644; one created as 0600 and then renamed would not
    // match.
    struct stat info;
    ASSERT_EQ(::stat(QFile::encodeName(data.pdfPath()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask);
}

// The three cases fail at different points: in the query, on opening a file in an absent folder,
// and on a target that is itself a folder. Each must name the path in its error text, leave no
// partial file and not touch the earlier PDF.
TEST_F(PrintDestination, FailedPdfLeavesNoFileAndKeepsTheEarlierOne)
{
    {
        // The inner block closes the file, so its text is on disk before the first print.
        QFile earlier(data.pdfPath());
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("earlier report");
    }
    struct Case {
        const char *name;
        QString path;
        QString sql;
    };
    const QList<Case> cases = {
        {"a query that fails", data.pdfPath(), u"SELECT nothing FROM tNoSuchTable"_s},
        {"a folder that does not exist", data.dir() + u"/missing/report.pdf"_s, CReport::todoReportSql()},
        {"a path that is a folder", data.dir(), CReport::todoReportSql()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CPdfDestination pdf(c.path);
        EXPECT_FALSE(printTodo(pdf, c.sql));
        EXPECT_FALSE(pdf.wroteFile());
        EXPECT_TRUE(pdf.errorText().contains(c.path)) << pdf.errorText().toStdString();
        EXPECT_EQ(filesInFolder(), QStringList({u"report.pdf"_s, u"test.plv"_s}));
        QFile earlier(data.pdfPath());
        ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
        EXPECT_EQ(earlier.readAll(), QByteArray("earlier report"));
    }
    // A successful print replaces the earlier file.
    CPdfDestination pdf(data.pdfPath());
    ASSERT_TRUE(printTodo(pdf));
    EXPECT_EQ(pdfTitle(data.pdfPath()), title());
    EXPECT_EQ(filesInFolder(), QStringList({u"report.pdf"_s, u"test.plv"_s}));
}

/// Records the progress of a report and stops it after a number of steps
/// (never when negative).
class StoppingProgress : public CReportProgress
{
public:
    // Keeps a reference to the caller's list, because the report owns the progress object and the
    // test reads the values after the print. The list must outlive the report.
    StoppingProgress(QList<int> &seen, int stopAfter)
        : m_seen(seen)
        , m_stopAfter(stopAfter)
    {
    }
    bool step(int done, int total) override
    {
        m_seen.append(done);
        EXPECT_EQ(total, 80);
        // Returning false asks the report to stop. The value is recorded first, so with a limit of
        // 3 the calls return true, true, false and the list ends with exactly three entries.
        return m_stopAfter < 0 || m_seen.size() < m_stopAfter;
    }

private:
    QList<int> &m_seen;
    int m_stopAfter;
};

TEST_F(PrintDestination, ProgressIsToldAndAStoppedExportLeavesNoFile)
{
    for (const int stopAfter : {-1, 3}) {
        SCOPED_TRACE(stopAfter);
        QFile::remove(data.pdfPath());
        QList<int> seen;
        CReport::setProgressMaker([&] { return std::make_unique<StoppingProgress>(seen, stopAfter); });
        CPdfDestination pdf(data.pdfPath());
        const bool printed = printTodo(pdf);
        // The maker is shared by all reports and holds references to this round's locals, so it is
        // removed before they go out of scope.
        CReport::setProgressMaker({});

        ASSERT_GE(seen.size(), 2);
        EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end())) << "the rows drawn only grow";
        EXPECT_LE(seen.last(), 80);
        if (stopAfter < 0) {
            EXPECT_TRUE(printed) << pdf.errorText().toStdString();
            EXPECT_TRUE(pdf.wroteFile());
            EXPECT_EQ(filesInFolder(), QStringList({u"report.pdf"_s, u"test.plv"_s}));
        } else {
            // Exactly three values also means that step() is not called again once it has returned
            // false.
            EXPECT_EQ(seen.size(), stopAfter);
            EXPECT_FALSE(printed);
            EXPECT_FALSE(pdf.wroteFile());
            EXPECT_TRUE(pdf.errorText().isEmpty()) << "stopping is no failure to report";
            EXPECT_EQ(filesInFolder(), QStringList{u"test.plv"_s}) << "neither the file nor a part of it";
        }
    }
}

// The name is read inside the callback, which proves that the title is set before the dialog
// appears and not just when printing starts.
TEST_F(PrintDestination, PrinterGetsTheTitleAsDocumentName)
{
    QString documentName;
    CPrinterDestination printer(nullptr, [&](QPrinter &chosen) {
        documentName = chosen.docName();
        chosen.setOutputFormat(QPrinter::PdfFormat);
        chosen.setOutputFileName(data.pdfPath());
        return true;
    });
    ASSERT_TRUE(printTodo(printer));
    EXPECT_EQ(documentName, title());
    EXPECT_EQ(pdfTitle(data.pdfPath()), title());
}

// The callback sets a complete PDF target before it refuses, so a print that ignored the refusal
// would leave a file. The empty trace shows that nothing was laid out either.
TEST_F(PrintDestination, CancelledDialogPrintsNothing)
{
    int asked = 0;
    CPrinterDestination printer(nullptr, [&](QPrinter &chosen) {
        ++asked;
        chosen.setOutputFormat(QPrinter::PdfFormat);
        chosen.setOutputFileName(data.pdfPath());
        return false;
    });
    EXPECT_FALSE(printTodo(printer));
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(trace.entries.isEmpty());
    EXPECT_FALSE(QFile::exists(data.pdfPath()));
}

TEST_F(PrintDestination, PrintDialogIsShownAndCanBeCancelled)
{
    QString shown;
    // printTodo() blocks while the dialog is open, so the timer is started first and fires in the
    // dialog's own event loop. If another kind of window is active, the name stays empty and the
    // check below fails.
    QTimer::singleShot(0, [&] {
        if (auto *dialog = qobject_cast<QPrintDialog *>(QApplication::activeModalWidget())) {
            shown = dialog->objectName();
            EXPECT_FALSE(dialog->testOption(QAbstractPrintDialog::PrintPageRange));
            dialog->reject();
        }
    });
    CPrinterDestination printer;
    EXPECT_FALSE(printTodo(printer));
    EXPECT_EQ(shown, u"printDialog"_s);
    EXPECT_TRUE(trace.entries.isEmpty());
}

// The page count of a PDF of the same rows serves as the reference. It has to be above 1, or a
// preview that stops after the first page would pass.
TEST_F(PrintDestination, PreviewShowsEveryPage)
{
    CPdfDestination pdf(data.pdfPath());
    ASSERT_TRUE(printTodo(pdf));
    const int pages = pdfPages(data.pdfPath());
    ASSERT_GT(pages, 1);

    int previewed = -1;
    QString windowTitle;
    QTimer::singleShot(0, [&] {
        if (auto *dialog = qobject_cast<QPrintPreviewDialog *>(QApplication::activeModalWidget())) {
            windowTitle = dialog->windowTitle();
            if (auto *preview = dialog->findChild<QPrintPreviewWidget *>())
                previewed = preview->pageCount();
            dialog->reject();
        }
    });
    CPreviewDestination preview;
    // Closing the preview counts as success, unlike rejecting the print dialog, where the result
    // is false.
    EXPECT_TRUE(printTodo(preview));
    EXPECT_EQ(previewed, pages);
    EXPECT_EQ(windowTitle, title());
}

TEST_F(PrintDestination, PreviewOfAFailingQueryReportsFailure)
{
    // The dialog must really be shown and its events processed, since the preview draws the report
    // only then; the failing query would otherwise never run.
    CPreviewDestination preview(nullptr, [](QPrintPreviewDialog &dialog) {
        dialog.show();
        QApplication::processEvents();
        dialog.close();
    });
    EXPECT_FALSE(printTodo(preview, u"SELECT nothing FROM tNoSuchTable"_s));
}

} // namespace
