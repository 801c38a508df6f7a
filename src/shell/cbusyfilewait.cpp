/*
 * Gives code that waits for a busy file a short pause in which the window stays alive and the user
 * can cancel.
 */
#include "cbusyfilewait.h"

#include <QDir>
#include <QEventLoop>
#include <QProgressDialog>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

constexpr int pauseMs = 250;

} // namespace

CBusyFileWait::CBusyFileWait(QWidget *parent)
    : m_parent(parent)
{
}

CBusyFileWait::~CBusyFileWait()
{
    delete m_dialog;
}

bool CBusyFileWait::wait(const QString &path)
{
    if (!m_dialog) {
        m_dialog =
            new QProgressDialog(u"%1 is in use by another program. Waiting..."_s.arg(QDir::toNativeSeparators(path)),
                                u"Cancel"_s, 0, 0, m_parent);
        m_dialog->setObjectName(u"fileInUseDialog"_s);
        m_dialog->setWindowTitle(u"Plenvo"_s);
        m_dialog->setWindowModality(Qt::WindowModal);
        m_dialog->setMinimumDuration(0);
        m_dialog->setAutoReset(false);
        m_dialog->setAutoClose(false);
        m_dialog->show();
    }
    // A local event loop keeps the dialog painted and clickable; it ends after 250 ms, or earlier
    // on Cancel.
    QEventLoop pause;
    QTimer::singleShot(pauseMs, &pause, &QEventLoop::quit);
    QObject::connect(m_dialog, &QProgressDialog::canceled, &pause, &QEventLoop::quit);
    pause.exec();
    // The dialog may have been deleted with its parent meanwhile; the QPointer is then null, which
    // counts as cancelled.
    return m_dialog && !m_dialog->wasCanceled();
}
