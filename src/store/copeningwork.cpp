#include "copeningwork.h"

#include "store/cdatafile.h"
#include "store/cgendatabase.h"
#include "store/periodiccopy.h"

bool openDataFileWithOpeningWork(CGenDatabase &db, CPrompt &prompt, const QString &templatePath,
                                 const QString &path, const CHousekeepingOptions &options)
{
    CDataFile file(db, prompt, templatePath);
    if (!file.open(path))
        return false;
    runOpeningWork(db, options);
    return true;
}

bool runOpeningWork(CGenDatabase &db, const CHousekeepingOptions &options)
{
    const bool housekept = runOpeningHousekeeping(db, options);
    const bool copied = copyPeriodicItems(db);
    return housekept && copied;
}
