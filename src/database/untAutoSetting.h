#pragma once

#include "link/Unt_NetType.h"

#include <QDialog>
#include <QList>

class IPrompts;
class QAction;
class QActionGroup;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QSqlTableModel;
class QTableView;
class QToolBar;
class TAutoSetFilter;
class TAutoSetGrid;
class TAutoSetModel;
class TDM;

// The batch data window: the AutoSetNet rows in a grid of its own, and the two enrolment settings.
// Edits are held in the model until posted, as a dataset holds a row in edit or insert mode.
class TfrmAutoSetting : public QDialog
{
    Q_OBJECT
public:
    TfrmAutoSetting(TDM &dm, IPrompts &prompts, QWidget *parent = nullptr);
    ~TfrmAutoSetting() override;

    // Shows the window modally with the two settings and takes them back however it closes.
    // listed: the main window's found devices, which 分配 IP keeps clear of.
    static void ShowAutoSetting(bool &autoEnrol, quint8 &bindType, TDM &dm, IPrompts &prompts,
                                QWidget *parent = nullptr, const QList<DeviceRecord> &listed = {});
    void SetListedDevices(const QList<DeviceRecord> &listed) { FListed = listed; }

    // An edit or insertion is pending.
    bool Editing() const;
    QSqlTableModel *Model() const;
    // The model column of a field, by name without regard to case.
    int FieldColumn(const QString &name) const;

    QToolBar *tlb1;
    QTableView *dbgrd;
    QMenu *pm1;
    QAction *mniEnA;
    QAction *mniReverse;
    QAction *mniDis;
    QActionGroup *actlst1;
    QAction *DataSetInsert1;
    QAction *DataSetEdit1;
    QAction *DataSetPost1;
    QAction *DataSetDelete1;
    QAction *DataSetCancel1;
    QAction *DataSetRefresh1;
    QAction *actImport;
    QAction *actExport;
    QAction *actAssignIP;
    QLineEdit *edtFilter;
    QLabel *lblCount;
    QFrame *pnl1;
    QCheckBox *chkAutoSet;
    QLabel *lblBindingtype;
    QComboBox *cbbBindType;
    QPushButton *btnCancel;

    void FormShow();
    void dbgrdCellClick(const QModelIndex &index);
    // 启用所有, 反选 and 禁用所有, told apart by the item's tag (its data: 0, 1, 2).
    void mniEnAClick(QAction *item);
    void DataSetInsert1Execute();
    void DataSetEdit1Execute();
    bool DataSetPost1Execute();
    void DataSetDelete1Execute();
    void DataSetCancel1Execute();
    void DataSetRefresh1Execute();
    void actImportExecute();
    void actExportExecute();
    // Fills the selected rows, in the grid's order, with a range of addresses.
    void actAssignIPExecute();
    void edtFilterChange(const QString &text);

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    void FormCreate();
    void UpdateActions();
    void ShowError(const QString &text);
    // Takes an open cell editor's text into the row; false when the value was refused.
    bool CommitEditor();
    // Writes the pending edit or insertion; false (message shown, edit kept) when refused.
    // Afterwards the row with ID goTo (null: the posted row) is current, in column (-1: the same).
    bool Post(const QVariant &goTo = QVariant(), int column = -1);
    void GoTo(int row, int column);
    void CurrentRowChanged(const QModelIndex &current, const QModelIndex &previous);
    // The grid shows the rows through the filter; these are the table model's cells.
    QModelIndex CurrentCell() const;
    void SetCurrentCell(const QModelIndex &cell);
    // Re-reads every row (all of them fetched, so that the count and the filter cover them).
    void Reread();
    void UpdateCount();
    // True (and said) when an edit is pending: the table commands leave it alone.
    bool RefuseWhileEditing();

    TDM &FDM;
    IPrompts &FPrompts;
    TAutoSetModel *FModel = nullptr;
    TAutoSetGrid *FGrid = nullptr;
    TAutoSetFilter *FFilter = nullptr;
    QList<DeviceRecord> FListed;
    bool FOpen = false;
    bool FShown = false;
    bool FBusy = false; // posting or re-reading: row changes are ours
    bool FClosing = false;
    bool FRefused = false;
    QString FRefusal;
};
