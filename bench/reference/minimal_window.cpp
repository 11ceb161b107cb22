// The reference for the window's start-up: an empty QMainWindow that exits after its first paint.

#include <QApplication>
#include <QMainWindow>
#include <QTimer>

namespace {

class PaintedOnce : public QMainWindow
{
protected:
    void paintEvent(QPaintEvent *event) override
    {
        QMainWindow::paintEvent(event);
        QTimer::singleShot(0, this, &QWidget::close);
    }
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    PaintedOnce window;
    window.resize(800, 600);
    window.show();
    return app.exec();
}
