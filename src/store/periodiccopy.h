#pragma once

#include <QStringList>

class CGenDatabase;

/// Turns every occurrence of the periodic rules of all users that has come
/// within its rule's days-before window into a task or an event, with its
/// alarm, and stores in each rule the due date of the last occurrence
/// copied. Occurrences missed while the program did not run are all made.
///
/// The whole run is one transaction: on any failure nothing of it is kept
/// and false is returned (the error is in the database's CDbError). A
/// second run, by this or another program, finds nothing more to copy until
/// the next occurrence comes within its window. Run it after a data file
/// was opened and after a rule was saved.
///
/// A rule whose stored values lie outside what its dialog accepts (the file
/// was written by other means) is read with them brought into range, and
/// stored so: its text is added to corrected, for one message to the user.
bool copyPeriodicItems(CGenDatabase &db, QStringList *corrected = nullptr);
