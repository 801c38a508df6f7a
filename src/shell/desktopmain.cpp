#include "ccommandline.h"
#include "cinstancechannel.h"
#include "cmainframe.h"
#include "cmessageboxprompt.h"
#include "appstate/cappstate.h"
#include "ctraycontroller.h"
#include "cwindowstart.h"
#include "commandline/cerrorstreamprompt.h"

#include <QApplication>
#include <QIcon>

#include <unistd.h>

using namespace Qt::StringLiterals;

// The desktop program, which the program "plenvo" starts in its place for
// the window and for the commands that need widgets, libical or the network.
int main(int argc, char *argv[])
{
    // Without TZ the C library looks at /etc/localtime again for every local
    // time it converts, which slows loading long lists several times over.
    if (qEnvironmentVariableIsEmpty("TZ"))
        qputenv("TZ", ":/etc/localtime");
    Q_INIT_RESOURCE(plenvo_icons);
    if (const int exitCode = runDesktopCommandLine(argc, argv); exitCode >= 0)
        return exitCode;
    if (const int exitCode = runCommandLine(argc, argv); exitCode >= 0)
        return exitCode;
    QApplication qapp(argc, argv);
    QApplication::setApplicationName(u"Plenvo"_s);
    QApplication::setWindowIcon(QIcon(u":/icons/plenvo.svg"_s));

    const CWindowStart start(QApplication::arguments().mid(1));
    if (!start.problem().isEmpty()) {
        CErrorStreamPrompt::printError(start.problem());
        return 2;
    }
    CInstanceChannel channel;
    if (const int exitCode = start.handOver(channel); exitCode >= 0)
        return exitCode;

    CAppState app;
    app.readOptions();
    CMessageBoxPrompt prompt;
    app.prompt = &prompt;

    CMainFrame frame;
    prompt.setParent(&frame);
    CTrayController tray(frame);
    channel.setHandler([&](const QStringList &request) { return CWindowStart::carryOut(request, frame, tray); });
    // For timing the start from outside, as a whole process: the program
    // ends the moment the list of its file is first drawn.
    if (!qEnvironmentVariableIsEmpty("PLENVO_EXIT_WHEN_DRAWN"))
        QObject::connect(&frame, &CMainFrame::fileListDrawn, [] { _exit(0); });
    start.show(frame, tray);
    return qapp.exec();
}
