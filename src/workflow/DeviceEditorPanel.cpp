/*
 * Lays out the form for a single device and moves complete sets of texts between its widgets and
 * plain structs. The constructor creates the widgets under the panel, so Qt's parent chain frees
 * them, and attaches the input filter; the other methods rely on those pointers being set.
 * ShowFields and Clear write to the widgets, Texts and Captions read them back. The widgets are
 * the only storage, so Texts returns whatever stands in them at that moment, unchecked.
 */
#include "workflow/DeviceEditorPanel.h"

#include "workflow/EditorInputFilter.h"
#include "workflow/WidgetNaming.h"
#include "workflow/untRes.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <utility>

namespace {

// Read-only keeps the text selectable and still lets setText through, so ShowFields and Clear work
// on these fields. Using the window colour as the base sets them apart from the fields that can be
// typed in.
void MakeReadOnlyGrey(QLineEdit *edit)
{
    edit->setReadOnly(true);
    QPalette p = edit->palette();
    p.setColor(QPalette::Base, p.color(QPalette::Window));
    edit->setPalette(p);
}

} // namespace

TDeviceEditorPanel::TDeviceEditorPanel(QWidget *parent) : QGroupBox(parent)
{
    setObjectName(QStringLiteral("grpSingle"));
    auto *grid = new QGridLayout(this);
    int row = 0;
    // Captures row by reference: each call fills the next grid row, and the widgets placed by hand
    // further down go on from the same counter.
    auto addRow = [&](QLabel *label, QWidget *field) {
        grid->addWidget(label, row, 0);
        grid->addWidget(field, row, 1);
        ++row;
    };
    auto edit = [&](const char *name) { return Named(new QLineEdit(this), name); };
    auto label = [&](const char *name) { return Named(new QLabel(this), name); };

    lblControllerName = label("lblControllerName");
    Edit5 = edit("Edit5");
    // The limit also cuts texts set by code: a name of 20 characters passed to ShowFields appears
    // as its first 15, and Texts then returns those 15.
    Edit5->setMaxLength(15);
    MakeReadOnlyGrey(Edit5);
    Edit5->setAcceptDrops(false);
    addRow(lblControllerName, Edit5);
    lblMacAddr = label("lblMacAddr");
    Edit6 = edit("Edit6");
    MakeReadOnlyGrey(Edit6);
    addRow(lblMacAddr, Edit6);
    lblIPAddr = label("lblIPAddr");
    Edit7 = edit("Edit7");
    addRow(lblIPAddr, Edit7);
    lblSubnetMask = label("lblSubnetMask");
    Edit8 = edit("Edit8");
    addRow(lblSubnetMask, Edit8);
    lblDefaultGetway = label("lblDefaultGetway");
    Edit9 = edit("Edit9");
    addRow(lblDefaultGetway, Edit9);
    lblControllerPort = label("lblControllerPort");
    Edit12 = edit("Edit12");
    addRow(lblControllerPort, Edit12);
    lblServerIP = label("lblServerIP");
    cbbLocalIP = Named(new QComboBox(this), "cbbLocalIP");
    cbbLocalIP->setEditable(true);
    // Without this, pressing Enter would add the typed address to the drop-down list.
    cbbLocalIP->setInsertPolicy(QComboBox::NoInsert);
    addRow(lblServerIP, cbbLocalIP);
    lblServerPort = label("lblServerPort");
    Edit13 = edit("Edit13");
    addRow(lblServerPort, Edit13);
    lblDeviceID = label("lblDeviceID");
    edtDeviceID = edit("edtDeviceID");
    MakeReadOnlyGrey(edtDeviceID);
    addRow(lblDeviceID, edtDeviceID);
    btnCopyID = Named(new QPushButton(this), "btnCopyID");
    grid->addWidget(btnCopyID, row++, 1, Qt::AlignRight);

    const std::pair<QWidget *, QString> tips[] = {{Edit5, untRes::sTipName},
                                                  {Edit6, untRes::sTipMac},
                                                  {Edit7, untRes::sTipIP},
                                                  {Edit8, untRes::sTipMask},
                                                  {Edit9, untRes::sTipGateway},
                                                  {Edit12, untRes::sTipDevicePort},
                                                  {cbbLocalIP, untRes::sTipServerIP},
                                                  {Edit13, untRes::sTipServerPort},
                                                  {edtDeviceID, untRes::sTipDeviceID},
                                                  {btnCopyID, untRes::sTipCopyID}};
    for (const auto &[field, tip] : tips)
        field->setToolTip(tip);

    // Must exist before WatchNameEdit is called, which uses it for Edit5; the loops below leave
    // that field out.
    FInputFilter = new TEditorInputFilter(this);
    for (QLineEdit *e : {Edit7, Edit8, Edit9})
        FInputFilter->WatchAddress(e);
    for (QLineEdit *e : {Edit12, Edit13})
        FInputFilter->WatchPort(e);

    // Never shown, yet they feed IPMode and BaudIndex of the frame.
    lblControllerNo = label("lblControllerNo");
    lblControllerNo->setVisible(false);
    RadioGroup1 = Named(new QGroupBox(untRes::sIPMode, this), "RadioGroup1");
    FIPModeGroup = Named(new QButtonGroup(RadioGroup1), "RadioGroup1Group");
    auto *ipModeLayout = new QHBoxLayout(RadioGroup1);
    for (int i = 0; i < untRes::sIPModeItems.size(); ++i) {
        auto *item = new QRadioButton(untRes::sIPModeItems.at(i), RadioGroup1);
        // The explicit id equals the item's position, so checkedId in Texts is an index into
        // sIPModeItems; ids that QButtonGroup assigns by itself are negative.
        FIPModeGroup->addButton(item, i);
        ipModeLayout->addWidget(item);
    }
    // Needs at least one entry in sIPModeItems, as button(0) is null otherwise. With it checked,
    // checkedId gives 0 instead of -1.
    FIPModeGroup->button(0)->setChecked(true);
    RadioGroup1->setVisible(false);
    lblBaudRate = Named(new QLabel(untRes::sBaudRate, this), "lblBaudRate");
    lblBaudRate->setVisible(false);
    ComboBox2 = Named(new QComboBox(this), "ComboBox2");
    ComboBox2->addItems(untRes::sBaudRates);
    ComboBox2->setCurrentIndex(0);
    ComboBox2->setVisible(false);

    lblNoteIPFormat = label("lblNoteIPFormat");
    grid->addWidget(lblNoteIPFormat, row++, 0, 1, 2);
    lblIPCap = label("lblIPCap");
    lblIPList = label("lblIPList");
    lblIPList->setWordWrap(true);
    // These two share a row, so only the second call advances the counter.
    grid->addWidget(lblIPCap, row, 0);
    grid->addWidget(lblIPList, row++, 1);
    lblStep = label("lblStep");
    lblStep->setWordWrap(true);
    grid->addWidget(lblStep, row++, 0, 1, 2);
}

