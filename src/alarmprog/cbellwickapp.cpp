#include "cbellwickapp.h"

#include "calarmdlg.h"
#include "cbellwickprompt.h"
#include "cdialogscript.h"

#include <memory>

int CBellwickApp::run(const QStringList &arguments)
{
    CBellwickPrompt prompt;
    CAlarmDlg dialog(&prompt);
    prompt.setWindow(&dialog);
    std::unique_ptr<CDialogScript> script;
    if (CDialogScript::isRequested())
        script = std::make_unique<CDialogScript>(&dialog, CDialogScript::requestedScript());

    if (!dialog.initialize(arguments))
        return 1;
    const int result = dialog.exec();
    return result == CDialogScript::leftOpenResult && script ? CDialogScript::leftOpenResult : 0;
}
