#include "cbellwickapp.h"

#include <QApplication>
#include <QRegularExpression>

#include <cstring>
#include <vector>

using namespace Qt::StringLiterals;

int main(int argc, char *argv[])
{
    // The main program passes the point to centre the window on as Qt's
    // window geometry option ("+X+Y"); it is taken out here, so that Qt does
    // not apply it to the window's corner.
    std::vector<char *> arguments(argv, argv + argc);
    std::optional<QPoint> centre;
    for (auto it = arguments.begin() + 1; it != arguments.end(); ++it) {
        if (std::strcmp(*it, "-qwindowgeometry") != 0 || it + 1 == arguments.end())
            continue;
        static const QRegularExpression corner(u"\\+(\\d+)\\+(\\d+)$"_s);
        const QRegularExpressionMatch match = corner.match(QString::fromLocal8Bit(*(it + 1)));
        if (match.hasMatch())
            centre = QPoint(match.captured(1).toInt(), match.captured(2).toInt());
        arguments.erase(it, it + 2);
        break;
    }
    // The program's own arguments are kept from Qt, so that a data file
    // whose relative path looks like a Qt option ("-reverse") stays a path.
    QStringList own;
    for (auto it = arguments.begin() + 1; it != arguments.end(); ++it)
        own.append(QString::fromLocal8Bit(*it));
    int count = 1;
    char *qtArguments[] = {argv[0], nullptr};
    QApplication qapp(count, qtArguments);
    QApplication::setApplicationName(u"Bellwick"_s);
    CBellwickApp app;
    if (centre)
        app.setCentre(*centre);
    return app.run(own);
}
