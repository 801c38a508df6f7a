#include "cbellwickapp.h"

#include <QApplication>

using namespace Qt::StringLiterals;

int main(int argc, char *argv[])
{
    QApplication qapp(argc, argv);
    QApplication::setApplicationName(u"Bellwick"_s);
    return CBellwickApp().run(QApplication::arguments().mid(1));
}
