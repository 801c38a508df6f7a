#pragma once

#include <QString>

/// text with every English day and month abbreviation ("Mon", "Dec") as the
/// C library names it in the current locale ("Mo", "Dez" in German): what a
/// test expects of a date the program writes with strftime's %a and %b.
QString localNames(const QString &text);
