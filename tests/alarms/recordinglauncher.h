#pragma once

#include "alarms/calarmlauncher.h"

#include <QList>
#include <QStringList>

/// Starts nothing: records the argument list of each alarm program a check
/// starts. No window stays open.
struct RecordingAlarmLauncher : CAlarmLauncher {
    int start(const QString &, const QStringList &arguments, const QPoint &) override
    {
        started.append(arguments);
        return 0;
    }
    QList<CAlarmWindow> openWindows() override { return {}; }

    QList<QStringList> started;
};
