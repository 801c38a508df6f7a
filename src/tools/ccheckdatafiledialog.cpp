#include "ccheckdatafiledialog.h"

#include "store/cgendatabase.h"
#include "store/crecordedchange.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

CCheckDataFileDialog::CCheckDataFileDialog(CGenDatabase &db, QWidget *parent)
    : QDialog(parent)
    , m_db(db)
    , m_check(db)
    , m_report(new QPlainTextEdit(this))
{
    setObjectName(u"checkDataFileDialog"_s);
    setWindowTitle(u"Check data file"_s);
    m_report->setObjectName(u"report"_s);
    m_report->setReadOnly(true);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    m_repair = buttons->addButton(u"&Repair"_s, QDialogButtonBox::ActionRole);
    m_repair->setObjectName(u"repairButton"_s);
    QPushButton *close = buttons->button(QDialogButtonBox::Close);
    close->setObjectName(u"closeButton"_s);
    close->setText(u"&Close"_s);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_repair, &QPushButton::clicked, this, &CCheckDataFileDialog::repair);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_report);
    layout->addWidget(buttons);
    resize(560, 340);
    check();
}

void CCheckDataFileDialog::check()
{
    if (!m_check.run()) {
        m_report->setPlainText(u"The data file cannot be read: %1"_s.arg(m_db.error()->message()));
        m_repair->setEnabled(false);
        return;
    }
    m_report->setPlainText(m_check.report());
    m_repair->setEnabled(!m_check.findings().isEmpty());
}

void CCheckDataFileDialog::repair()
{
    bool mended = false;
    {
        const CRecordedChange step(m_db, u"Repair data file"_s);
        mended = m_check.repair();
    }
    m_repaired = m_repaired || mended;
    const QString failure = mended ? QString()
                                   : u"The repair failed and changed nothing: %1\n\n"_s.arg(m_db.error()->message());
    check();
    if (!failure.isEmpty())
        m_report->setPlainText(failure + m_report->toPlainText());
}
