/*
 * Checks the arguments, sets up the application without a display and lets CPdfExport write the
 * report, then turns its result into an exit code.
 */
#include "cexportcommandline.h"

#include "appstate/cappstate.h"
#include "commandline/cerrorstreamprompt.h"
#include "shell/cpdfexport.h"

#include <QApplication>

using namespace Qt::StringLiterals;

namespace {

// Two names share 2, so a script can tell these cases apart only by the message.
enum ExitCode { Written = 0, Failed = 1, NothingToPrint = 2, BadArguments = 2 };

QString usage()
{
    return u"usage: plenvo --export-pdf <%1> <out.pdf> [<data file>]"_s.arg(CPdfExport::reportNames().join(u'|'));
}

} // namespace

int runExportCommandLine(int argc, char *argv[])
{
    // No window is shown: the export must also run where there is no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The platform is chosen in this constructor, so the variable must be set before it; a value
    // the user set is kept.
    QApplication qapp(argc, argv);
    QApplication::setApplicationName(u"Plenvo"_s);

    // What is left after Qt took its own options.
    const QStringList arguments = QCoreApplication::arguments().mid(2);
    if (arguments.size() < 2 || arguments.size() > 3) {
        CErrorStreamPrompt::printError(usage());
        return BadArguments;
    }
    CAppState app;
    app.readOptions();
    CErrorStreamPrompt prompt;
    app.prompt = &prompt;

    CPdfExport exporter;
    // The order differs from the command line: report, data file, PDF. value(2) gives an empty
    // text when no data file was named.
    switch (exporter.run(arguments.at(0), arguments.value(2), arguments.at(1))) {
    case CPdfExport::Result::Written:
        return Written;
    case CPdfExport::Result::NothingToPrint:
        CErrorStreamPrompt::printError(exporter.message());
        return NothingToPrint;
    case CPdfExport::Result::Failed:
        break;
    }
    CErrorStreamPrompt::printError(exporter.message());
    return Failed;
}
