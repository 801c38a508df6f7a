/*
 * Sets up the ground for the list report tests: rows are written straight into a data file by SQL,
 * the list pane and the tree are pointed at that file, and the chosen list is printed into a PDF.
 * Tests call open() before they print, since only then does the pane have its database. print()
 * shows a list and hands over to printShown(), which takes both the report and the rows from what
 * the pane shows. The PDF can then be read back as words with their horizontal places.
 */
#include "listreportfixture.h"

#include "lists/clistmode.h"
#include "print/cpdfdestination.h"
#include "print/listreports.h"
#include "core/cclock.h"

#include <QFile>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

ListReports::ListReports()
{
    CAppState &app = appState();
    // Opening the file must not purge the events of the tests.
    app.options.autoDeleteAgenda = 0;
    app.dataFilePath = data.path();
    // With now fixed, the agenda tests can expect the day view on 12 June and the weeks from
    // Monday 10 June.
    CClock::setNow(QDateTime(QDate(2024, 6, 12), QTime(9, 0)));
    jd = data.addUser(u"JD"_s);
    ab = data.addUser(u"AB"_s);
    pane.Attach(&tree, nullptr);
}

ListReports::~ListReports()
{
    // The clock is set through a static call, so the fixed time would outlive the fixture without
    // this.
    CClock::setNow(QDateTime());
}

int ListReports::addProject(const QString &name, int parent)
{
    const int id = data.addProject(name, parent);
    // A top project maps to itself and a child to its parent's top. With Home as 1 and Garden
    // below it as 2, both map to 1.
    m_topOf.insert(id, parent ? m_topOf.value(parent) : id);
    return id;
}

int ListReports::addTask(int project, int number, const QString &text, int priority, int status, const QString &due,
                         const QString &description, int user)
{
    // Each arg() call fills the lowest placeholder left, so the calls must keep the order of the
    // columns.
    data.exec(u"INSERT INTO tTache (Numero, Tache, Description, Projet, Importance, Qui, DateCreate, Quand, Status, "
              "UpProjet, Alarme) VALUES (%1, %2, %3, %4, %5, %6, '2024-01-02', %7, %8, %9, 0)"_s.arg(number)
                  .arg(CGenDatabase::quote(text), CGenDatabase::quote(description))
                  .arg(project)
                  .arg(priority)
                  .arg(user ? user : jd)
                  .arg(CGenDatabase::quote(due))
                  .arg(status)
                  .arg(m_topOf.value(project)));
    return data.intValue(u"SELECT max(ID) FROM tTache"_s);
}

int ListReports::addEvent(const QString &day, const QString &time, const QString &text, const QString &description,
                          int user)
{
    // The day is stored unchecked as text, which lets a test store an unreadable date such as
    // 'soon'.
    data.exec(u"INSERT INTO tEvent (Event, Description, Importance, Qui, Quand, Alarme, Temps) "
              "VALUES (%1, %2, 2, %3, %4, 0, %5)"_s.arg(CGenDatabase::quote(text), CGenDatabase::quote(description))
                  .arg(user ? user : jd)
                  .arg(CGenDatabase::quote(day), CGenDatabase::quote(time)));
    return data.intValue(u"SELECT max(ID) FROM tEvent"_s);
}

void ListReports::addLogRow(int project, int number, const QString &text, int priority, const QString &done, int user)
{
    data.exec(u"INSERT INTO tLogTache (Numero, Tache, Description, Projet, Importance, Qui, DateCreate, Quand, "
              "Status, UpProjet) VALUES (%1, %2, '', %3, %4, %5, '2024-01-01', %6, 2, %7)"_s.arg(number)
                  .arg(CGenDatabase::quote(text))
                  .arg(project)
                  .arg(priority)
                  .arg(user ? user : jd)
                  .arg(CGenDatabase::quote(done))
                  .arg(m_topOf.value(project)));
}

void ListReports::open()
{
    pane.SetDatabase(&data.db);
    tree.LoadWithFilter(QString());
}

bool ListReports::print(ListModeId mode, int index)
{
    // ASSERT_TRUE does not fit a function returning bool, so a failed ShowMode is recorded and
    // printing goes on.
    EXPECT_TRUE(pane.ShowMode(mode, index)) << int(mode);
    return printShown();
}

bool ListReports::printShown()
{
    CPdfDestination pdf(pdfPath());
    const bool printed = printList(pane.currentRow()->report, shown(), &tree, &pdf);
    // A false result is left to the caller, as some tests expect it, but an error text of the PDF
    // fails the test in either case.
    EXPECT_TRUE(pdf.errorText().isEmpty()) << pdf.errorText().toStdString();
    return printed;
}

CListMode &ListReports::shown() const
{
    CListMode *mode = pane.currentMode();
    if (!mode)
        throw std::logic_error("no list is shown");
    return *mode;
}

bool ListReports::pdfWritten() const
{
    return QFile::exists(pdfPath());
}

QStringList ListReports::shownLines() const
{
    const CRowStyleListCtrl *list = pane.listControl();
    QStringList lines;
    for (int row = 0; row < list->rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < list->columnCount(); ++column)
            cells.append(list->cellText(row, column));
        lines.append(cells.join(u'|'));
    }
    return lines;
}

QList<PdfWord> pdfWordsOfFirstPage(const QString &pdf)
{
    QProcess process;
    process.start(u"pdftotext"_s, {u"-bbox"_s, u"-f"_s, u"1"_s, u"-l"_s, u"1"_s, pdf, u"-"_s});
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        ADD_FAILURE() << "pdftotext -bbox failed";
        return {};
    }
    // The printable rectangle of the pages the PDF destination prints on.
    QPrinter printer(QPrinter::HighResolution);
    // The format is set before the layout is read, because the printable rectangle can depend on
    // it.
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QRectF printable = printer.pageLayout().paintRect(QPageLayout::Point);

    QList<PdfWord> words;
    static const QRegularExpression word(u"<word xMin=\"([\\d.]+)\" yMin=\"[\\d.]+\" xMax=\"([\\d.]+)\" "
                                         "yMax=\"[\\d.]+\">([^<]*)</word>"_s);
    const QString html = QString::fromUtf8(process.readAllStandardOutput());
    for (const QRegularExpressionMatch &match : word.globalMatch(html)) {
        const auto percent = [&](const QString &x) {
            // With a printable area from 20 to 520 points, x = 95 gives (95 - 20) * 100 / 500 = 15
            // percent.
            return (x.toDouble() - printable.left()) * 100.0 / printable.width();
        };
        words.append({match.captured(3), percent(match.captured(1)), percent(match.captured(2))});
    }
    return words;
}
