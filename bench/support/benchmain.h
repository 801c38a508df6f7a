#pragma once

#include "appstate/cappstate.h"

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <QtGlobal>

#include <benchmark/benchmark.h>

/// What a benchmark of windows needs before its QApplication: the
/// program's icons and, unless the environment names another, a screen
/// that draws offscreen.
inline void prepareWindows()
{
    Q_INIT_RESOURCE(plenvo_icons);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

/// Runs the benchmarks the command line selects; the program's exit code.
inline int runBenchmarks(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

/// The whole program of a benchmark of lists in windows: settings in a
/// folder of the run, the application object and the app state (nothing
/// asks a question, so no prompt), then the benchmarks.
inline int runWindowBenchmarks(int argc, char **argv)
{
    prepareWindows();
    QTemporaryDir settings;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    QApplication app(argc, argv);
    CAppState plenvo;
    return runBenchmarks(argc, argv);
}
