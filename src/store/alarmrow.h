#pragma once

#include <QDateTime>

class CGenDatabase;

/// Adds a tAlarme row due at moment, with period 0 and parameter 0, as the
/// task dialog writes a task's alarm. Returns the new alarm's ID, 0 when the
/// row could not be stored.
int addAlarmRow(CGenDatabase &db, const QDateTime &moment);
