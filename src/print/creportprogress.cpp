#include "creportprogress.h"

#include <QProgressDialog>

using namespace Qt::StringLiterals;

namespace {

// A report that ends sooner shows no dialog at all.
constexpr int showAfterMs = 1000;
constexpr int updateEveryMs = 50;

} // namespace

CReportProgressDialog::CReportProgressDialog(QWidget *parent)
    : m_dialog(std::make_unique<QProgressDialog>(u"Printing..."_s, u"Cancel"_s, 0, 0, parent))
{
    m_dialog->setObjectName(u"reportProgress"_s);
    m_dialog->setWindowTitle(u"Plenvo"_s);
    m_dialog->setWindowModality(Qt::WindowModal);
    m_dialog->setMinimumDuration(showAfterMs);
    m_dialog->setAutoReset(false);
    m_dialog->setAutoClose(false);
    m_dialog->setValue(0);
}

CReportProgressDialog::~CReportProgressDialog() = default;

bool CReportProgressDialog::step(int done, int total)
{
    // Told of every row; the dialog is brought up to date a few times a second.
    if (m_sinceUpdate.isValid() && m_sinceUpdate.elapsed() < updateEveryMs)
        return !m_dialog->wasCanceled();
    m_sinceUpdate.start();
    if (m_dialog->maximum() != total)
        m_dialog->setMaximum(total);
    // A modal progress dialog lets its Cancel button be pressed here.
    m_dialog->setValue(std::min(done, total));
    return !m_dialog->wasCanceled();
}
