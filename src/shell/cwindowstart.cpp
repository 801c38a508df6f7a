#include "cwindowstart.h"

#include "cinstancechannel.h"
#include "cmainframe.h"
#include "commandline/cerrorstreamprompt.h"
#include "ctraycontroller.h"

#include "store/cgendatabase.h"

#include <QApplication>
#include <QFileInfo>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

const QString showRequest = u"show"_s;
const QString openRequest = u"open"_s;
const QString trayRequest = u"tray"_s;
const QString itemRequest = u"item"_s;
const QString showItemOption = u"--show-item"_s;

} // namespace

CWindowStart::CWindowStart(const QStringList &arguments)
{
    QStringList files;
    for (qsizetype at = 0; at < arguments.size(); ++at) {
        const QString &argument = arguments.at(at);
        if (argument == u"--tray"_s) {
            m_tray = true;
        } else if (argument == showItemOption && at + 1 < arguments.size()) {
            m_item = arguments.at(++at);
        } else {
            files.append(argument);
        }
    }
    if (!m_item.isEmpty() && files.size() != 1)
        m_problem = u"--show-item names the data file the item is in: --show-item <task|event>:<ID> <data file>"_s;
    if (files.size() > 1)
        m_problem = u"give one data file at most (plenvo --help lists the commands)"_s;
    else if (!files.isEmpty())
        m_dataFile = QFileInfo(files.first()).absoluteFilePath();
    if (m_tray && !m_dataFile.isEmpty())
        m_problem = u"--tray opens the file opened last: give no data file with it"_s;
}

QStringList CWindowStart::request() const
{
    if (!m_item.isEmpty())
        return {itemRequest, m_dataFile, m_item};
    if (!m_dataFile.isEmpty())
        return {openRequest, m_dataFile};
    return {m_tray ? trayRequest : showRequest};
}

int CWindowStart::handOver(CInstanceChannel &channel) const
{
    QString answer;
    QString problem;
    // First and Alone both return -1, so this program starts its window; Alone also prints why no
    // other one could be looked for. After a hand-over, the answer alone decides between exit code
    // 0 and 1.
    switch (channel.start(request(), &answer, &problem)) {
    case CInstanceChannel::Start::First:
        return -1;
    case CInstanceChannel::Start::HandedOver:
        if (answer.isEmpty())
            return 0;
        CErrorStreamPrompt::printError(answer);
        return 1;
    case CInstanceChannel::Start::Alone:
        break;
    }
    CErrorStreamPrompt::printError(u"starting without looking for another Plenvo: "_s + problem);
    return -1;
}

QString CWindowStart::carryOut(const QStringList &request, CMainFrame &frame, CTrayController &tray)
{
    const QString command = request.value(0);
    if (command == trayRequest)
        return QString();
    if (command == itemRequest) {
        tray.openWindow();
        // An item of another file than the one shown cannot be shown by its ID.
        if (request.value(1) != frame.database().path())
            return u"Plenvo shows another data file than %1."_s.arg(request.value(1));
        const QString kind = request.value(2).section(u':', 0, 0);
        const int id = request.value(2).section(u':', 1).toInt();
        QTimer::singleShot(0, &frame, [&frame, kind, id] { frame.showItem(kind, id); });
        return QString();
    }
    if (command != showRequest && command != openRequest)
        return u"Plenvo does not know the request \"%1\"."_s.arg(command);
    tray.openWindow();
    const QString path = request.value(1);
    if (command == showRequest || path == frame.database().path())
        return QString();
    // A dialog open on the current file must be closed before another opens.
    if (QApplication::activeModalWidget())
        return u"Plenvo is busy with a dialog: close it, then open %1 again."_s.arg(path);
    // The answer goes first; opening may ask questions.
    QTimer::singleShot(0, &frame, [&frame, path] { frame.OpenDataFile(path); });
    return QString();
}

void CWindowStart::show(CMainFrame &frame, const CTrayController &tray) const
{
    frame.setStartFile(m_dataFile);
    // In the tray only where there is a tray: a program without a window
    // and without an icon could not be reached.
    if (m_tray && tray.isActive())
        frame.startWithoutWindow();
    else
        frame.show();
}
