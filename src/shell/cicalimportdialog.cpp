/*
 * Shows the file's name, the summary it is given and a fixed note on what an import does, and
 * leaves the decision to OK or Cancel; it does not open the file itself.
 */
#include "shell/cicalimportdialog.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

CIcalImportDialog::CIcalImportDialog(const QString &fileName, const QString &summary, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(u"icalImportDialog"_s);
    setWindowTitle(u"Import iCalendar"_s);

    // The folder is left out. The name is escaped because the label reads rich text: in a file
    // named a<b>c.ics the <b> would otherwise be taken as markup and vanish from the name.
    auto *file = new QLabel(u"<b>%1</b> holds:"_s.arg(QFileInfo(fileName).fileName().toHtmlEscaped()), this);
    file->setTextFormat(Qt::RichText);
    auto *found = new QLabel(summary, this);
    found->setObjectName(u"summary"_s);
    found->setWordWrap(true);
    auto *note = new QLabel(u"Items already present are updated; the others are added. The whole file is "
                            "imported, or nothing of it."_s,
                            this);
    note->setWordWrap(true);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(file);
    layout->addWidget(found);
    layout->addSpacing(8);
    layout->addWidget(note);
    layout->addWidget(buttons);
    setMinimumWidth(420);
}
