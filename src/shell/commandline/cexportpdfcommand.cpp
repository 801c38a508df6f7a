/*
 * Runs one report of the data file through CPdfExport and turns its result into an exit code and a
 * message.
 */
#include "cexportpdfcommand.h"

#include "cerrorstreamprompt.h"

#include "appstate/cappstate.h"
#include "appstate/listmodes.h"
#include "shell/cpdfexport.h"

using namespace Qt::StringLiterals;

CExportPdfCommand::CExportPdfCommand()
    : CCommand(u"--export-pdf", u"the report", {})
{
    takeArguments(2, u"usage: plenvo --export-pdf <%1> <out.pdf> [<data file>]"_s.arg(pdfReportNames().join(u'|')));
}

int CExportPdfCommand::execute(CGenDatabase &db, const QString &dataFile)
{
    CAppState &app = appState();
    app.readOptions();
    CErrorStreamPrompt prompt;
    // The exporter may ask through the application state, so the prompt is set there before the
    // run.
    app.prompt = &prompt;

    CPdfExport exporter;
    const CPdfExport::Result result = exporter.run(subject(), db, dataFile, argument(1));
    // The prompt is a local of this function: the shared pointer must not outlive it.
    app.prompt = nullptr;
    switch (result) {
    case CPdfExport::Result::Written:
        return Done;
    case CPdfExport::Result::NothingToPrint:
        return nothingToDo(exporter.message());
    case CPdfExport::Result::Failed:
        break;
    }
    return fail(exporter.message());
}
