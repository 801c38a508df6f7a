/*
 * Fills a small data file and pins the clock before a test, and lets a test act on a modal dialog
 * by queuing the action ahead of the call that blocks.
 */
#include "periodicfixture.h"

#include "appstate/cappstate.h"
#include "periodic/cperiodicdialog.h"
#include "core/cclock.h"
#include "store/cgenrecordset.h"

#include <QApplication>
#include <QTimer>

using namespace Qt::StringLiterals;

void PeriodicFixture::SetUp()
{
    appState().prompt = &m_prompt;
    CClock::setNow(QDateTime(QDate(2001, 3, 5), QTime(10, 20)));
    file.exec(u"INSERT INTO tCollaborateur (ID, Nom, Initiales) VALUES (1, 'Anne', 'AB'), (2, 'Abel', 'ABC'), "
              "(3, 'Zoe', 'ZZ'), (4, 'Zack', 'ZY')"_s);
    file.exec(u"INSERT INTO tProjet (ID, Nom, MaxTaches, UpProjet) VALUES (1, 'Home', 0, 0), (2, 'Garden', 0, 1), "
              "(3, 'Work', 0, 0)"_s);
}

void PeriodicFixture::TearDown()
{
    CClock::setNow(QDateTime());
}

QString PeriodicFixture::column(const QString &sql)
{
    std::unique_ptr<CGenRecordSet> rs;
    EXPECT_EQ(file.db.OpenRecordset(rs, sql), 1) << file.error.message().toStdString();
    QStringList values;
    while (rs && file.db.Next(rs.get()))
        values.append(rs->GetField(0));
    return values.join(u',');
}

void PeriodicFixture::withDialog(const std::function<void(CPeriodicDialog &)> &act, const std::function<void()> &open)
{
    bool seen = false;
    // Must be queued before open(), which does not return while the dialog is up; the timer then
    // fires inside the dialog's own event loop.
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<CPeriodicDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        seen = true;
        act(*dialog);
        // A dialog still open would keep open() from returning, so it is rejected here and the
        // test fails instead of hanging.
        if (dialog->isVisible()) {
            ADD_FAILURE() << "the periodic dialog was left open";
            dialog->reject();
        }
    });
    open();
    EXPECT_TRUE(seen) << "no periodic dialog was shown";
}
