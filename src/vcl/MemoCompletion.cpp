// The memo's part in the reference at hand while writing: QScintilla's list of words to
// complete what is typed, a note beside the current word, a note under the caret, and keys
// that the memo answers ahead of its window.
#include "Application.h"
#include "Memo.h"
#include "MemoAccessibility.h"

#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <map>
#include <optional>

namespace vcl {

namespace {

using Sci = QsciScintillaBase;

// The list's words are joined by a byte that no word holds, and its type marks, which this
// list never uses, by another.
constexpr char kSeparator = '\n';
constexpr char kTypeMark = '\x1e';
constexpr int kRowsShown = 8;
constexpr int kNoteShownMs = 4000;

// A small window that shows a text beside what it is about, as a tool tip would, without
// ever taking the focus.
QLabel* makeTip(TMemo* memo, const char* name) {
    auto* tip = new QLabel(memo, Qt::ToolTip | Qt::BypassGraphicsProxyWidget);
    tip->setObjectName(QString::fromLatin1(name));
    tip->setAttribute(Qt::WA_ShowWithoutActivating);
    tip->setFocusPolicy(Qt::NoFocus);
    tip->setForegroundRole(QPalette::ToolTipText);
    tip->setBackgroundRole(QPalette::ToolTipBase);
    tip->setAutoFillBackground(true);
    tip->setFrameStyle(QFrame::Box | QFrame::Plain);
    tip->setMargin(3);
    tip->setWordWrap(true);
    tip->setTextFormat(Qt::PlainText);
    tip->setFont(memo->font());
    tip->hide();
    return tip;
}

// Sizes a tip to its text, no wider than about fifty characters.
void fit(QLabel* tip) {
    const QFontMetrics metrics(tip->font());
    const int frame = 2 * (tip->frameWidth() + tip->margin());
    const int most = metrics.averageCharWidth() * 50;
    // A character to spare: the label lays its text out in fractions of a pixel.
    const int width =
        std::min(most, metrics.horizontalAdvance(tip->text()) + frame + metrics.averageCharWidth());
    tip->setFixedWidth(width);
    tip->setFixedHeight(tip->heightForWidth(width));
}

QRect screenOf(QWidget* widget, QPoint at) {
    QScreen* screen = QGuiApplication::screenAt(at);
    if (!screen)
        screen = widget->screen();
    return screen ? screen->availableGeometry() : QRect(at, QSize(1 << 20, 1 << 20));
}

} // namespace

class MemoOffer : public QObject {
public:
    explicit MemoOffer(TMemo* memo) : QObject(memo), memo_(memo) {
        connect(memo, &Sci::SCN_CHARADDED, this, [this](int) { typed_ = true; });
        connect(memo, &Sci::SCN_AUTOCCHARDELETED, this, [this] { typed_ = true; });
        connect(memo, &Sci::SCN_AUTOCCANCELLED, this, [this] {
            if (!reshowing_)
                closed();
        });
        connect(memo, &Sci::SCN_AUTOCCOMPLETED, this,
                [this](const char*, int, int, int) { closed(); });
        // A click or a scroll moves the caret or the text from under the note.
        connect(memo, &Sci::SCN_UPDATEUI, this, [this](int) {
            if (!noting_.isEmpty() && (send(Sci::SCI_GETCURRENTPOS) != notedAt_ ||
                                       send(Sci::SCI_GETFIRSTVISIBLELINE) != notedTop_))
                hideNote();
        });
        hideNote_.setSingleShot(true);
        connect(&hideNote_, &QTimer::timeout, this, [this] { hideNote(); });
    }