void TDeviceEditorPanel::WatchNameEdit()
{
    FInputFilter->WatchName(Edit5);
}

// IPModeIndex and BaudIndex of f are not applied: a later Texts reports them from the hidden
// widgets, whatever f held.
void TDeviceEditorPanel::ShowFields(const EditorFields &f)
{
    Edit5->setText(f.Name);
    Edit6->setText(f.Mac);
    Edit7->setText(f.IP);
    edtDeviceID->setText(f.DeviceID);
    Edit8->setText(f.Mask);
    Edit9->setText(f.Gateway);
    cbbLocalIP->setEditText(f.ServerIP);
    Edit12->setText(f.DevicePort);
    Edit13->setText(f.ServerPort);
}

// Puts the baud choice back to its first entry but leaves the IP mode buttons as they are.
void TDeviceEditorPanel::Clear()
{
    for (QLineEdit *e : {Edit5, Edit6, Edit7, Edit8, Edit9, Edit12, Edit13, edtDeviceID})
        e->clear();
    cbbLocalIP->setEditText(QString());
    ComboBox2->setCurrentIndex(0);
}

EditorFields TDeviceEditorPanel::Texts() const
{
    EditorFields f;
    f.Name = Edit5->text();
    f.Mac = Edit6->text();
    f.IP = Edit7->text();
    f.Mask = Edit8->text();
    f.Gateway = Edit9->text();
    // For an editable combo box this is the text in its edit field, so a typed address counts even
    // when the list does not hold it.
    f.ServerIP = cbbLocalIP->currentText();
    f.DevicePort = Edit12->text();
    f.ServerPort = Edit13->text();
    f.DeviceID = edtDeviceID->text();
    f.IPModeIndex = FIPModeGroup->checkedId();
    f.BaudIndex = ComboBox2->currentIndex();
    return f;
}

EditorCaptions TDeviceEditorPanel::Captions() const
{
    // The empty-field message quotes the labels as they read now.
    EditorCaptions c;
    c.Mac = lblMacAddr->text();
    c.IP = lblIPAddr->text();
    c.Mask = lblSubnetMask->text();
    c.Gateway = lblDefaultGetway->text();
    c.ServerIP = lblServerIP->text();
    c.DevicePort = lblControllerPort->text();
    c.ServerPort = lblServerPort->text();
    return c;
}
