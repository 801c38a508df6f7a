/*
 * Asks for an age in days and removes the older entries from the log. The spin box holds the only
 * state of the dialog; the label below it is worked out anew from each value.
 * runRemoveFromLogCommand shows the dialog, then makes the backup, and only then deletes, so
 * leaving at either of the first two steps keeps the log unchanged.
 */
#include "cpurgelogdialog.h"

#include "appstate/cappstate.h"
#include "store/cbackupstore.h"
#include "store/cgendatabase.h"
#include "store/chousekeeping.h"
#include "store/crecordedchange.h"
#include "core/strftime.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

CPurgeLogDialog::CPurgeLogDialog(int days, QWidget *parent)
    : QDialog(parent)
    , m_days(new QSpinBox(this))
    , m_cutOff(new QLabel(this))
{
    setWindowTitle(u"Remove from log"_s);
    setObjectName(u"purgeLogDialog"_s);

    m_days->setObjectName(u"daysSpin"_s);
    m_days->setRange(COptions::minimumDays, COptions::maximumDays);
    m_days->setValue(std::clamp(days, COptions::minimumDays, COptions::maximumDays));
    m_days->setAlignment(Qt::AlignRight);
    m_cutOff->setObjectName(u"cutOffText"_s);

    auto *question = new QLabel(u"Remove from log file all tasks older than"_s, this);
    question->setBuddy(m_days);
    auto *daysRow = new QHBoxLayout;
    daysRow->addWidget(question);
    daysRow->addWidget(m_days);
    daysRow->addWidget(new QLabel(u"days"_s, this));
    daysRow->addStretch(1);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    QPushButton *remove = buttons->addButton(u"&Remove"_s, QDialogButtonBox::AcceptRole);
    remove->setObjectName(u"removeButton"_s);
    remove->setDefault(true);
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(u"cancelButton"_s);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(daysRow);
    layout->addWidget(m_cutOff);
    layout->addSpacing(6);
    layout->addWidget(buttons);

    // Connected after the first value was set, hence the direct call that fills the label for the
    // starting number.
    connect(m_days, &QSpinBox::valueChanged, this, &CPurgeLogDialog::showCutOff);
    showCutOff();
    // The number is selected so that typing replaces it.
    m_days->selectAll();
}

CPurgeLogDialog::~CPurgeLogDialog() = default;

int CPurgeLogDialog::days() const
{
    return m_days->value();
}

void CPurgeLogDialog::showCutOff()
{
    // 0 days means the whole log, for which a cut-off date would say nothing.
    if (days() == 0) {
        m_cutOff->setText(u"Every task of the log is removed."_s);
        return;
    }
    // Midnight only completes the date to the QDateTime passed on; the format prints no time.
    const QDateTime cutOff(CHousekeeping::purgeLogCutOff(days()), QTime(0, 0));
    m_cutOff->setText(u"The tasks done before %1 are removed."_s.arg(strftimeText(u"%a, %d.%b.%Y"_s, cutOff)));
}

bool runRemoveFromLogCommand(CGenDatabase &db, int days, QWidget *parent)
{
    CPurgeLogDialog dialog(days, parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // When the backup step returns false the command ends before any row is deleted.
    if (!backUpBeforeBulkChange(db.path(), *appState().prompt))
        return false;
    // A named object, because it has to live until the deletion is over; a temporary would be gone
    // at the end of this line.
    const CRecordedChange step(db, u"Remove from log"_s);
    CHousekeeping(db).PurgeLog(dialog.days());
    return true;
}
