#include "database/untDM.h"
#include "labels/CupsLabelPrinter.h"
#include "labels/LabelDesigner.h"
#include "labels/LabelReport.h"
#include "link/TcpLink.h"
#include "workflow/AppSettings.h"
#include "workflow/UdpTransport.h"
#include "workflow/Unt_Netset.h"
#include "workflow/WidgetPrompts.h"
#include "workflow/WriterMode.h"
#include "workflow/untPublicFunction.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);

    AppSettings::Read().ApplyCodePage();

    // The data module comes before the main window, which uses it from its first reply on.
    TDM dm(ReadDatabaseSettings());
    CupsLabelPrinter printer;
    DialogLabelDesigner designer(nullptr);
    LabelReport report(&printer, &designer);

    WidgetPrompts prompts;
    UdpSender sender(TransportSettings::Read());
    QtTcpClient tcpClient;
    SystemClock clock;
    Tfrm_NetsetMain window({.Prompts = prompts,
                            .Sender = sender,
                            .TcpClient = tcpClient,
                            .Clock = clock,
                            .DM = &dm,
                            .Report = &report});
    designer.SetParentWidget(&window);
    prompts.SetWindow(&window);
    window.show();
    return app.exec();
}
