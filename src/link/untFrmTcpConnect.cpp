/*
 * Asks for the address and port of one device in a modal dialog that is built once and reused.
 * AskTcpTarget creates or reopens it, waits for it to close and hands back the two texts, the port
 * as a number. In between, btnOKClick decides whether a press of the connect button closes the
 * dialog or first shows a warning, with FWarnedHost carrying the warned address from one press to
 * the next.
 */
#include "link/untFrmTcpConnect.h"

#include "workflow/untRes.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr int kDefaultTcpPort = 502;
// Becomes null by itself when the owner deletes the dialog as its child, so the next AskTcpTarget
// builds a new one instead of using a dangling pointer.
QPointer<TFrmTcpConnect> gFrmTcpConnect;
} // namespace

TFrmTcpConnect::TFrmTcpConnect(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmTcpConnect"));
    setWindowTitle(untRes::sTcpConnectCaption);

    auto *frame = new QGroupBox(this);
    lblIP = new QLabel(untRes::sTcpIPLabel, frame);
    lblIP->setObjectName(QStringLiteral("lblIP"));
    edtTcpIP = new QLineEdit(untRes::sTcpIPDefault, frame);
    edtTcpIP->setObjectName(QStringLiteral("edtTcpIP"));
    lblPort = new QLabel(untRes::sTcpPortLabel, frame);
    lblPort->setObjectName(QStringLiteral("lblPort"));
    edtPort = new QLineEdit(untRes::sTcpPortDefault, frame);
    edtPort->setObjectName(QStringLiteral("edtPort"));
    edtTcpIP->setToolTip(untRes::sTipTcpIP);
    edtPort->setToolTip(untRes::sTipTcpPort);
    auto *grid = new QGridLayout(frame);
    grid->addWidget(lblIP, 0, 0);
    grid->addWidget(edtTcpIP, 0, 1);
    grid->addWidget(lblPort, 1, 0);
    grid->addWidget(edtPort, 1, 1);

    btnOK = new QPushButton(untRes::sTcpBtnOK, this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(untRes::sTcpBtnCancel, this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    lblNote = new QLabel(this);
    lblNote->setObjectName(QStringLiteral("lblNote"));
    lblNote->setWordWrap(true);
    lblNote->setVisible(false);
    connect(btnOK, &QPushButton::clicked, this, &TFrmTcpConnect::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(frame);
    layout->addWidget(lblNote);
    layout->addLayout(buttons);

    // A dialog with a parent is centred over it when shown.
    resize(391, 248);
}

void TFrmTcpConnect::btnOKClick()
{
    // Said at once rather than after the connect time-out; a second press still tries, for a
    // device behind a router.
    const QString host = edtTcpIP->text().trimmed();
    const QString problem = TcpTargetProblem(host, Cards());
    // The first press on an address with a problem stores it, shows the text and keeps the dialog
    // open. A second press with the same address gets through, while a different address with a
    // problem is warned about in its turn.
    if (!problem.isEmpty() && host != FWarnedHost) {
        FWarnedHost = host;
        lblNote->setText(problem);
        lblNote->setVisible(true);
        return;
    }
    // Forgotten on acceptance, so the same address is warned about again when the dialog is next
    // used.
    FWarnedHost.clear();
    lblNote->setVisible(false);
    accept();
}

bool AskTcpTarget(QWidget *owner, QString *host, int *port)
{
    // The owner of the creating call stays the parent; a later owner is ignored while the dialog
    // exists.
    if (!gFrmTcpConnect)
        gFrmTcpConnect = new TFrmTcpConnect(owner);
    // Reopened, the dialog starts in its first field again, its text selected to type over.
    gFrmTcpConnect->edtTcpIP->setFocus();
    gFrmTcpConnect->edtTcpIP->selectAll();
    if (gFrmTcpConnect->exec() != QDialog::Accepted)
        return false;
    *host = gFrmTcpConnect->edtTcpIP->text();
    // An empty text or "abc" leaves ok false and gives 502, while "8080" gives 8080.
    bool ok = false;
    const int value = gFrmTcpConnect->edtPort->text().toInt(&ok);
    *port = ok ? value : kDefaultTcpPort;
    return true;
}
