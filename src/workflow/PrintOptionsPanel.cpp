/*
 * Builds a framed strip of check boxes, edits and buttons, complete when the constructor returns.
 * Widgets are created first, then given tooltips, then laid out, and the tab order comes last. No
 * signal is connected here; the widgets are reachable through public pointers.
 */
#include "workflow/PrintOptionsPanel.h"

#include "workflow/WidgetNaming.h"
#include "workflow/untRes.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

TPrintOptionsPanel::TPrintOptionsPanel(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("pnlPrintOpt"));
    setFrameShape(QFrame::StyledPanel);
    setFixedHeight(90);
    // Gives the buttons one common minimum width and makes the panel their parent, so they are
    // deleted with it.
    auto button = [&](const char *name, const QString &text) {
        auto *b = Named(new QPushButton(text, this), name);
        b->setMinimumWidth(90);
        return b;
    };
    chkAutoSearch = Named(new QCheckBox(untRes::sChkAutoSearch, this), "chkAutoSearch");
    edt1 = Named(new QLineEdit(untRes::sEdt1, this), "edt1");
    edt1->setMaximumWidth(50);
    chkAutoPrint = Named(new QCheckBox(untRes::sChkAutoPrint, this), "chkAutoPrint");
    edtAutoPrint = Named(new QLineEdit(untRes::sEdtAutoPrint, this), "edtAutoPrint");
    edtAutoPrint->setMaximumWidth(50);
    btnRePrintID = button("btnRePrintID", untRes::sBtnRePrintID);
    btnRePrint = button("btnRePrint", untRes::sBtnRePrint);
    btnClear = button("btnClear", untRes::sBtnClear);
    btnDesign = button("btnDesign", untRes::sBtnDesign);
    btnPrintQry = button("btnPrintQry", untRes::sBtnPrintQry);

    // The table copies the pointer values, so it must stay below the creation of the widgets it
    // lists.
    const std::pair<QWidget *, QString> tips[] = {
        {chkAutoSearch, untRes::sTipAutoSearch}, {edt1, untRes::sTipSearchEvery},
        {chkAutoPrint, untRes::sTipAutoPrint},   {edtAutoPrint, untRes::sTipPrintEvery},
        {btnRePrintID, untRes::sTipPrint},       {btnRePrint, untRes::sTipReprint},
        {btnClear, untRes::sTipClear},           {btnDesign, untRes::sTipDesign},
        {btnPrintQry, untRes::sTipPrintQry}};
    for (const auto &[widget, tip] : tips)
        widget->setToolTip(tip);

    auto *layout = new QHBoxLayout(this);
    layout->addWidget(chkAutoSearch);
    layout->addWidget(edt1);
    layout->addSpacing(20);
    // A nested layout is created without a parent; addLayout() below hands it to the panel's
    // layout.
    auto *autoPrint = new QVBoxLayout;
    autoPrint->addWidget(chkAutoPrint);
    autoPrint->addWidget(edtAutoPrint);
    layout->addLayout(autoPrint);
    layout->addWidget(btnRePrintID);
    auto *reprint = new QVBoxLayout;
    reprint->addWidget(btnClear);
    reprint->addWidget(btnRePrint);
    layout->addLayout(reprint);
    layout->addWidget(btnDesign);
    layout->addWidget(btnPrintQry);
    // Takes up the spare width, so that the controls stay together at the left.
    layout->addStretch();
    // Tab goes down the column of 清空上表 and 重打 before it moves right.
    setTabOrder(btnRePrintID, btnClear);
    // Qt's default order is that of creation, which has btnRePrint before btnClear. The chain now
    // runs btnRePrintID, btnClear, btnRePrint, btnDesign.
    setTabOrder(btnClear, btnRePrint);
}
