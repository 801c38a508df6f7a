#include "cbellwickapp.h"

#include "calarmcommandline.h"
#include "calarmdlg.h"
#include "calarmlistchannel.h"
#include "calarmlistdlg.h"
#include "cbellwickprompt.h"
#include "cdialogscript.h"
#include "store/alarmlistmarker.h"

#include <memory>

namespace {

int runDialog(QDialog &dialog, const std::unique_ptr<CDialogScript> &script)
{
    const int result = dialog.exec();
    return result == CDialogScript::leftOpenResult && script ? CDialogScript::leftOpenResult : 0;
}

} // namespace

int CBellwickApp::run(const QStringList &arguments)
{
    const CAlarmCommandLine commandLine(arguments);
    if (commandLine.hasIdentifier() && commandLine.idText() == alarmListMarker())
        return runList(commandLine.path());

    CBellwickPrompt prompt;
    CAlarmDlg dialog(&prompt);
    prompt.setWindow(&dialog);
    std::unique_ptr<CDialogScript> script;
    if (CDialogScript::isRequested())
        script = std::make_unique<CDialogScript>(&dialog, CDialogScript::requestedScript());

    if (!dialog.initialize(arguments))
        return 1;
    return runDialog(dialog, script);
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
    channel.listen([&dialog] { dialog.takeDueAlarms(); });
    return runDialog(dialog, script);
}
