#include "cplenvoapp.h"

#include <QApplication>

using namespace Qt::StringLiterals;

int main(int argc, char *argv[])
{
    QApplication qapp(argc, argv);
    QApplication::setApplicationName(u"Plenvo"_s);
    CPlenvoApp app;
    app.readOptions();
    return 0;
}
