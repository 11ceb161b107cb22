#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;

// Chooses UDP or TCP/IP. Created for one use; OK is the only visible way out.
class TFrmCommuniType : public QDialog
{
    Q_OBJECT
public:
    explicit TFrmCommuniType(QWidget *parent = nullptr);

    // 0 UDP, 1 TCP/IP; any other value keeps the initial choice (UDP).
    void SetChoice(int commType);
    int Choice() const;

    QLabel *lblCommuni;
    QRadioButton *rbUDP;
    QRadioButton *rbTCPIP;
    QCheckBox *chkNextNo;
    QPushButton *btnOk;
    QPushButton *btnCancel;
};