    void show(std::size_t typed, std::vector<std::string> words,
              std::function<std::string(std::size_t)> note) {
        if (words.empty()) {
            close();
            return;
        }
        std::string joined;
        for (std::string& word : words) {
            std::erase_if(word, [](char c) { return c == kSeparator || c == kTypeMark; });
            if (!joined.empty())
                joined += kSeparator;
            joined += word;
        }
        words_ = std::move(words);
        note_ = std::move(note);
        send(Sci::SCI_AUTOCSETSEPARATOR, kSeparator);
        send(Sci::SCI_AUTOCSETTYPESEPARATOR, kTypeMark);
        send(Sci::SCI_AUTOCSETIGNORECASE, 1);
        send(Sci::SCI_AUTOCSETCASEINSENSITIVEBEHAVIOUR,
             Sci::SC_CASEINSENSITIVEBEHAVIOUR_IGNORECASE);
        // In the order given, which is not Scintilla's own.
        send(Sci::SCI_AUTOCSETORDER, Sci::SC_ORDER_CUSTOM);
        // Never put in a word unasked, and stay open where the typed letters match none in
        // Scintilla's sense of case (its own ignores the case of Latin letters only).
        send(Sci::SCI_AUTOCSETCHOOSESINGLE, 0);
        send(Sci::SCI_AUTOCSETAUTOHIDE, 0);
        send(Sci::SCI_AUTOCSETDROPRESTOFWORD, 1);
        // Backspace may take the typed letters back to fewer than the list began with.
        send(Sci::SCI_AUTOCSETCANCELATSTART, 0);
        send(Sci::SCI_AUTOCSETMAXHEIGHT, kRowsShown);
        // Scintilla shows a new list in a new window and lets the old one go only once back
        // in the event loop: until then it would still be on the screen.
        reshowing_ = true;
        letListGo();
        if (send(Sci::SCI_AUTOCACTIVE))
            send(Sci::SCI_AUTOCCANCEL);
        memo_->SendScintilla(Sci::SCI_AUTOCSHOW, static_cast<unsigned long>(typed), joined.c_str());
        reshowing_ = false;
        for (QListWidget* list : memo_->findChildren<QListWidget*>(Qt::FindDirectChildrenOnly))
            if (list->isVisible())
                list_ = list;
        if (!list_ || !send(Sci::SCI_AUTOCACTIVE)) {
            closed();
            return;
        }
        list_->setAccessibleName(QStringLiteral("Подсказки"));
        if (list_->currentRow() < 0)
            list_->setCurrentRow(0);
        connect(list_, &QListWidget::currentRowChanged, this, [this] { describe(); });
        describe();
    }

    void close() {
        if (send(Sci::SCI_AUTOCACTIVE))
            send(Sci::SCI_AUTOCCANCEL);
        closed();
    }

    void showNote(const QString& text) {
        if (!tip_)
            tip_ = makeTip(memo_, "Note");
        tip_->setText(text);
        fit(tip_);
        const long caret = send(Sci::SCI_GETCURRENTPOS);
        const int x =
            static_cast<int>(memo_->SendScintilla(Sci::SCI_POINTXFROMPOSITION, 0UL, caret));
        const int y =
            static_cast<int>(memo_->SendScintilla(Sci::SCI_POINTYFROMPOSITION, 0UL, caret));
        const int line = static_cast<int>(memo_->SendScintilla(
            Sci::SCI_TEXTHEIGHT,
            static_cast<unsigned long>(
                send(Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(caret)))));
        QPoint at = memo_->viewport()->mapToGlobal(QPoint(x, y + line));
        const QRect screen = screenOf(memo_, at);
        at.setX(std::clamp(at.x(), screen.left(),
                           std::max(screen.left(), screen.right() - tip_->width())));
        if (at.y() + tip_->height() > screen.bottom())
            at.setY(at.y() - line - tip_->height());
        tip_->move(at);
        tip_->show();
        noting_ = text;
        notedAt_ = caret;
        notedTop_ = send(Sci::SCI_GETFIRSTVISIBLELINE);
        tell();
        hideNote_.start(kNoteShownMs);
    }

    void hideNote() {
        hideNote_.stop();
        if (tip_)
            tip_->hide();
        if (noting_.isEmpty())
            return;
        noting_.clear();
        tell();
    }

    struct Taken {
        QKeySequence keys;
        std::function<bool()> wanted;
        std::function<void()> run;
    };
    std::vector<Taken> taken;

