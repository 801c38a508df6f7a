#pragma once

#include <QDateTime>
#include <QString>

/// moment formatted with the letters of the C library's strftime ("%a, %d.%b.%Y",
/// "%W", ...), in the names of the system locale.
QString strftimeText(const QString &format, const QDateTime &moment);
