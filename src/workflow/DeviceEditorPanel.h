#pragma once

#include "workflow/NetsetSession.h"

#include <QGroupBox>

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TEditorInputFilter;

// The single-device editor of the main window (grpSingle): the fields of one device, the texts
// it is configured with, and the captions the empty-field message quotes.
class TDeviceEditorPanel : public QGroupBox
{
    Q_OBJECT
public:
    explicit TDeviceEditorPanel(QWidget *parent = nullptr);

    // Applies the name rules to Edit5 (the window does so once it is created).
    void WatchNameEdit();

    void ShowFields(const EditorFields &fields);
    void Clear();
    EditorFields Texts() const;
    EditorCaptions Captions() const;

    QLabel *lblControllerName;
    QLineEdit *Edit5;
    QLabel *lblMacAddr;
    QLineEdit *Edit6;
    QLabel *lblIPAddr;
    QLineEdit *Edit7;
    QLabel *lblSubnetMask;
    QLineEdit *Edit8;
    QLabel *lblDefaultGetway;
    QLineEdit *Edit9;
    QLabel *lblControllerPort;
    QLineEdit *Edit12;
    QLabel *lblServerIP;
    QComboBox *cbbLocalIP;
    QLabel *lblServerPort;
    QLineEdit *Edit13;
    QLabel *lblDeviceID;
    QLineEdit *edtDeviceID;
    QPushButton *btnCopyID;
    QLabel *lblControllerNo;
    QLabel *lblNoteIPFormat;
    QLabel *lblIPCap;
    QLabel *lblIPList;
    QLabel *lblStep;
    QGroupBox *RadioGroup1;
    QButtonGroup *FIPModeGroup;
    QLabel *lblBaudRate;
    QComboBox *ComboBox2;

private:
    TEditorInputFilter *FInputFilter;
};