    const Taken* takenFor(const QKeyEvent* event) const {
        const QKeySequence pressed(
            QKeyCombination(event->modifiers() & ~Qt::KeypadModifier, Qt::Key(event->key())));
        for (const Taken& t : taken)
            if (t.keys == pressed)
                return &t;
        return nullptr;
    }

    // Whether the last event typed or, in an offer, deleted a character; cleared as read.
    bool typed() { return std::exchange(typed_, false); }

    bool shown() const { return send(Sci::SCI_AUTOCACTIVE) != 0; }

    std::string current() const {
        QListWidgetItem* item = shown() && list_ ? list_->currentItem() : nullptr;
        return item ? item->text().toStdString() : std::string();
    }

private:
    long send(unsigned int message, unsigned long w = 0, long l = 0) const {
        return memo_->SendScintilla(message, w, l);
    }
    long send(unsigned int message, char w) const {
        return memo_->SendScintilla(message,
                                    static_cast<unsigned long>(static_cast<unsigned char>(w)));
    }
    long send(unsigned int message, int w) const {
        return memo_->SendScintilla(message, static_cast<unsigned long>(w));
    }

    // The current word's note, beside the list and in the memo's description.
    void describe() {
        if (!list_)
            return;
        const int row = list_->currentRow();
        QListWidgetItem* item = row >= 0 ? list_->item(row) : nullptr;
        if (!item) {
            if (noteTip_)
                noteTip_->hide();
            describing_.clear();
            tell();
            return;
        }
        const std::string word = item->text().toStdString();
        auto cached = notes_.find(word);
        if (cached == notes_.end()) {
            std::string text;
            auto at = std::find(words_.begin(), words_.end(), word);
            if (note_ && at != words_.end())
                dispatch([&] { text = note_(static_cast<std::size_t>(at - words_.begin())); });
            cached = notes_.emplace(word, QString::fromStdString(text)).first;
        }
        const QString& note = cached->second;
        item->setData(Qt::AccessibleDescriptionRole, note);
        if (!noteTip_)
            noteTip_ = makeTip(memo_, "OfferNote");
        if (note.isEmpty()) {
            noteTip_->hide();
        } else {
            noteTip_->setText(note);
            fit(noteTip_);
            const QRect list = list_->frameGeometry();
            const QRect screen = screenOf(list_, list.topRight());
            QPoint at(list.right() + 1, list.top());
            if (at.x() + noteTip_->width() > screen.right() + 1)
                at.setX(std::max(screen.left(), list.left() - noteTip_->width()));
            at.setY(
                std::max(screen.top(), std::min(at.y(), screen.bottom() + 1 - noteTip_->height())));
            noteTip_->move(at);
            noteTip_->show();
        }
        // A definition begins with its name; a word without one is read out alone.
        describing_ = note.startsWith(item->text()) ? note
                      : note.isEmpty()              ? item->text()
                                                    : item->text() + QStringLiteral(" — ") + note;
        tell();
    }

    void letListGo() {
        if (!list_)
            return;
        disconnect(list_, nullptr, this, nullptr);
        list_->hide();
        list_ = nullptr;
    }

    void closed() {
        letListGo();
        words_.clear();
        note_ = {};
        notes_.clear();
        if (noteTip_)
            noteTip_->hide();
        if (describing_.isEmpty())
            return;
        describing_.clear();
        tell();
    }

    // What a screen reader hears: the memo's description, which Qt announces as it changes.
    // Kept up only while one listens.
    void tell() {
        const QString now = !noting_.isEmpty() ? noting_ : describing_;
        if (!memo_->accessibility()->active() && !told_)
            return;
        if (!told_) {
            own_ = memo_->accessibleDescription();
            told_ = true;
        }
        memo_->setAccessibleDescription(now.isEmpty() ? own_ : now);
        if (now.isEmpty())
            told_ = false;
    }

