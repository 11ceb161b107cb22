#pragma once

#include <QDialog>
#include <QPointer>

class IClock;
class IPrompts;
class QCheckBox;
class QDateEdit;
class QFrame;
class QLabel;
class QPushButton;
class QTableView;
class QTimeEdit;
class SqlRecordModel;
class TDM;

// The print records window: the label print log of a time range, first prints or reprints, and
// its export. It lists a copy of the rows of its last query, so nothing done elsewhere (a print,
// an enrolment) changes what it shows.
class TfrmPrintReport : public QDialog
{
    Q_OBJECT
public:
    TfrmPrintReport(TDM &dm, IPrompts &prompts, const IClock &clock, QWidget *parent = nullptr);
    ~TfrmPrintReport() override;

    // Creates the window on first use into instance (owned by parent, so kept until the program
    // ends) and shows it modally; every later call shows the same window with its values.
    static void ShowPrintReport(QPointer<TfrmPrintReport> &instance, TDM &dm, IPrompts &prompts,
                                const IClock &clock, QWidget *parent);

    // "Excel文件(*.xls)|*.xls" (description|pattern pairs) as a Qt file dialog filter.
    static QString QtFileFilter(const QString &filter);
    // The chosen name with ".xls" added unless it already ends in it, in any letter case.
    static QString ExportFileName(const QString &chosen);

    SqlRecordModel *Model() const { return FModel; }

    QFrame *pnlTop;
    QLabel *lblBegin;
    QDateEdit *dtpBeginDate;
    QTimeEdit *dtpBeginTime;
    QLabel *lblEnd;
    QDateEdit *dtpEndDate;
    QTimeEdit *dtpEndTime;
    QCheckBox *chkReprint;
    QPushButton *btnQry;
    QPushButton *btnExport;
    QPushButton *btnExit;
    QTableView *dbgrd;

    void FormShow();
    void btnQryClick();
    void btnExportClick();
    void btnExitClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormCreate();

    TDM &FDM;
    IPrompts &FPrompts;
    const IClock &FClock;
    SqlRecordModel *FModel;
};
