#include "link/DeviceText.h"
#include "link/TcpLink.h"
#include "workflow/UdpTransport.h"
#include "workflow/Unt_Netset.h"
#include "workflow/WidgetPrompts.h"
#include "workflow/WriterMode.h"
#include "workflow/untPublicFunction.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);

    const QString codePage =
        ReadSetting(QStringLiteral("CodePage"), QString(), QStringLiteral("Network")).trimmed();
    if (!codePage.isEmpty())
        DeviceText::SetCodePage(codePage);

    // The data module and the label printing are created here, before the main window.

    WidgetPrompts prompts;
    UdpSender sender(TransportSettings::Read());
    QtTcpClient tcpClient;
    SystemClock clock;
    Tfrm_NetsetMain window(
        {.Prompts = prompts, .Sender = sender, .TcpClient = tcpClient, .Clock = clock});
    prompts.SetWindow(&window);
    window.show();
    return app.exec();
}
