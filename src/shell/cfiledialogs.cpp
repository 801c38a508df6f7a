/*
 * Asks for a data file through one shared dialog function, whose accept mode separates creating
 * from opening, and completes names that lack an extension.
 */
#include "cfiledialogs.h"

#include "store/cdatafile.h"

#include <QFileDialog>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

QString askFile(QWidget *parent, const QString &title, const QString &startFolder, QFileDialog::AcceptMode mode)
{
    QFileDialog dialog(parent, title, startFolder);
    dialog.setObjectName(mode == QFileDialog::AcceptSave ? u"newFileDialog"_s : u"openFileDialog"_s);
    dialog.setAcceptMode(mode);
    // Saving accepts a name that does not exist yet; opening insists on a file that does.
    dialog.setFileMode(mode == QFileDialog::AcceptSave ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setNameFilter(CDataFile::fileFilter());
    dialog.setDefaultSuffix(CDataFile::defaultExtension());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

} // namespace

QString CFileDialogs::withDataFileExtension(const QString &path)
{
    // Any suffix counts, so "notes.bak" stays as it is and "notes" gets the extension. An empty
    // path stays empty, so a cancelled dialog does not turn into a file name.
    if (path.isEmpty() || !QFileInfo(path).suffix().isEmpty())
        return path;
    return path + u'.' + CDataFile::defaultExtension();
}

QString CQtFileDialogs::askNewFile(QWidget *parent, const QString &startFolder)
{
    return askFile(parent, u"New data file"_s, startFolder, QFileDialog::AcceptSave);
}

QString CQtFileDialogs::askExistingFile(QWidget *parent, const QString &startFolder)
{
    return askFile(parent, u"Open data file"_s, startFolder, QFileDialog::AcceptOpen);
}
