#pragma once

#include "appstate/cappstate.h"

#include <QCoreApplication>

/// Runs a command for scripts of class Command (with a run(arguments,
/// template path) function) on the arguments after the command's name, in
/// an application without a screen; its exit code.
template<class Command>
int runCommand(int argc, char *argv[])
{
    using namespace Qt::StringLiterals;
    QCoreApplication qapp(argc, argv);
    QCoreApplication::setApplicationName(u"Plenvo"_s);
    CAppState app;
    Command command;
    return command.run(QCoreApplication::arguments().mid(2), app.templatePath());
}
