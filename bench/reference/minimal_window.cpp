// The reference for the window's start-up: an empty QMainWindow that exits after its first paint
// (with --chinese-label, one label of Chinese text, for what the window's Chinese fonts cost).
// Reports its first paint as netset does (NETSET_REPORT_FIRST_PAINT).

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstring>

namespace {

void ReportFirstPaint()
{
    if (!qEnvironmentVariableIsSet("NETSET_REPORT_FIRST_PAINT"))
        return;
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    std::fprintf(
        stderr, "first-paint-ns %lld\n",
        static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
}

class PaintedOnce : public QMainWindow
{
protected:
    void paintEvent(QPaintEvent *event) override
    {
        QMainWindow::paintEvent(event);
        if (FPainted)
            return;
        FPainted = true;
        // Queued, as netset's: once the whole first picture is drawn.
        QTimer::singleShot(0, this, [this] {
            ReportFirstPaint();
            close();
        });
    }

private:
    bool FPainted = false;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    PaintedOnce window;
    if (argc > 1 && std::strcmp(argv[1], "--chinese-label") == 0)
        window.setCentralWidget(new QLabel(QStringLiteral("网络参数配置工具 搜索设备")));
    window.resize(800, 600);
    window.show();
    return app.exec();
}
