#include "cexportcommandline.h"

#include "appstate/cappstate.h"

#include "shell/cpdfexport.h"
#include "store/cprompt.h"

#include <QApplication>

#include <cstdio>
#include <cstring>

using namespace Qt::StringLiterals;

namespace {

const char exportOption[] = "--export-pdf";

enum ExitCode { Written = 0, Failed = 1, NothingToPrint = 2 };

void printError(const QString &text)
{
    std::fprintf(stderr, "plenvo: %s\n", text.toLocal8Bit().constData());
}

// Nobody is there to answer: every question is answered No.
class CErrorStreamPrompt : public CPrompt
{
public:
    bool askYesNo(const QString &text) override
    {
        printError(text + u" No."_s);
        return false;
    }
    void showMessage(const QString &text) override { printError(text); }
};

QString usage()
{
    return u"usage: plenvo --export-pdf <%1> <out.pdf> [<data file>]"_s.arg(CPdfExport::reportNames().join(u'|'));
}

} // namespace

int runExportCommandLine(int argc, char *argv[])
{
    if (argc < 2 || std::strcmp(argv[1], exportOption) != 0)
        return -1;
    // No window is shown: the export must also run where there is no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    QApplication::setApplicationName(u"Plenvo"_s);

    // What is left after Qt took its own options.
    const QStringList arguments = QCoreApplication::arguments().mid(2);
    if (arguments.size() < 2 || arguments.size() > 3) {
        printError(usage());
        return Failed;
    }
    CAppState app;
    app.readOptions();
    CErrorStreamPrompt prompt;
    app.prompt = &prompt;

    CPdfExport exporter;
    switch (exporter.run(arguments.at(0), arguments.value(2), arguments.at(1))) {
    case CPdfExport::Result::Written:
        return Written;
    case CPdfExport::Result::NothingToPrint:
        printError(exporter.message());
        return NothingToPrint;
    case CPdfExport::Result::Failed:
        break;
    }
    printError(exporter.message());
    return Failed;
}
