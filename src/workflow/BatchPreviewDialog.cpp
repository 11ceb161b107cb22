/*
 * Builds the whole dialog in the constructor: the number of devices to write, a tree with one top
 * item for each plan item, the conflicts in red, and the buttons. The plan is only read while this
 * runs and the widgets keep their own texts, so the plan need not outlive the constructor. The
 * user's decision comes back as the dialog's result.
 */
#include "workflow/BatchPreviewDialog.h"

#include "workflow/BatchConfig.h"
#include "workflow/WidgetNaming.h"
#include "workflow/untRes.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QTreeWidget>
#include <QVBoxLayout>

TBatchPreviewDialog::TBatchPreviewDialog(const BatchPlan &plan, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TBatchPreviewDialog"));
    setWindowTitle(tr("批量设置预览"));
    resize(720, 480);
    auto *layout = new QVBoxLayout(this);
    const auto writes = plan.Writes();
    layout->addWidget(new QLabel(tr("将设置 %1 台设备").arg(writes.size()), this));
    tvPlan = Named(new QTreeWidget(this), "tvPlan");
    tvPlan->setHeaderLabels({tr("设备"), tr("字段"), tr("原值"), tr("新值")});
    tvPlan->header()->setStretchLastSection(true);
    for (const BatchPlanItem &item : plan.Items) {
        // An item with Row below 0 has no table row to label, so its Key stands in.
        auto *top = new QTreeWidgetItem(tvPlan, {item.Row >= 0 ? item.Label() : item.Key});
        if (item.Skip != BatchSkip::None) {
            top->setText(1, BatchSkipText(item.Skip));
            top->setForeground(0, palette().placeholderText());
            top->setForeground(1, palette().placeholderText());
            // A skipped item gets no field rows; its reason stands in the field column instead.
            continue;
        }
        const DeviceRecord &d = item.Device;
        const BatchRowValues &v = item.Values;
        // Each entry is a caption with its old and new text. The device's ports are numbers and
        // the row's are text, so 5000 becomes "5000" before the two are compared.
        const std::pair<QString, std::pair<QString, QString>> fields[] = {
            {QString(untRes::sIPAddr), {d.IPAddr, v.IPAddr}},
            {QString(untRes::sSubnetMask), {d.SubnetMask, v.SubnetMask}},
            {QString(untRes::sDefaultGetway).trimmed(), {d.Gateway, v.Gateway}},
            {QString(untRes::sServerIP), {d.ServerIP, v.ServerIP}},
            {QString(untRes::sControllerPort), {QString::number(d.Port), v.Port}},
            {QString(untRes::sServerPort), {QString::number(d.ServerPort), v.ServerPort}},
        };
        for (const auto &[caption, values] : fields) {
            auto *child =
                new QTreeWidgetItem(top, {QString(), caption, values.first, values.second});
            if (values.first != values.second) {
                QFont bold = child->font(3);
                bold.setBold(true);
                // Column 0 is blank in a field row, so bold starts at column 1.
                for (int c = 1; c < 4; ++c)
                    child->setFont(c, bold);
            }
        }
        // Expanding takes effect only on an item already in a tree, which the parent given at its
        // creation ensures.
        top->setExpanded(true);
    }
    layout->addWidget(tvPlan, 1);
    for (const QString &c : plan.Conflicts) {
        auto *label = new QLabel(c, this);
        label->setStyleSheet(QStringLiteral("color: red"));
        layout->addWidget(label);
    }
    auto *buttons =
        new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}
