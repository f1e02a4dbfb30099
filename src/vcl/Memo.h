#pragma once

#include "Controls.h"
#include "ScintillaDocument.h"

#include <core/Encoding.h>
#include <core/Text.h>
#include <core/TextSearch.h>

#include <Qsci/qsciscintilla.h>

namespace core::fs {
class FileReader;
}
class QAction;
class QMenu;
class QsciLexerCSS;
class QsciLexerHTML;
class QTimer;

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vcl {

class TMemo;
class MemoAccessibility;
class MemoNote;
class MemoOffer;

// A command that an addition to the editor puts on a pane: an item of the pane's context
// menu, after its standard ones, and a key that works while the pane's window is active.
// A command with no caption is a separator.
struct TMemoCommand {
    std::string Caption{};             // UTF-8
    std::string ShortCut{};            // portable key text such as "Ctrl+F"; empty for none
    std::string SubMenu{};             // commands naming one submenu go into it, in the order added
    std::string RadioGroup{};          // the checked commands of one group are exclusive choices
    std::function<bool()> Checked{};   // set: a check item showing this state
    std::function<bool()> Enabled{};   // unset: always enabled
    std::function<void()> OnExecute{}; // runs through dispatch
    std::function<std::string()> CaptionNow{}; // set: the caption as it reads now (UTF-8)
};

// The memo's text as a whole: read from and written to files as Windows-1251 with CR LF, or,
// for a document, in the encoding the document carries.
using TEncoding = core::encoding::Encoding;

class TMemoLines {
public:
    explicit TMemoLines(TMemo* memo);
    TMemoLines(const TMemoLines&) = delete;
    TMemoLines& operator=(const TMemoLines&) = delete;

    // Replaces the whole text with the file's, line breaks made CR LF and cut at the first
    // NUL, in one step and not at all when it would not change. The text is untouched when
    // the file cannot be opened or does not fit ("Text exceeds memo capacity").
    void LoadFromFile(std::string_view path);
    // Writes the text byte for byte as Windows-1251; the memo is not changed.
    void SaveToFile(std::string_view path) const;
    // LoadFromFile as one step that the memo's undo takes back (see TMemo::undoReplacement).
    void LoadFromFileUndoably(std::string_view path);
    void Clear();

    // A document: the encoding is decided from the file's bytes (see core/Encoding.h) and
    // kept as Encoding, its text shown with its own line breaks, and a new line takes the
    // first of them. Windows-1251 follows LoadFromFile's rule, and a text cut at a NUL says
    // so in a note, naming the offset and the bytes not shown. Fails as LoadFromFile does.
    void LoadDocument(std::string_view path);
    void LoadDocumentUndoably(std::string_view path);
    // Writes the text in Encoding, byte for byte in UTF-8 and UTF-16 (a mark where the
    // encoding has one); a note tells how many characters Windows-1251 took as references.
    void SaveDocument(std::string_view path);

    // UTF-8
    Property<TMemoLines, std::string> Text{this, &TMemoLines::readText, &TMemoLines::writeText};
    // The encoding the next SaveDocument writes.
    Property<TMemoLines, TEncoding> Encoding{this, &TMemoLines::readEncoding,
                                             &TMemoLines::writeEncoding};

private:
    std::string readText() const;
    void writeText(std::string v);
    TEncoding readEncoding() const;
    void writeEncoding(TEncoding v);
    void loadWindows1251(core::fs::FileReader& file, std::string_view path);
    void loadUtf8(core::fs::FileReader& file, std::size_t size, TEncoding encoding);
    void loadUtf16(core::fs::FileReader& file, TEncoding encoding);

    TMemo* memo_;
};

// Every multi-line text pane: a plain text field on QScintilla, holding UTF-8 with CR LF.
// No lexer, margins, folding, auto-indent or tab insertion; Tab moves the focus.
class TMemo : public QsciScintilla, public TControl {
    Q_OBJECT
public:
    TMemo(QWidget* parent, const char* name);
    ~TMemo() override;

private:
    std::unique_ptr<TMemoLines> lines_;

public:
    TMemoLines* const Lines;
    // UTF-8
    Property<TMemo, std::string> Text{this, &TMemo::readText, &TMemo::writeText};
    Property<TMemo, TScrollStyle> ScrollBars{this, &TMemo::readScrollBars, &TMemo::writeScrollBars};
    Property<TMemo, bool> WordWrap{this, &TMemo::readWordWrap, &TMemo::writeWordWrap};
    Property<TMemo, bool> ReadOnly{this, &TMemo::readReadOnly, &TMemo::writeReadOnly};
    // Whether the text has changed since Modified was last cleared: typed into, or a
    // replacement taken back. Undoing the typing back to that point clears it again.
    Property<TMemo, bool> Modified{this, &TMemo::readModified, &TMemo::writeModified};

    void SelectAll();
    void Clear();

    // Adds a command after those added before; see TMemoCommand.
    void AddCommand(TMemoCommand command);
    // Opens the commands of one submenu as a menu of their own at the caret.
    void PopupSubMenu(const std::string& name);
    // A key that does that from anywhere in the pane's window; the submenu's item shows it.
    void SubMenuShortCut(const std::string& name, const std::string& shortCut);

    // A note in a strip along the pane's bottom edge, for what a load or a save has to tell:
    // it takes no room from the text and reaches a screen reader as a notification. It stays
    // until the next note, the next load or save of a document, Esc in the pane or a click.
    void ShowNote(const std::string& text); // UTF-8
    void HideNote();
    std::string Note() const; // empty while none is shown

    // The encoding of the text as a document (see TMemoLines::LoadDocument); a screen reader
    // hears it as the pane's description once the pane holds a document.
    TEncoding encoding() const { return encoding_; }
    void setEncoding(TEncoding encoding);

    // The text without a copy; valid until the text next changes.
    std::string_view utf8Text() const;
    // Replaces the whole text in one step, leaving nothing to undo.
    void setUtf8Text(const std::string& text);

    // Whether the text is already the normalised text of what read gives, of those sizes.
    bool holdsText(const core::text::ReadPiece& read, const core::text::Sizes& sizes) const;
    // Replaces the whole text with the normalised text of what read gives in one step,
    // leaving nothing to undo; decoded straight into the pane, with no copy of the whole.
    // When reading fails, the old text stays.
    void takeText(const core::text::ReadPiece& read, const core::text::Sizes& sizes);
    // The same for a text of bytes bytes of UTF-8 that pieces hands, one at a time, to the
    // function it is given (which returns false to stop it).
    using Pieces = std::function<void(const std::function<bool(std::string_view)>& take)>;
    bool holdsText(std::size_t bytes, const Pieces& pieces) const;
    void takeText(std::size_t bytes, const Pieces& pieces);
    // A new line typed takes this break.
    void useLineBreak(core::encoding::LineBreak lineBreak);

    MemoAccessibility* accessibility() const { return access_.get(); }

    // The most characters the memo takes from a file. Tests shrink it.
    std::size_t capacity() const { return capacity_; }
    void setCapacity(std::size_t characters) { capacity_ = characters; }
    static constexpr std::size_t kDefaultCapacity = 0x7FFFFFFE;

    // A replacement of the whole text, kept as one step outside the editing history (which
    // would copy the whole new text): the text that was there, nothing when it was empty.
    // Undo reaches it once the history has nothing left to undo; redo brings the replacement
    // back until something is typed.
    void replaceUndoably(const std::function<void()>& replace);
    bool undoReplacement();
    bool redoReplacement();
    bool canUndoReplacement() const;

    // --- The reference at hand while writing (MemoCompletion.cpp) ---
    // Raised, through dispatch, once a key has typed a character into the memo, and once one
    // has deleted a character while an offer is shown.
    TNotifyEvent OnTyped;
    // The text around the caret, without a copy: at most before bytes ahead of it and after
    // bytes past it, starting at a whole character; caret is where it is in text. Valid
    // until the text next changes. Cut around the caret, it costs the same anywhere in any
    // document.
    struct TextAtCaret {
        std::string_view text;
        std::size_t caret;
    };
    TextAtCaret textAtCaret(std::size_t before, std::size_t after);
    // Offers words (UTF-8) to complete the typed bytes before the caret, in QScintilla's list
    // under the caret, with a note beside the current word: note(i) for words[i], asked for
    // when it becomes the current one and kept while the offer is shown. The memo keeps the
    // focus and typing goes on into it. Enter, Tab or a double-click puts the current word in
    // place of what is typed (and of the rest of the word after the caret), Esc closes; a
    // screen reader hears the current word and its note as the memo's description. Words
    // already shown are replaced.
    void ShowOffer(std::size_t typed, std::vector<std::string> words,
                   std::function<std::string(std::size_t)> note);
    void CloseOffer();
    bool OfferShown() const;
    // The current word of the offer shown (UTF-8), or nothing.
    std::string OfferedWord() const;
    // A short note under the caret, without a box to close: gone at the next key, a click
    // or after a few seconds; a screen reader hears it as the memo's description.
    void ShowCaretNote(const std::string& utf8);
    // A key that the memo answers itself while it has the focus, ahead of the window's
    // shortcut for the same key, whenever wanted() says so at that moment; otherwise the key
    // goes on as before. Both run through dispatch.
    void TakeKey(const std::string& shortCut, std::function<bool()> wanted,
                 std::function<void()> run);

    // The wrapping the memo has on screen. A hidden memo wraps nothing yet: wrapping a long
    // text line by line is the one costly part of loading it, and is left until it is shown.
    WrapMode wrapModeOnScreen() const { return wraps_ ? WrapWord : WrapNone; }

protected:
    bool event(QEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    std::string readText() const { return std::string(utf8Text()); }
    void writeText(std::string v) { setUtf8Text(v); }
    TScrollStyle readScrollBars() const { return scrollBars_; }
    void writeScrollBars(TScrollStyle v);
    bool readWordWrap() const { return wordWrap_; }
    void writeWordWrap(bool v);
    bool readReadOnly() const { return isReadOnly(); }
    void writeReadOnly(bool v) { setReadOnly(v); }
    bool readModified() const;
    void writeModified(bool v);
    void applyWrap();
    void keepScrollBars();
    void showSelection(bool shown);
    template <typename Fill> void replaceDocument(std::size_t bytes, Fill fill);

    TScrollStyle scrollBars_ = ssNone;
    bool wordWrap_ = true;
    bool wraps_ = false;
    std::size_t capacity_ = kDefaultCapacity;
    void showKept(ScintillaDocument& kept, ScintillaDocument& slot);

    ScintillaDocument replaced_;  // the document before the replacement, while it can be undone
    ScintillaDocument replacing_; // the replacement, while it can be redone
    bool replacingWasClean_ = false;
    bool forcedModified_ = false;
    std::unique_ptr<MemoAccessibility> access_;

    friend class TMemoLines;
    void placeNote();
    MemoNote* note_ = nullptr;
    TEncoding encoding_ = TEncoding::Windows1251;
    TEncoding replacedEncoding_ = TEncoding::Windows1251;  // of the text replaced_ holds
    TEncoding replacingEncoding_ = TEncoding::Windows1251; // of the text replacing_ holds
    bool holdsDocument_ = false;

    struct Command {
        TMemoCommand given;
        QAction* action;
    };
    void refreshCommands();
    void addCommandsTo(QMenu& menu);
    std::vector<Command> commands_;
    std::vector<std::pair<std::string, QAction*>> subMenuKeys_;

    // What MemoCompletion.cpp keeps: made with the memo, one of its children.
    friend class MemoOffer;
    MemoOffer* offer_ = nullptr;
    void setUpOffers();
    void tearDownOffers();
    // The pane's events as the offer sees them, before and after Scintilla's own handling.
    bool offerEvent(QEvent* event);

    // --- Finding, replacing and going to a line (MemoSearch.cpp) ---
    // Positions are byte offsets in the UTF-8 text.
public:
    struct TMatch {
        long start = -1; // -1: no match anywhere
        long end = -1;
        bool wrapped = false; // found only past the end (or the start) of the text
    };
    // The first match at or after from, or going back the last that ends by from; where
    // there is none, the search goes on from the other end of the text.
    TMatch FindMatch(const core::search::Pattern& pattern, long from, bool forward) const;
    // Matches that start in from..to, counted without overlaps from the first; resume, where
    // given, is where counting goes on: the end of the last match, or to.
    std::size_t CountMatches(const core::search::Pattern& pattern, long from, long to,
                             long* resume = nullptr) const;
    // Selects a match, caret at its end, and shows it: a match off screen is brought to the
    // middle of it. While the memo does not have the focus, where its selection is not seen,
    // the match is marked all the same.
    void ShowMatch(long start, long end);
    void ClearMatchMark();
    // Replaces start..end with text as one step of the history, selecting what was put in.
    void ReplaceRange(long start, long end, const std::string& text);
    // Replaces every match in one step of the history; the caret's line stays where it is on
    // the screen. Returns how many were replaced.
    std::size_t ReplaceAll(const core::search::Pattern& pattern, const std::string& text);
    long SelectionStart() const;
    long SelectionEnd() const;
    long TextLength() const;
    // Lines counted from 1.
    int LineCount() const;
    int CaretLine() const;
    void GoToLine(int line);

private:
    void selectShown(long start, long end);
    long markStart_ = -1, markEnd_ = -1;

    // --- HTML colouring (MemoColouring.cpp) ---
    // Tags, attribute names and values, comments, entities, and the CSS and JavaScript within,
    // by Scintilla's own lexers, in the memo's font, in colours that stand out from its
    // background. Text is styled as it comes into view, never the whole document at once.
public:
    // Documents of up to ColouringLimit bytes of UTF-8 can be coloured; 0, as for a plain
    // text pane, keeps every document free of style bytes.
    Property<TMemo, std::size_t> ColouringLimit{this, &TMemo::readColouringLimit,
                                                &TMemo::writeColouringLimit};
    static constexpr std::size_t kColouringLimit = std::size_t(8) << 20;
    // Whether documents within the limit are coloured.
    Property<TMemo, bool> Colouring{this, &TMemo::readColouring, &TMemo::writeColouring};
    bool Coloured() const;
    // The document is plain because it is larger than the limit.
    bool OverColouringLimit() const;
    // Colours a document larger than the limit all the same: it is made again with room for
    // its styles, which starts its editing history afresh.
    void ColourAnyway();
    // The styles that colouring can give text.
    static std::vector<int> colouringStyles();

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    std::size_t readColouringLimit() const { return colouringLimit_; }
    void writeColouringLimit(std::size_t v);
    bool readColouring() const { return colouring_; }
    void writeColouring(bool v);
    bool hasStyleBytes() const;
    bool wantsStyleBytes(std::size_t bytes) const;
    void remakeEmptyDocument();
    // Replaces the whole text with a copy of text (which may be the memo's own), as
    // setUtf8Text does.
    void copyIntoNewDocument(std::string_view text);
    void setUpLexing();
    void applyColours();
    void styleForPaint();
    void noteChanges();
    // Takes note of changes at once, where the memo is about to scroll after making them.
    void settleStyling();
    std::pair<long, long> linesShown() const;
    long lineStartOf(long position) const;
    void styleRange(long from, long to);
    void colourStyleSheets(long from, long to);
    void catchUp();

    std::size_t colouringLimit_ = 0;
    bool colouring_ = false;
    bool lexing_ = false;      // the document on screen is being coloured
    bool forceStyles_ = false; // the next document gets style bytes whatever its size
    bool coloursSet_ = false;
    long exactTo_ = 0;                   // styled as a whole pass from the start would style it
    long shownFrom_ = -1, shownTo_ = -1; // styled on its own, from a guess
    QsciLexerHTML* html_ = nullptr;
    QsciLexerCSS* css_ = nullptr;
    std::unique_ptr<QsciScintilla> sheets_; // lexes style sheets on their own
    QTimer* catchUpTimer_ = nullptr;
};

} // namespace vcl
