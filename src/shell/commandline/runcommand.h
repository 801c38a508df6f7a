#pragma once

#include "appstate/cappstate.h"
#include "core/cprogrampaths.h"

#include <QCoreApplication>
#include <QStringList>

#include <clocale>

/// Runs a command for scripts of class Command (with a run(arguments,
/// template path) function) on the arguments after the command's name, in
/// an application of class Application (by default one without a screen);
/// its exit code.
template<class Command, class Application = QCoreApplication>
int runCommand(int argc, char *argv[])
{
    using namespace Qt::StringLiterals;
    Application qapp(argc, argv);
    QCoreApplication::setApplicationName(u"Plenvo"_s);
    CAppState app;
    Command command;
    return command.run(QCoreApplication::arguments().mid(2), app.templatePath());
}

/// Runs a command for scripts of class Command that needs no more than the
/// data file, without an application object (whose making is a tenth of
/// such a command's time): the locale is the user's, as an application
/// object would set it.
template<class Command>
int runWithoutApplication(int argc, char *argv[])
{
    std::setlocale(LC_ALL, "");
    QStringList arguments;
    for (int i = 2; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    Command command;
    return command.run(arguments, CProgramPaths().templatePath());
}
