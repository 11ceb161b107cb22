#pragma once

#include "database/untDM.h"

#include <QStyledItemDelegate>

// Cells of a records grid as its export writes them: a time as the short date and the long time
// of the locale.
class TCellTextDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QString displayText(const QVariant &value, const QLocale &) const override
    {
        return TDM::CellText(value);
    }
};
