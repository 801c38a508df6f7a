#pragma once

#include <QString>

/// Where the files a program ships with are found: beside the executable
/// in a build, under share/ of its prefix once installed.
struct CProgramPaths {
    /// The directory of the program's executable.
    CProgramPaths();

    QString templatePath() const;     // "plenvo.plh" beside the program
    QString alarmProgramPath() const; // "bellwick" beside the program
    static QString exampleFilePath(); // $XDG_DATA_HOME/plenvo/Example.plv

    QString programDir;
};
