// Copies the done tasks of a data file to its log, for tests that kill a
// process in the middle of the copy. Prints "ready" once the file is open,
// just before the copy starts, and "done" after it.
#include "store/cdberror.h"
#include "store/cgendatabase.h"
#include "store/chousekeeping.h"

#include <QString>

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: logcopychild <data file>\n");
        return 2;
    }
    CDbError error;
    CGenDatabase db(&error);
    if (!db.OpenDatabase(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "%s\n", qPrintable(error.message()));
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    if (!CHousekeeping(db).CopyToLog()) {
        std::fprintf(stderr, "%s\n", qPrintable(error.message()));
        return 1;
    }
    std::printf("done\n");
    return 0;
}
