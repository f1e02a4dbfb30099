// The measure of the real panes, and fitcheck as an author runs it.
#include "PaneFit.h"

#include <core/Cp1251.h>
#include <vcl/Memo.h>

#include <QApplication>
#include <QProcess>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>

namespace {

const fit::Pane kPanes[] = {fit::Pane::Tag, fit::Pane::Css, fit::Pane::Dhtml, fit::Pane::Help};

// Whether the pane, showing line first above enough lines to scroll, offers to scroll sideways.
bool scrollsSideways(fit::Panes& panes, fit::Pane pane, const std::string& line) {
    vcl::TMemo* memo = panes.memo(pane);
    memo->SendScintilla(QsciScintilla::SCI_SETSCROLLWIDTH, 1L);
    memo->setUtf8Text(line + std::string(100, '\n'));
    // The pane learns how wide its lines are as it draws them, and widens its scroll range a
    // moment later, on a timer: the range is settled once it spans the widest line drawn.
    QScrollBar* bar = memo->horizontalScrollBar();
    EXPECT_TRUE(QTest::qWaitFor([&] {
        (void)memo->grab();
        const long drawn = memo->SendScintilla(QsciScintilla::SCI_GETSCROLLWIDTH);
        return bar->maximum() == std::max(0L, drawn - bar->pageStep());
    }));
    return bar->maximum() > 0;
}

TEST(Panes, MeasureWithTheWindowFont) {
    fit::Panes panes;
    for (fit::Pane pane : kPanes)
        EXPECT_TRUE(fit::isWindowFont(panes.fontFamily(pane))) << panes.fontFamily(pane);
}

// The limit is where the pane itself starts to scroll sideways: a line as wide as the limit
// does not make it scroll, a line one letter wider does.
TEST(Panes, LimitIsWhereThePaneStartsToScrollSideways) {
    fit::Panes panes;
    for (fit::Pane pane : kPanes) {
        const int limit = panes.limit(pane);
        std::string line = "  Ширина";
        while (panes.widths(pane, line + "ж").front() <= limit)
            line += "ж";
        while (panes.widths(pane, line + "i").front() <= limit)
            line += "i";
        EXPECT_FALSE(scrollsSideways(panes, pane, line)) << fit::paneName(pane) << " " << limit;
        EXPECT_TRUE(scrollsSideways(panes, pane, line + "i"))
            << fit::paneName(pane) << " " << limit;
        // The measure that rewrapping uses agrees with the layout.
        EXPECT_EQ(panes.width(pane, line), panes.widths(pane, line).front());
    }
}

TEST(Panes, EachLineIsMeasuredAndTheLastLineBreakAddsNone) {
    fit::Panes panes;
    const std::vector<int> w = panes.widths(fit::Pane::Css, "a\r\n\r\nаааа\n");
    ASSERT_EQ(w.size(), 3u);
    EXPECT_GT(w[0], 0);
    EXPECT_EQ(w[1], 0);
    EXPECT_GT(w[2], 3 * w[0]);
}

TEST(Panes, FolderOrNameTellsThePane) {
    EXPECT_EQ(fit::paneOf("lib/Data/a.txt"), fit::Pane::Tag);
    EXPECT_EQ(fit::paneOf("lib/Data-CSS/a.txt"), fit::Pane::Css);
    EXPECT_EQ(fit::paneOf("lib/Dhtml/a.txt"), fit::Pane::Dhtml);
    EXPECT_EQ(fit::paneOf("lib/help.txt"), fit::Pane::Help);
    for (const char* other : {"lib/Тег.txt", "lib/CSS.txt", "lib/h.txt", "lib/Other/a.txt"})
        EXPECT_FALSE(fit::paneOf(other)) << other;
}

// ---- fitcheck ------------------------------------------------------------------------

struct Outcome {
    int status;
    std::string out;
};

Outcome fitcheck(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral(TEGOPLET_BINARY_DIR "/tools/fitcheck"), args);
    EXPECT_TRUE(p.waitForFinished(60000));
    return {p.exitCode(), p.readAllStandardOutput().toStdString()};
}

std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void write(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

class Fitcheck : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        QDir(dir.path()).mkpath("Data-CSS");
        write(css("wide.txt"), kWide);
        write(css("fits.txt"), "a — b\n\nНаследуется\n  Нет.\n");
    }
    std::string css(const std::string& name) const {
        return dir.path().toStdString() + "/Data-CSS/" + name;
    }

    static constexpr const char* kWide =
        "wide — пример\n\nНазначение\n  Очень длинная строка описания, которая никак не "
        "помещается в узкой панели окна CSS и требует прокрутки.\n\nПример\n"
        "  .box { margin: 0 auto; padding: 10px 20px; border: 1px solid #ccc; color: red; }\n";
    QTemporaryDir dir;
};

TEST_F(Fitcheck, ListsEachLineWiderThanItsPaneAndFails) {
    const Outcome run = fitcheck({QString::fromStdString(dir.path().toStdString())});
    EXPECT_EQ(run.status, 1);
    std::istringstream lines(run.out);
    std::vector<std::string> listed;
    for (std::string line; std::getline(lines, line);)
        listed.push_back(line);
    ASSERT_EQ(listed.size(), 2u) << run.out;
    const std::regex format(css("wide.txt") + ":4: ([0-9]+)/([0-9]+):   Очень длинная.*");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(listed[0], m, format)) << listed[0];
    EXPECT_GT(std::stoi(m[1]), std::stoi(m[2]));
    EXPECT_EQ(listed[1].rfind(css("wide.txt") + ":7: ", 0), 0u) << listed[1];

    EXPECT_EQ(fitcheck({QString::fromStdString(css("fits.txt"))}).status, 0);
}

TEST_F(Fitcheck, ReadsTheBuiltLibraryAsWindows1251) {
    std::string built = core::cp1251::encodeFromUtf8(kWide);
    write(css("wide.txt"), built);
    const Outcome run = fitcheck({QString::fromStdString(css("wide.txt"))});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find(":4: "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Очень длинная"), std::string::npos) << run.out;
}

TEST_F(Fitcheck, WrapRewrapsProseInPlaceAndListsTheCodeLeft) {
    const Outcome run = fitcheck({"--wrap", QString::fromStdString(css("wide.txt")),
                                  QString::fromStdString(css("fits.txt"))});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out.find(":4: "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("(code: wrap by hand): "
                           "  .box { margin: 0 auto; padding: 10px 20px;"),
              std::string::npos)
        << run.out;
    const std::string text = read(css("wide.txt"));
    EXPECT_EQ(text.rfind("wide — пример\n\nНазначение\n  Очень длинная строка описания,", 0), 0u)
        << text;
    EXPECT_NE(text.find(" прокрутки.\n\nПример\n  .box {"), std::string::npos) << text;
    EXPECT_EQ(read(css("fits.txt")), "a — b\n\nНаследуется\n  Нет.\n");
}

} // namespace
