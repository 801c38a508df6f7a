#include "ccommandline.h"
#include "cmainframe.h"
#include "cmessageboxprompt.h"
#include "appstate/cappstate.h"

#include <QApplication>
#include <QIcon>

using namespace Qt::StringLiterals;

int main(int argc, char *argv[])
{
    // Without TZ the C library looks at /etc/localtime again for every local
    // time it converts, which slows loading long lists several times over.
    if (qEnvironmentVariableIsEmpty("TZ"))
        qputenv("TZ", ":/etc/localtime");
    Q_INIT_RESOURCE(plenvo_icons);
    if (const int exitCode = runCommandLine(argc, argv); exitCode >= 0)
        return exitCode;
    QApplication qapp(argc, argv);
    QApplication::setApplicationName(u"Plenvo"_s);
    QApplication::setWindowIcon(QIcon(u":/icons/plenvo.svg"_s));

    CAppState app;
    app.readOptions();
    CMessageBoxPrompt prompt;
    app.prompt = &prompt;

    CMainFrame frame;
    prompt.setParent(&frame);
    frame.show();
    return qapp.exec();
}
