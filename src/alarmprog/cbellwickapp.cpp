/*
 * Shows either a single alarm or the list of due alarms, and turns the way its window ended into
 * the exit code. run() handles one alarm and leaves the list to runList(). Both initialize the
 * dialog before announcing it, then wait in an event loop until it finishes.
 */
#include "cbellwickapp.h"

#include "calarmannouncement.h"
#include "calarmcommandline.h"
#include "calarmdlg.h"
#include "calarmlistchannel.h"
#include "calarmlistannouncement.h"
#include "calarmlistdlg.h"
#include "cbellwickprompt.h"
#include "cdialogscript.h"
#include "store/alarmlistmarker.h"
#include "core/cdesktopoptions.h"

#include <QDialog>
#include <QEventLoop>
#include <QGuiApplication>
#include <QScreen>

#include <memory>

int CBellwickApp::runDialog(QDialog &dialog, bool scripted)
{
    if (m_centre) {
        // Centred on the point given, inside the screen that holds it.
        QRect placed(QPoint(), dialog.size());
        placed.moveCenter(*m_centre);
        if (const QScreen *screen = QGuiApplication::screenAt(*m_centre)) {
            const QRect area = screen->availableGeometry();
            // Left and top are limited last, so a window larger than the screen keeps its top left
            // corner in view. With an area from 0 to 1919 and a width of 400, a centre at x 1900
            // gives 1701 to 2100, which moves back to 1520 to 1919.
            placed.moveRight(std::min(placed.right(), area.right()));
            placed.moveBottom(std::min(placed.bottom(), area.bottom()));
            placed.moveLeft(std::max(placed.left(), area.left()));
            placed.moveTop(std::max(placed.top(), area.top()));
        }
        dialog.move(placed.topLeft());
    }
    const int result = dialog.exec();
    // Whichever button ended the dialog, the result becomes 0, except for leftOpenResult in a
    // scripted run.
    return result == CDialogScript::leftOpenResult && scripted ? CDialogScript::leftOpenResult : 0;
}

int CBellwickApp::run(const QStringList &arguments)
{
    const CAlarmCommandLine commandLine(arguments);
    if (commandLine.hasIdentifier() && commandLine.idText() == alarmListMarker())
        return runList(commandLine.path());

    CBellwickPrompt prompt;
    CAlarmDlg dialog(&prompt);
    prompt.setWindow(&dialog);
    std::unique_ptr<CDialogScript> script;
    // Created before initialize(), so that the script can answer message boxes shown during
    // loading.
    if (CDialogScript::isRequested())
        script = std::make_unique<CDialogScript>(&dialog, CDialogScript::requestedScript());

    if (!dialog.initialize(arguments))
        return 1;
    CAlarmAnnouncement announcement(dialog, CDesktopOptions::read());
    announcement.start();
    if (announcement.showsWindow())
        return runDialog(dialog, script != nullptr);
    // The notification alone: the window is shown only when it is wanted.
    QEventLoop loop;
    // A dialog emits finished even if it was never shown, so the loop ends in that case too.
    QObject::connect(&dialog, &QDialog::finished, &loop, &QEventLoop::quit);
    loop.exec();
    return 0;
}

int CBellwickApp::runList(const QString &path)
{
    // The file's alarms are listed in one window: a window already open
    // takes the alarms due since.
    CAlarmListChannel channel(path);
    if (channel.handOver())
        return 0;

    CBellwickPrompt prompt;
    CAlarmListDlg dialog(&prompt);
    prompt.setWindow(&dialog);
    std::unique_ptr<CDialogScript> script;
    if (CDialogScript::isRequested())
        script = std::make_unique<CDialogScript>(&dialog, CDialogScript::requestedScript());

    if (!dialog.initialize(path))
        return 1;
    CAlarmListAnnouncement announcement(dialog, CDesktopOptions::read());
    announcement.start();
    // Listening starts once the list is loaded and announced, because the callback uses both
    // objects. A failed take leaves the announcement unchanged.
    channel.listen([&dialog, &announcement] {
        if (dialog.takeDueAlarms())
            announcement.update();
    });
    return runDialog(dialog, script != nullptr);
}
