// Writes a generated data file for measuring whole processes from outside:
//     generatedatafile <folder> <tasks> [<projects> <events>]
// The file is <folder>/large.plv; the other sizes are scaled from the
// benchmarks' default ones unless given.
#include "support/datagenerator.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 3 && arguments.size() != 5) {
        std::fputs("usage: generatedatafile <folder> <tasks> [<projects> <events>]\n", stderr);
        return 2;
    }
    GeneratorSizes sizes = scaledSizes(arguments[2].toInt());
    if (arguments.size() == 5) {
        sizes.projects = arguments[3].toInt();
        sizes.events = arguments[4].toInt();
    }
    if (sizes.tasks <= 0 || sizes.projects <= 0 || sizes.events < 0) {
        std::fputs("the sizes must be positive numbers\n", stderr);
        return 2;
    }
    const QString path = generateLargeDataFile(arguments[1], sizes);
    if (path.isEmpty())
        return 1;
    std::printf("%s\n", qPrintable(path));
    return 0;
}
