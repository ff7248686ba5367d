// The start-up reference: the least a Qt Widgets program does to show a main window. It
// prints the wall-clock time (CLOCK_REALTIME, ns) at which its window was first exposed.
// With "WIDTHxHEIGHT" as its argument the empty window is shown at that size, so that its
// first paint fills as many pixels as the measured program's window does; with "text" after
// it the window shows one line of text, which loads the font system as any window with a
// caption must. Built with LINK_LIBCURL it also needs libcurl, as the program does, so the
// pair of both tells what the network library alone costs a start.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QWindow>
#include <cstdio>
#include <ctime>
#ifdef LINK_LIBCURL
#include <curl/curl.h>
#endif

int main(int argc, char** argv) {
#ifdef LINK_LIBCURL
    // A call into the library, so that the linker keeps it as a need of the program.
    if (!curl_version_info(CURLVERSION_NOW))
        return 1;
#endif
    QApplication app(argc, argv);
    QMainWindow window;
    if (argc > 1) {
        const QList<QByteArray> size = QByteArray(argv[1]).split('x');
        if (size.size() == 2)
            window.resize(size[0].toInt(), size[1].toInt());
    }
    if (argc > 2 && QByteArray(argv[2]) == "text")
        window.setCentralWidget(new QLabel(QStringLiteral("Stimulus list")));
    window.show();
    while (!window.windowHandle() || !window.windowHandle()->isExposed())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    std::printf("%lld\n", static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec);
    return 0;
}
