#pragma once

#include <QString>

/// How much a generated data file holds.
struct GeneratorSizes {
    int tasks = 100000;
    int projects = 1000; // about a tenth of them top projects, the rest sub-projects
    int events = 20000;
    int periodicRules = 500;
    int users = 200;
    int logRows = 5000;
    int alarmEvery = 40; // one task and one event in this many has an alarm
};

/// The sizes of a file of tasks tasks: the others scaled from the default
/// ones alike.
GeneratorSizes scaledSizes(int tasks);

/// The template data file of the build.
QString benchTemplatePath();

/// Copies the template into dir as "large.plv" and fills it with sizes rows,
/// all in one transaction. The content depends on sizes alone: the same
/// sizes give the same file. Returns the file's path, empty on failure (the
/// reason is written to stderr).
QString generateLargeDataFile(const QString &dir, const GeneratorSizes &sizes = {});

/// The data file of the default sizes, generated once per program in a
/// temporary folder that lasts as long as the program; the program ends when
/// it cannot be made.
const QString &sharedLargeDataFile();

/// A data file of about tasks tasks, the other sizes scaled from the
/// default ones alike (the default file for the default count), generated
/// once per program and size like sharedLargeDataFile.
const QString &sharedDataFileOf(int tasks);
