#pragma once

#include <QDialog>

struct BatchPlan;
class QTreeWidget;

// The plan of a batch run before any frame leaves: the devices written with each field old ->
// new (changed fields in bold), the rows skipped and why, the conflicts. 确定 runs the plan.
class TBatchPreviewDialog : public QDialog
{
    Q_OBJECT
public:
    TBatchPreviewDialog(const BatchPlan &plan, QWidget *parent = nullptr);

    QTreeWidget *tvPlan;
};
