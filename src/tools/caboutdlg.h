#pragma once

#include <QDialog>

class CHyperlinkStatic;

/// "About Plenvo": the program's icon, its version and a link to the
/// maker's web site.
class CAboutDlg : public QDialog
{
    Q_OBJECT

public:
    explicit CAboutDlg(QWidget *parent = nullptr);

    static QString iconResource() { return QStringLiteral(":/icons/plenvo.svg"); }

private:
    CHyperlinkStatic *m_siteLink;
};
