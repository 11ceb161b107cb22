#pragma once

#include "database/AutoSetAssign.h"

#include <QDialog>

class QLineEdit;
class QSpinBox;

// The 分配 IP dialog: a start address and a step, and the values every selected row gets when
// they are filled in (empty ones leave the rows' own).
class TFrmAssignIP : public QDialog
{
public:
    explicit TFrmAssignIP(QWidget *parent = nullptr);

    void SetAssignment(const AddressAssignment &assignment);
    AddressAssignment Assignment() const;

    QLineEdit *edtFrom;
    QSpinBox *edtStep;
    QLineEdit *edtMask;
    QLineEdit *edtGateway;
    QLineEdit *edtServerIP;
    QLineEdit *edtPort;
    QLineEdit *edtServerPort;
};
