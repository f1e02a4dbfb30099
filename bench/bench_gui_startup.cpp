// Start-up, from creating the application to the splash being on screen, with a generated
// library of 2,000 tags, against the least that any start of a window like the program's
// pays: a QApplication showing one window with the program's fonts and one text pane. Each
// start runs in a child process of its own, so that its time and its peak memory are its own.
#include "Ratio.h"

#include <core/Cp1251.h>
#include <forms/Unit7.h>
#include <forms/Windows.h>
#include <vcl/Application.h>

#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFont>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string libraryDir;

void writeFile(const QString& path, const std::string& utf8) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    std::string bytes = core::cp1251::encodeFromUtf8(utf8);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

void makeLibrary(const QString& dir) {
    std::string tags, syntax, css;
    for (int i = 0; i < 2000; ++i) {
        std::string name = "tag" + std::to_string(i);
        tags.append(name).append("\r\n");
        syntax.append("<")
            .append(name)
            .append(" атрибут=\"значение\">...</")
            .append(name)
            .append(">\r\n");
        writeFile(dir + "/Data/" + QString::fromStdString(name) + ".txt", "Описание тега " + name);
    }
    for (int i = 0; i < 300; ++i)
        css.append("property-").append(std::to_string(i)).append("\r\n");
    writeFile(dir + "/Теги.txt", tags);
    writeFile(dir + "/Тег.txt", syntax);
    writeFile(dir + "/CSS.txt", css);
    writeFile(dir + "/help.txt", std::string(20000, 'h'));
    writeFile(dir + "/h.txt", "<html>\r\n</html>\r\n");
}

struct Sample {
    double seconds = 0;
    long peakKb = 0;
    bool ok = false;
};

// Runs one start in a child: body builds everything and arranges for shown() to be called
// once the window that counts is on screen.
template <class Body> Sample inChild(Body body) {
    int fds[2];
    if (::pipe(fds) != 0)
        return {};
    pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        QElapsedTimer clock;
        clock.start();
        int argc = 1;
        char name[] = "tegoplet";
        char* argv[] = {name, nullptr};
        QApplication qt(argc, argv);
        body([&] {
            Sample s;
            s.seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
            rusage usage{};
            ::getrusage(RUSAGE_SELF, &usage);
            s.peakKb = usage.ru_maxrss;
            s.ok = true;
            (void)!::write(fds[1], &s, sizeof s);
            ::_exit(0);
        });
        ::_exit(1);
    }
    ::close(fds[1]);
    Sample s;
    if (::read(fds[0], &s, sizeof s) != static_cast<ssize_t>(sizeof s))
        s = Sample{};
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return s;
}

template <class Body> void measure(benchmark::State& state, Body body) {
    long peak = 0;
    for (auto _ : state) {
        Sample s = inChild(body);
        if (!s.ok) {
            state.SkipWithError("the child did not come up");
            return;
        }
        state.SetIterationTime(s.seconds);
        peak = std::max(peak, s.peakKb);
    }
    state.counters["peak_kB"] = static_cast<double>(peak);
}

void BM_StartToSplash(benchmark::State& state) {
    measure(state, [](auto shown) {
        vcl::TApplication app;
        CreateWindows();
        // The first turn of the splash's modal loop finds it on screen.
        QTimer::singleShot(0, [shown] {
            if (Logo && Logo->isVisible())
                shown();
        });
        app.Run();
    });
}

enum class Floor { Bare, Pane };

// One window of the splash's size, shown. Bare, it pays only for the application and one
// window; with a pane, it pays what no window of the program can do without: the platform's
// font database, the windows' font (as the program substitutes it) and one QScintilla text
// pane drawing a line of text in it.
void showWindow(benchmark::State& state, Floor floor) {
    measure(state, [floor](auto shown) {
        QWidget window;
        window.resize(396, 177);
        if (floor == Floor::Pane) {
            QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                                       {QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"),
                                        QStringLiteral("Arial")});
            QFont font(QStringLiteral("MS Sans Serif"));
            font.setPixelSize(11);
            window.setFont(font);
            auto* pane = new QsciScintilla(&window);
            font.setPointSizeF(11 * 72.0 / pane->logicalDpiY());
            pane->setFont(font);
            pane->setGeometry(0, 0, 396, 177);
            pane->setText(QStringLiteral("Тегоплёт"));
        }
        window.show();
        QTimer::singleShot(0, [shown, &window] {
            if (window.isVisible())
                shown();
        });
        QApplication::exec();
    });
}

void BM_BareWindow(benchmark::State& state) { showWindow(state, Floor::Bare); }
void BM_PaneWindow(benchmark::State& state) { showWindow(state, Floor::Pane); }

BENCHMARK(BM_StartToSplash)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_BareWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_PaneWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir dir;
    makeLibrary(dir.path());
    QDir::setCurrent(dir.path());

    bench::RatioReporter reporter;
    int rc = bench::runAll(argc, argv, reporter);
    reporter.printRatio("BM_StartToSplash", "BM_PaneWindow");
    reporter.printCounterRatio("BM_StartToSplash", "BM_PaneWindow", "peak_kB");
    // What the fonts and the first pane cost on their own, for reading the line above.
    reporter.printRatio("BM_PaneWindow", "BM_BareWindow");
    return rc;
}
