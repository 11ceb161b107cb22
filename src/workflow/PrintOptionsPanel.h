#pragma once

#include <QFrame>

class QCheckBox;
class QLineEdit;
class QPushButton;

// The label and automatic search options under the device list (pnlPrintOpt).
class TPrintOptionsPanel : public QFrame
{
    Q_OBJECT
public:
    explicit TPrintOptionsPanel(QWidget *parent = nullptr);

    QCheckBox *chkAutoSearch;
    QLineEdit *edt1;
    QCheckBox *chkAutoPrint;
    QLineEdit *edtAutoPrint;
    QPushButton *btnRePrintID;
    QPushButton *btnRePrint;
    QPushButton *btnClear;
    QPushButton *btnDesign;
    QPushButton *btnPrintQry;
};
