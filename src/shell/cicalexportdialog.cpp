/*
 * Builds the dialog that asks what an export covers: two radio buttons that exclude each other,
 * and a log box that counts only with the first. The answers are read through everything() and
 * withLog() once exec() has returned Accepted.
 */
#include "shell/cicalexportdialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

CIcalExportDialog::CIcalExportDialog(const QString &listName, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(u"icalExportDialog"_s);
    setWindowTitle(u"Export iCalendar"_s);

    auto *what = new QGroupBox(u"Export"_s, this);
    m_everything = new QRadioButton(u"&Everything: the tasks, events and periodic items"_s, what);
    m_everything->setObjectName(u"everything"_s);
    m_withLog = new QCheckBox(u"With the &log"_s, what);
    m_withLog->setObjectName(u"withLog"_s);
    m_shown =
        new QRadioButton(listName.isEmpty() ? u"The list &shown"_s : u"The list &shown: %1"_s.arg(listName), what);
    m_shown->setObjectName(u"listShown"_s);
    // Without a list name this choice is greyed out, and everything remains the only answer.
    m_shown->setEnabled(!listName.isEmpty());
    m_everything->setChecked(true);

    auto *whatLayout = new QVBoxLayout(what);
    whatLayout->addWidget(m_everything);
    auto *logRow = new QHBoxLayout;
    logRow->addSpacing(24);
    logRow->addWidget(m_withLog);
    whatLayout->addLayout(logRow);
    whatLayout->addWidget(m_shown);
    // Connected after the first setChecked(), which does no harm: the box starts enabled, as it
    // should be with everything chosen.
    connect(m_everything, &QRadioButton::toggled, m_withLog, &QCheckBox::setEnabled);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(what);
    layout->addWidget(buttons);
    setMinimumWidth(380);
}

bool CIcalExportDialog::everything() const
{
    return m_everything->isChecked();
}

bool CIcalExportDialog::withLog() const
{
    // A tick stays in the box when the user changes to the list shown, so the box alone does not
    // decide.
    return m_everything->isChecked() && m_withLog->isChecked();
}
