/*
 * Builds a small fixed-size dialog in which the user picks UDP or TCP/IP, and maps that pick to
 * and from the numbers 0 and 1. The constructor creates the widgets and preselects UDP; SetChoice
 * can change the pick before the dialog is shown, and Choice reads it back. The widgets are
 * children of the dialog, directly or through the frame, so Qt deletes them with it.
 */
#include "workflow/untFrmCommuniType.h"

#include "workflow/untRes.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>

TFrmCommuniType::TFrmCommuniType(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmCommuniType"));
    setWindowTitle(untRes::sCommuniTypeCaption);

    lblCommuni = new QLabel(untRes::sCommuniPrompt, this);
    lblCommuni->setObjectName(QStringLiteral("lblCommuni"));
    // The shared parent makes the two radio buttons exclude each other, which SetChoice and Choice
    // rely on.
    auto *frame = new QGroupBox(this);
    rbUDP = new QRadioButton(untRes::sUDP, frame);
    rbUDP->setObjectName(QStringLiteral("rbUDP"));
    rbUDP->setChecked(true);
    rbTCPIP = new QRadioButton(untRes::sTCPIP, frame);
    rbTCPIP->setObjectName(QStringLiteral("rbTCPIP"));
    auto *frameLayout = new QHBoxLayout(frame);
    frameLayout->addWidget(rbUDP);
    frameLayout->addWidget(rbTCPIP);

    chkNextNo = new QCheckBox(untRes::sChkNextNo, this);
    chkNextNo->setObjectName(QStringLiteral("chkNextNo"));
    btnOk = new QPushButton(untRes::sBtnOk, this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnCancel = new QPushButton(untRes::sBtnCancel, this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setVisible(false);
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblCommuni);
    layout->addWidget(frame);
    layout->addWidget(chkNextNo);
    layout->addLayout(buttons);

    // The size is fixed first because the centring uses rect(): at 300 x 180 its centre is (149,
    // 89), which is subtracted from the centre of the screen's free area.
    setFixedSize(300, 180);
    if (const QScreen *s = screen())
        move(s->availableGeometry().center() - rect().center());
}

void TFrmCommuniType::SetChoice(int commType)
{
    if (commType == 0)
        rbUDP->setChecked(true);
    else if (commType == 1)
        rbTCPIP->setChecked(true);
}

int TFrmCommuniType::Choice() const
{
    return rbUDP->isChecked() ? 0 : 1;
}
