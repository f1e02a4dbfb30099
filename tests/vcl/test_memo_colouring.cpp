#include "Support.h"

#include <QPalette>
#include <QTest>
#include <QWidget>
#include <Qsci/qscilexercss.h>
#include <Qsci/qscilexerhtml.h>
#include <vcl/Memo.h>

#include <cmath>
#include <set>
#include <string>

namespace {

using Sci = QsciScintillaBase;
using Html = QsciLexerHTML;

double luminance(QColor c) {
    auto channel = [](double v) {
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}
double contrast(QColor a, QColor b) {
    double x = luminance(a), y = luminance(b);
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}
// Scintilla gives colours as 0xBBGGRR.
QColor colour(long bgr) {
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

class MemoColouring : public testing::Test {
protected:
    MemoColouring() {
        window.resize(600, 300);
        memo = new vcl::TMemo(&window, "Memo2");
        memo->SetBounds(0, 0, 600, 300);
        memo->ScrollBars = vcl::ssBoth;
        memo->ColouringLimit = vcl::TMemo::kColouringLimit;
        memo->Colouring = true;
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    long send(unsigned int message, unsigned long w = 0, long l = 0) {
        return memo->SendScintilla(message, w, l);
    }
    void paint() { memo->viewport()->repaint(); }
    int styleOf(const std::string& piece, std::size_t nth = 0) {
        std::size_t at = std::string(memo->utf8Text()).find(piece);
        for (; nth > 0; --nth)
            at = std::string(memo->utf8Text()).find(piece, at + 1);
        return style(long(at));
    }
    int style(long at) { return int(send(Sci::SCI_GETSTYLEAT, at) & 0xFF); }
    bool styleBytes() {
        return (send(Sci::SCI_GETDOCUMENTOPTIONS) & Sci::SC_DOCUMENTOPTION_STYLES_NONE) == 0;
    }

    QWidget window;
    vcl::TMemo* memo;
};

// Every kind of text the page has, in the colour of its kind: HTML, the CSS of a style
// element, the JavaScript of a script element.
TEST_F(MemoColouring, ColoursEachKindOfText) {
    memo->Text = "<!-- заметка -->\r\n<p class=\"x\" id='y'>Текст &amp; ещё</p>\r\n"
                 "<style>\r\np.x { color: red } /* c */\r\n</style>\r\n"
                 "<script>var s = \"a\"; // c\r\n</script>\r\n";
    paint();
    const int css = 160;
    struct Row {
        std::string piece;
        int style;
    } rows[] = {
        {"заметка", Html::HTMLComment},
        {"p class", Html::Tag},
        {"class", Html::Attribute},
        {"\"x\"", Html::HTMLDoubleQuotedString},
        {"'y'", Html::HTMLSingleQuotedString},
        {"Текст", Html::Default},
        {"&amp;", Html::Entity},
        {"style>", Html::Tag},
        {"p.x", css + QsciLexerCSS::Tag},
        {"color", css + QsciLexerCSS::CSS1Property},
        {"red", css + QsciLexerCSS::Value},
        {"/* c", css + QsciLexerCSS::Comment},
        {"var", Html::JavaScriptKeyword},
        {"\"a\"", Html::JavaScriptDoubleQuotedString},
        {"// c", Html::JavaScriptCommentLine},
        {"</script", Html::Tag},
    };
    for (const Row& r : rows)
        EXPECT_EQ(styleOf(r.piece), r.style) << r.piece;
    EXPECT_TRUE(memo->Coloured());
    // Typing inside the style sheet styles it again as CSS, and what follows as before.
    const long at = long(std::string(memo->utf8Text()).find("p.x"));
    memo->SendScintilla(Sci::SCI_INSERTTEXT, static_cast<unsigned long>(at), "a, ");
    paint();
    EXPECT_EQ(styleOf("a, p.x"), css + QsciLexerCSS::Tag);
    EXPECT_EQ(styleOf("red"), css + QsciLexerCSS::Value);
    EXPECT_EQ(styleOf("var"), Html::JavaScriptKeyword);
}

// In the window's colours, light or dark, every style the colouring gives stands out from
// its background by at least 4.5:1 and keeps the memo's own font.
TEST_F(MemoColouring, ColoursAreReadableAndTheFontIsTheMemos) {
    const std::vector<int> styles = vcl::TMemo::colouringStyles();
    ASSERT_GT(styles.size(), 60u);
    QPalette dark = memo->palette();
    dark.setColor(QPalette::Base, QColor(0x1E, 0x1E, 0x1E));
    dark.setColor(QPalette::Text, QColor(0xE8, 0xE8, 0xE8));
    for (const QPalette& palette : {memo->palette(), dark}) {
        memo->setPalette(palette);
        memo->Text = "<p>x</p>";
        char family[256] = {}, own[256] = {};
        send(Sci::SCI_STYLEGETFONT, Sci::STYLE_DEFAULT, reinterpret_cast<long>(own));
        std::set<long> foregrounds;
        for (int style : styles) {
            const QColor fore = colour(send(Sci::SCI_STYLEGETFORE, style));
            const QColor back = colour(send(Sci::SCI_STYLEGETBACK, style));
            EXPECT_EQ(back, palette.color(QPalette::Base)) << style;
            EXPECT_GE(contrast(fore, back), 4.5)
                << "style " << style << " " << fore.name().toStdString();
            send(Sci::SCI_STYLEGETFONT, style, reinterpret_cast<long>(family));
            EXPECT_STREQ(family, own) << style;
            EXPECT_EQ(send(Sci::SCI_STYLEGETSIZEFRACTIONAL, style),
                      send(Sci::SCI_STYLEGETSIZEFRACTIONAL, Sci::STYLE_DEFAULT))
                << style;
            EXPECT_EQ(send(Sci::SCI_STYLEGETWEIGHT, style),
                      send(Sci::SCI_STYLEGETWEIGHT, Sci::STYLE_DEFAULT));
            EXPECT_FALSE(send(Sci::SCI_STYLEGETITALIC, style));
            foregrounds.insert(send(Sci::SCI_STYLEGETFORE, style));
        }
        EXPECT_GE(foregrounds.size(), 6u)
            << "tags, attributes, values, comments, entities, keywords";
    }
}

// A document over the limit opens plain, without style bytes, and can be coloured all the
// same, keeping its text, caret and state; a plain text pane never keeps style bytes.
TEST_F(MemoColouring, DocumentsOverTheLimitOpenPlain) {
    memo->ColouringLimit = 1000;
    std::string text;
    while (text.size() < 2000)
        text += "<b>жирный</b>\r\n";
    memo->Text = text;
    EXPECT_FALSE(styleBytes());
    EXPECT_FALSE(memo->Coloured());
    EXPECT_TRUE(memo->OverColouringLimit());
    memo->SendScintilla(Sci::SCI_SETSEL, 40, 33);
    memo->Modified = true;
    memo->ColourAnyway();
    paint();
    EXPECT_TRUE(styleBytes());
    EXPECT_TRUE(memo->Coloured());
    EXPECT_FALSE(memo->OverColouringLimit());
    EXPECT_EQ(std::string(memo->utf8Text()), text);
    EXPECT_EQ(send(Sci::SCI_GETANCHOR), 40);
    EXPECT_EQ(send(Sci::SCI_GETCURRENTPOS), 33);
    EXPECT_TRUE(memo->Modified);
    EXPECT_EQ(styleOf("b>"), Html::Tag);
    // Off, the same document shows plain; on again, coloured, without being made anew.
    memo->Colouring = false;
    paint();
    EXPECT_EQ(styleOf("b>"), Html::Default);
    memo->Colouring = true;
    paint();
    EXPECT_EQ(styleOf("b>"), Html::Tag);
    memo->Text = "<b>x</b>";
    EXPECT_TRUE(styleBytes());

    vcl::TMemo plain(&window, "Memo1");
    plain.Text = "<b>x</b>";
    plain.viewport()->repaint();
    EXPECT_FALSE((plain.SendScintilla(Sci::SCI_GETDOCUMENTOPTIONS) &
                  Sci::SC_DOCUMENTOPTION_STYLES_NONE) == 0);
    EXPECT_FALSE(plain.Coloured());
}

// Going far into a document styles what comes on screen and nothing before it; the styling
// from the start follows in the background and puts right what the text above changes, here
// a script that is still open where the view is.
TEST_F(MemoColouring, StylesWhatIsShownAndCatchesUpBehind) {
    std::string text = "<p>начало</p>\r\n<script>\r\n";
    while (text.size() < (3u << 20))
        text += "var x = 1; // строка сценария с комментарием в конце\r\n";
    const std::size_t middle = text.find("var", text.size() / 2);
    text += "var last = 2;\r\n";
    memo->Text = text;
    paint();
    const long last = long(text.rfind("var last"));
    EXPECT_EQ(style(long(text.find("var"))), Html::JavaScriptKeyword);
    EXPECT_EQ(style(long(middle)), 0) << "styled only as far as the screen";
    memo->setFocus();
    QTest::keyClick(memo, Qt::Key_End, Qt::ControlModifier);
    paint();
    EXPECT_EQ(style(long(middle)), 0) << "nothing between was styled";
    // Until the styling from the start arrives, the last line is taken to be HTML text.
    EXPECT_EQ(style(last), Html::Default);
    for (int i = 0; i < 2000 && style(last) != Html::JavaScriptKeyword; ++i) {
        QCoreApplication::processEvents();
        paint();
    }
    EXPECT_EQ(style(last), Html::JavaScriptKeyword);
    EXPECT_EQ(style(long(middle)), Html::JavaScriptKeyword);
}

} // namespace
