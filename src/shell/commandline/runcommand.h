#pragma once

#include "appstate/cappstate.h"

#include <QCoreApplication>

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
