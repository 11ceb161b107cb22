/*
 * Edits one address assignment in a form, converting between an AddressAssignment and the text of
 * its input fields. SetAssignment fills the fields and Assignment reads them back, so values given
 * before the dialog is shown return unchanged or edited. OK closes the dialog without checking any
 * entry. Both ports travel as numbers in which a negative value stands for a blank field.
 */
#include "database/untFrmAssignIP.h"

#include "workflow/untRes.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

namespace {

// Blank gives -1 and "abc" gives 65536, one above the highest port. A number such as 70000 is
// returned as typed, so the range check stays with the user of the result.
int PortOf(const QLineEdit *edit)
{
    const QString text = edit->text().trimmed();
    if (text.isEmpty())
        return -1;
    // Not a number: out of range, so that the check refuses it instead of keeping the rows'.
    bool ok = false;
    const int port = text.toInt(&ok);
    return ok ? port : 65536;
}

// Reverses PortOf for a blank field: -1 becomes empty text, which reads back as -1, while 0 is
// shown as "0".
QString PortText(int port)
{
    return port < 0 ? QString() : QString::number(port);
}

} // namespace

TFrmAssignIP::TFrmAssignIP(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmAssignIP"));
    setWindowTitle(untRes::sAsAssign);
    const QStringList labels = untRes::sAsAssignFields;
    auto *form = new QFormLayout(this);
    // label indexes sAsAssignFields, so the order of that list must match the rows; value() gives
    // an empty label if the list is too short.
    auto line = [&](const char *name, int label) {
        auto *edit = new QLineEdit(this);
        edit->setObjectName(QString::fromLatin1(name));
        form->addRow(labels.value(label), edit);
        return edit;
    };
    edtFrom = line("edtFrom", 0);
    edtStep = new QSpinBox(this);
    edtStep->setObjectName(QStringLiteral("edtStep"));
    // setValue clamps to this range, so a Step of 0 passed to SetAssignment reads back as 1.
    edtStep->setRange(1, 65535);
    form->addRow(labels.value(1), edtStep);
    edtMask = line("edtMask", 2);
    edtGateway = line("edtGateway", 3);
    edtServerIP = line("edtServerIP", 4);
    edtPort = line("edtPort", 5);
    edtServerPort = line("edtServerPort", 6);
    form->addRow(new QLabel(untRes::sAsAssignKeep, this));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(untRes::sBtnOk);
    buttons->button(QDialogButtonBox::Cancel)->setText(untRes::sBtnCancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
}

void TFrmAssignIP::SetAssignment(const AddressAssignment &assignment)
{
    edtFrom->setText(assignment.From);
    edtStep->setValue(assignment.Step);
    edtMask->setText(assignment.Mask);
    edtGateway->setText(assignment.Gateway);
    edtServerIP->setText(assignment.ServerIP);
    edtPort->setText(PortText(assignment.Port));
    edtServerPort->setText(PortText(assignment.ServerPort));
}

AddressAssignment TFrmAssignIP::Assignment() const
{
    // The addresses are checked where they are used, with the rows' numbers in the message.
    AddressAssignment out;
    out.From = edtFrom->text().trimmed();
    out.Step = edtStep->value();
    out.Mask = edtMask->text().trimmed();
    out.Gateway = edtGateway->text().trimmed();
    out.ServerIP = edtServerIP->text().trimmed();
    out.Port = PortOf(edtPort);
    out.ServerPort = PortOf(edtServerPort);
    return out;
}
