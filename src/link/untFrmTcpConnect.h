#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// Asks for one device's address. Kept for the whole run, so it shows what was typed last.
class TFrmTcpConnect : public QDialog
{
    Q_OBJECT
public:
    explicit TFrmTcpConnect(QWidget *parent = nullptr);

    QLabel *lblIP;
    QLineEdit *edtTcpIP;
    QLabel *lblPort;
    QLineEdit *edtPort;
    QPushButton *btnOK;
    QPushButton *btnCancel;
};

// Shows the dialog (created on first use, over owner). host as typed; a port text that is not an
// integer gives 502. False when the dialog did not end with the connect button.
bool AskTcpTarget(QWidget *owner, QString *host, int *port);
