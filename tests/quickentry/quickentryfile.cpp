#include "quickentryfile.h"

using namespace Qt::StringLiterals;

QuickEntryFile::QuickEntryFile()
{
    exec(u"INSERT INTO tProjet (ID, Nom, MaxTaches, UpProjet) VALUES (1, 'Home', 0, 0), (2, 'Garden', 0, 1), "
         "(3, 'Work', 4, 0), (4, 'Kitchen', 0, 3)"_s);
    exec(u"INSERT INTO tCollaborateur (ID, Nom, Initiales) VALUES (1, 'Jo Brown', 'jo'), (2, 'Sam Green', 'sam')"_s);
}
