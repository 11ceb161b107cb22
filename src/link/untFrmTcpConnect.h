#pragma once

#include "workflow/NetworkCards.h"

#include <QDialog>

#include <functional>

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
    QLabel *lblNote; // why the address typed cannot be reached, when it cannot

    // The cards the connection could leave by (tests give their own).
    std::function<QList<NetworkCard>()> Cards = SystemUsableCards;

private:
    void btnOKClick();
    QString FWarnedHost;
};

// Shows the dialog (created on first use, over owner). host as typed; a port text that is not an
// integer gives 502. False when the dialog did not end with the connect button.
bool AskTcpTarget(QWidget *owner, QString *host, int *port);
