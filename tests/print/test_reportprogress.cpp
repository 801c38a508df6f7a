// The progress dialog of the main window's reports: nothing for a report that
// ends at once; a report that goes on for more than a second shows the rows
// drawn, with a Cancel button that stops it.
#include "print/creportprogress.h"

#include <QCoreApplication>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

QProgressDialog *dialogOf(const QWidget &window)
{
    return window.findChild<QProgressDialog *>(u"reportProgress"_s);
}

TEST(ReportProgressDialog, QuickReportShowsNothing)
{
    QWidget window;
    window.show();
    CReportProgressDialog progress(&window);
    QProgressDialog *dialog = dialogOf(window);
    ASSERT_NE(dialog, nullptr);
    for (int done = 1; done <= 100; ++done)
        EXPECT_TRUE(progress.step(done, 100));
    QCoreApplication::processEvents();
    EXPECT_FALSE(dialog->isVisible());
}

TEST(ReportProgressDialog, LongReportShowsItsRowsAndCancelStopsIt)
{
    QWidget window;
    window.show();
    CReportProgressDialog progress(&window);
    QProgressDialog *dialog = dialogOf(window);
    ASSERT_NE(dialog, nullptr);

    // A row every 60 ms: 100 rows take six seconds.
    int done = 0;
    bool going = true;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            QTest::qWait(60);
            going = progress.step(++done, 100) && going;
            return dialog->isVisible();
        },
        10000));
    EXPECT_TRUE(going);
    EXPECT_LT(done, 100) << "shown while the report goes on";
    EXPECT_EQ(dialog->labelText(), u"Printing..."_s);
    EXPECT_EQ(dialog->maximum(), 100);
    EXPECT_GE(dialog->value(), 1);

    auto *cancel = dialog->findChild<QPushButton *>();
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(cancel->text(), u"Cancel"_s);
    cancel->click();
    EXPECT_FALSE(progress.step(done + 1, 100));
}

} // namespace