    TMemo* memo_;
    QPointer<QListWidget> list_;
    std::vector<std::string> words_;
    std::function<std::string(std::size_t)> note_;
    std::map<std::string, QString> notes_;
    QLabel* noteTip_ = nullptr;
    QLabel* tip_ = nullptr;
    QTimer hideNote_;
    QString describing_, noting_, own_;
    long notedAt_ = -1, notedTop_ = -1;
    bool told_ = false;
    bool reshowing_ = false;
    bool typed_ = false;
};

void TMemo::setUpOffers() { offer_ = new MemoOffer(this); }

// Nothing of the offers hears the editor that is going.
void TMemo::tearDownOffers() {
    delete offer_;
    offer_ = nullptr;
}

TMemo::TextAtCaret TMemo::textAtCaret(std::size_t before, std::size_t after) {
    const auto caret = static_cast<std::size_t>(SendScintilla(SCI_GETCURRENTPOS));
    const auto length = static_cast<std::size_t>(SendScintilla(SCI_GETLENGTH));
    std::size_t from = caret > before ? caret - before : 0;
    const std::size_t to = std::min(length, caret + std::min(after, length));
    // Only the stretch asked for is made contiguous: the gap Scintilla keeps in its text
    // moves by no more than that.
    const char* text = to > from ? reinterpret_cast<const char*>(SendScintilla(
                                       SCI_GETRANGEPOINTER, from, static_cast<long>(to - from)))
                                 : nullptr;
    if (!text)
        return {{}, 0};
    std::string_view stretch(text, to - from);
    // Not in the middle of a character.
    while (from < caret && (static_cast<unsigned char>(stretch.front()) & 0xC0) == 0x80) {
        stretch.remove_prefix(1);
        ++from;
    }
    return {stretch, caret - from};
}

void TMemo::ShowOffer(std::size_t typed, std::vector<std::string> words,
                      std::function<std::string(std::size_t)> note) {
    offer_->show(typed, std::move(words), std::move(note));
}

void TMemo::CloseOffer() { offer_->close(); }
bool TMemo::OfferShown() const { return offer_->shown(); }
std::string TMemo::OfferedWord() const { return offer_->current(); }
void TMemo::ShowCaretNote(const std::string& utf8) {
    offer_->showNote(QString::fromStdString(utf8));
}

void TMemo::TakeKey(const std::string& shortCut, std::function<bool()> wanted,
                    std::function<void()> run) {
    offer_->taken.push_back(
        {QKeySequence(QString::fromStdString(shortCut), QKeySequence::PortableText),
         std::move(wanted), std::move(run)});
}

bool TMemo::offerEvent(QEvent* event) {
    if (!offer_)
        return QsciScintilla::event(event);
    switch (event->type()) {
    case QEvent::ShortcutOverride: {
        auto* key = static_cast<QKeyEvent*>(event);
        if (const MemoOffer::Taken* t = offer_->takenFor(key)) {
            bool wanted = false;
            dispatch([&] { wanted = t->wanted && t->wanted(); });
            if (wanted) {
                event->accept();
                return true;
            }
        }
        break;
    }
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        offer_->hideNote();
        if (const MemoOffer::Taken* t = offer_->takenFor(key)) {
            bool wanted = false;
            dispatch([&] { wanted = t->wanted && t->wanted(); });
            if (wanted) {
                std::function<void()> run = t->run;
                dispatch([&] {
                    if (run)
                        run();
                });
                event->accept();
                return true;
            }
        }
        // With an offer shown, Tab puts the word in, as Enter does; Shift+Tab closes the
        // offer and moves the focus back as ever.
        const auto mods =
            key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
        if (offer_->shown() && key->key() == Qt::Key_Tab && mods == Qt::NoModifier) {
            SendScintilla(SCI_AUTOCCOMPLETE);
            event->accept();
            return true;
        }
        if (offer_->shown() && key->key() == Qt::Key_Backtab)
            offer_->close();
        break;
    }
    case QEvent::FocusOut:
        offer_->hideNote();
        break;
    default:
        break;
    }
    const bool typing = event->type() == QEvent::KeyPress || event->type() == QEvent::InputMethod;
    if (typing)
        offer_->typed();
    const bool handled = QsciScintilla::event(event);
    // Once Scintilla is done with the key: its own handling of an offer must never meet a
    // list that a handler closed or replaced under it.
    if (typing && offer_->typed())
        raiseEvent(OnTyped, this);
    return handled;
}

} // namespace vcl
