/*
 * Checks the data file when the dialog opens and shows the findings as read-only text, offering a
 * repair or a rebuild depending on the result. Both actions end by running the check again, so the
 * report and the buttons follow the state after the attempt, and the outcome is put in front of
 * the new report. A repair works through the open database, while a rebuild works from the file's
 * path and needs the swap function given by the caller.
 */
#include "ccheckdatafiledialog.h"

#include "appstate/cappstate.h"
#include "store/cdatafilerebuild.h"
#include "store/cgendatabase.h"
#include "store/cprompt.h"
#include "store/crecordedchange.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

CCheckDataFileDialog::CCheckDataFileDialog(CGenDatabase &db, QWidget *parent, FileSwap swap)
    : QDialog(parent)
    , m_db(db)
    , m_check(db)
    , m_report(new QPlainTextEdit(this))
    , m_swap(std::move(swap))
{
    setObjectName(u"checkDataFileDialog"_s);
    setWindowTitle(u"Check data file"_s);
    m_report->setObjectName(u"report"_s);
    m_report->setReadOnly(true);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    m_repair = buttons->addButton(u"&Repair"_s, QDialogButtonBox::ActionRole);
    m_repair->setObjectName(u"repairButton"_s);
    m_rebuild = buttons->addButton(u"Re&build"_s, QDialogButtonBox::ActionRole);
    m_rebuild->setObjectName(u"rebuildButton"_s);
    QPushButton *close = buttons->button(QDialogButtonBox::Close);
    close->setObjectName(u"closeButton"_s);
    close->setText(u"&Close"_s);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_repair, &QPushButton::clicked, this, &CCheckDataFileDialog::repair);
    connect(m_rebuild, &QPushButton::clicked, this, &CCheckDataFileDialog::rebuild);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_report);
    layout->addWidget(buttons);
    resize(560, 340);
    // Comes last because the check fills the report and sets both buttons, which must exist by
    // then.
    check();
}

void CCheckDataFileDialog::check()
{
    if (!m_check.run()) {
        m_report->setPlainText(u"The data file cannot be read: %1"_s.arg(m_db.error()->message()));
        m_repair->setEnabled(false);
        // With an unreadable file there are no findings to go by, so a rebuild is offered whenever
        // the caller supplied a swap.
        m_rebuild->setEnabled(static_cast<bool>(m_swap));
        return;
    }
    m_report->setPlainText(m_check.report());
    // Damage is rebuilt first: the references of a damaged file cannot be trusted.
    m_repair->setEnabled(m_check.damage().isEmpty() && !m_check.findings().isEmpty());
    // Findings without damage enable only Repair; damage enables only Rebuild, and without a swap
    // neither.
    m_rebuild->setEnabled(m_swap && !m_check.damage().isEmpty());
}

void CCheckDataFileDialog::repair()
{
    bool mended = false;
    {
        // The inner block ends the recorded step before the file is checked again.
        const CRecordedChange step(m_db, u"Repair data file"_s);
        mended = m_check.repair();
    }
    // One success is enough: a later failed attempt does not clear the flag.
    m_repaired = m_repaired || mended;
    // The text is composed before check() runs, since that uses the same database and replaces the
    // report.
    const QString failure =
        mended ? QString() : u"The repair failed and changed nothing: %1\n\n"_s.arg(m_db.error()->message());
    check();
    if (!failure.isEmpty())
        m_report->setPlainText(failure + m_report->toPlainText());
}

void CCheckDataFileDialog::rebuild()
{
    if (!appState().prompt->askYesNo(u"The data file is rebuilt from the rows that can still be read and replaced by "
                                     "the new file; the damaged file is kept in the folder of the backups. This "
                                     "cannot be undone. Do you want to continue?"_s))
        return;
    CDataFileRebuild rebuilt(m_db.path());
    QString failure;
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // A failed build short-circuits, so the swap is not called; otherwise the swap receives
        // the replacement as a callback to run.
        if (!rebuilt.build() || !m_swap([&rebuilt] { return rebuilt.replace(); }))
            failure = rebuilt.error();
        QApplication::restoreOverrideCursor();
    }
    m_repaired = m_repaired || failure.isEmpty();
    check();
    const QString outcome = failure.isEmpty()
        ? rebuilt.report()
        : u"The data file could not be rebuilt and stays as it was: %1"_s.arg(failure);
    m_report->setPlainText(outcome + u"\n\n"_s + m_report->toPlainText());
}
