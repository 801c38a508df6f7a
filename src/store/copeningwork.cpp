/*
 * Opens a data file and then brings its contents up to date, telling the user which periodic items
 * had stored values corrected; a failure in that later work does not turn a successful open into a
 * failed one.
 */
#include "copeningwork.h"

#include "store/cdatafile.h"
#include "store/cgendatabase.h"
#include "store/cprompt.h"
#include "store/periodiccopy.h"

using namespace Qt::StringLiterals;

bool openDataFileWithOpeningWork(CGenDatabase &db, CPrompt &prompt, const QString &templatePath, const QString &path,
                                 const CHousekeepingOptions &options, const CDataFile::BusyWait &busyWait)
{
    CDataFile file(db, prompt, templatePath);
    file.setBusyWait(busyWait);
    if (!file.open(path))
        return false;
    QStringList corrected;
    runOpeningWork(db, options, &corrected);
    if (!corrected.isEmpty()) {
        prompt.showMessage(u"These periodic items held values outside what their dialog accepts, and were set to the "
                           "nearest accepted ones: %1."_s.arg(corrected.join(u", "_s)));
    }
    return true;
}

bool runOpeningWork(CGenDatabase &db, const CHousekeepingOptions &options, QStringList *correctedRules)
{
    const bool housekept = runOpeningHousekeeping(db, options);
    // Runs whatever the housekeeping returned; combining the two calls directly with && would skip
    // the copy after a failure.
    const bool copied = copyPeriodicItems(db, correctedRules);
    return housekept && copied;
}
