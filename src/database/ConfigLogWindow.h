#pragma once

#include <QDialog>
#include <QPointer>

class ConfigLogModel;
class IClock;
class IPrompts;
class QDateEdit;
class QFrame;
class QLabel;
class QPushButton;
class QTableView;
class QTimeEdit;
class TDM;

// The change history window (系统 → 配置记录): the configurations sent in a time range, today by
// default, and their export in the print log's form. Lists a copy of its last query.
class TConfigLogWindow : public QDialog
{
    Q_OBJECT
public:
    TConfigLogWindow(TDM &dm, IPrompts &prompts, const IClock &clock, QWidget *parent = nullptr);
    ~TConfigLogWindow() override;

    // Creates the window on first use into instance (owned by parent) and shows it modally;
    // later calls show the same window with its values.
    static void ShowConfigLog(QPointer<TConfigLogWindow> &instance, TDM &dm, IPrompts &prompts,
                              const IClock &clock, QWidget *parent);

    ConfigLogModel *Model() const { return FModel; }

    QFrame *pnlTop;
    QLabel *lblBegin;
    QDateEdit *dtpBeginDate;
    QTimeEdit *dtpBeginTime;
    QLabel *lblEnd;
    QDateEdit *dtpEndDate;
    QTimeEdit *dtpEndTime;
    QPushButton *btnQry;
    QPushButton *btnExport;
    QPushButton *btnExit;
    QTableView *dbgrd;

    void btnQryClick();
    void btnExportClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormCreate();

    TDM &FDM;
    IPrompts &FPrompts;
    const IClock &FClock;
    ConfigLogModel *FModel;
};
