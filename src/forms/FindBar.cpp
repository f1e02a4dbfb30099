#include "FindBar.h"

#include <algorithm>
#include <charconv>
#include <string>

using namespace vcl;

namespace {

// A count goes a slice of the text at a time, so that typing into the field never waits.
constexpr long kCountSlice = 2L << 20;

std::string number(std::size_t n) { return std::to_string(n); }

} // namespace

TFindBar::TFindBar(TMemo* memo) : TBarPanel(memo->parentWidget(), "FindBar"), memo_(memo) {
    Visible = false;
    Align = alBottom;
    AccessibleName = "Поиск";

    FindLabel = new TLabel(this, "FindLabel");
    FindLabel->Caption = "&Найти:";
    FindEdit = new TSearchEdit(this, "FindEdit");
    FindEdit->Width = 220;
    FindEdit->AccessibleName = "Найти";
    FindLabel->FocusControl = FindEdit;
    NextButton = new TButton(this, "NextButton");
    NextButton->Caption = "Найти &далее";
    PreviousButton = new TButton(this, "PreviousButton");
    PreviousButton->Caption = "Найти &ранее";
    MatchCaseBox = new TCheckBox(this, "MatchCaseBox");
    MatchCaseBox->Caption = "Учитывать р&егистр";
    WholeWordBox = new TCheckBox(this, "WholeWordBox");
    WholeWordBox->Caption = "&Слово целиком";

    ReplaceLabel = new TLabel(this, "ReplaceLabel");
    ReplaceLabel->Caption = "За&менить на:";
    ReplaceEdit = new TSearchEdit(this, "ReplaceEdit");
    ReplaceEdit->Width = 220;
    ReplaceEdit->AccessibleName = "Заменить на";
    ReplaceLabel->FocusControl = ReplaceEdit;
    ReplaceButton = new TButton(this, "ReplaceButton");
    ReplaceButton->Caption = "&Заменить";
    ReplaceAllButton = new TButton(this, "ReplaceAllButton");
    ReplaceAllButton->Caption = "Заменить &все";
    StartRowAt(ReplaceLabel);

    LineLabel = new TLabel(this, "LineLabel");
    LineLabel->Caption = "&Перейти к строке:";
    LineEdit = new TSearchEdit(this, "LineEdit");
    LineEdit->Width = 90;
    LineEdit->AccessibleName = "Перейти к строке";
    LineLabel->FocusControl = LineEdit;
    LineCountLabel = new TLabel(this, "LineCountLabel");
    GoButton = new TButton(this, "GoButton");
    GoButton->Caption = "Перейти";
    StartRowAt(LineLabel);

    // Last on whichever row is the last one shown.
    CloseButton = new TButton(this, "CloseButton");
    CloseButton->Caption = "Закрыть";
    StatusLabel = new TLabel(this, "StatusLabel");
    StatusLabel->Caption = "";

    // The two fields first, then what acts on them.
    TControl* order[] = {FindEdit,     ReplaceEdit,  NextButton,    PreviousButton,
                         MatchCaseBox, WholeWordBox, ReplaceButton, ReplaceAllButton,
                         LineEdit,     GoButton,     CloseButton};
    for (std::size_t i = 0; i < std::size(order); ++i)
        order[i]->TabOrder = static_cast<int>(i);

    CountTimer = new TTimer(this, "CountTimer");
    CountTimer->Enabled = false;
    CountTimer->Interval = 1;
    CountTimer->OnTimer = [this](TObject*) { countSome(); };

    FindEdit->OnChange = [this](TObject*) { findAsTyped(); };
    FindEdit->OnKeyDown = [this](TObject*, WORD& key, TShiftState shift) {
        if (key == VK_RETURN) {
            key = 0;
            (shift & ssShift) ? FindPrevious() : FindNext();
        }
    };
    ReplaceEdit->OnKeyDown = [this](TObject*, WORD& key, TShiftState) {
        if (key == VK_RETURN) {
            key = 0;
            replace();
        }
    };
    LineEdit->OnKeyDown = [this](TObject*, WORD& key, TShiftState) {
        if (key == VK_RETURN) {
            key = 0;
            goToLine();
        }
    };
    NextButton->OnClick = [this](TObject*) { FindNext(); };
    PreviousButton->OnClick = [this](TObject*) { FindPrevious(); };
    MatchCaseBox->OnClick = [this](TObject*) { findAsTyped(); };
    WholeWordBox->OnClick = [this](TObject*) { findAsTyped(); };
    CloseButton->OnClick = [this](TObject*) { CloseBar(); };
    ReplaceButton->OnClick = [this](TObject*) { replace(); };
    ReplaceAllButton->OnClick = [this](TObject*) { replaceAll(); };
    GoButton->OnClick = [this](TObject*) { goToLine(); };
    OnCancel = [this](TObject*) { CloseBar(); };
    showMode(Mode::Find);
    addCommands();
}

void TFindBar::addCommands() {
    memo_->AddCommand(
        {.Caption = "Найти…", .ShortCut = "Ctrl+F", .OnExecute = [this] { ShowFind(); }});
    memo_->AddCommand(
        {.Caption = "Найти далее", .ShortCut = "F3", .OnExecute = [this] { FindNext(); }});
    memo_->AddCommand({.Caption = "Найти ранее", .ShortCut = "Shift+F3", .OnExecute = [this] {
                           FindPrevious();
                       }});
    memo_->AddCommand(
        {.Caption = "Заменить…", .ShortCut = "Ctrl+H", .OnExecute = [this] { ShowReplace(); }});
    memo_->AddCommand({.Caption = "Перейти к строке…", .ShortCut = "Ctrl+G", .OnExecute = [this] {
                           ShowGoToLine();
                       }});
}

void TFindBar::showMode(Mode mode) {
    mode_ = mode;
    const bool finding = mode != Mode::GoToLine;
    for (TControl* c :
         std::initializer_list<TControl*>{FindLabel, FindEdit, NextButton, PreviousButton,
                                          MatchCaseBox, WholeWordBox, StatusLabel})
        c->Visible = finding;
    for (TControl* c : std::initializer_list<TControl*>{ReplaceLabel, ReplaceEdit, ReplaceButton,
                                                        ReplaceAllButton})
        c->Visible = mode == Mode::Replace;
    for (TControl* c : std::initializer_list<TControl*>{LineLabel, LineEdit, LineCountLabel})
        c->Visible = !finding;
    GoButton->Visible = !finding;
}

void TFindBar::ShowFind() { open(Mode::Find); }
void TFindBar::ShowReplace() { open(Mode::Replace); }

// The selection, when it lies within one line, is what the user wants to find.
void TFindBar::open(Mode mode) {
    const long start = memo_->SelectionStart(), end = memo_->SelectionEnd();
    if (!Visible || mode_ == Mode::GoToLine)
        origin_ = start;
    if (end > start && end - start <= 1000) {
        const std::string selected(memo_->utf8Text().substr(static_cast<std::size_t>(start),
                                                            static_cast<std::size_t>(end - start)));
        if (selected.find_first_of("\r\n") == std::string::npos &&
            selected != FindEdit->Text.get()) {
            origin_ = start;
            FindEdit->Text = selected;
        }
    }
    showMode(mode);
    Visible = true;
    FindEdit->SetFocus();
    FindEdit->selectAll();
}

void TFindBar::ShowGoToLine() {
    CountTimer->Enabled = false;
    memo_->ClearMatchMark();
    showMode(Mode::GoToLine);
    LineCountLabel->Caption = "из " + number(static_cast<std::size_t>(memo_->LineCount()));
    LineEdit->Text = number(static_cast<std::size_t>(memo_->CaretLine()));
    LineEdit->AccessibleDescription = LineCountLabel->Caption;
    Visible = true;
    LineEdit->SetFocus();
    LineEdit->selectAll();
}

void TFindBar::CloseBar() {
    CountTimer->Enabled = false;
    memo_->ClearMatchMark();
    Visible = false;
    memo_->SetFocus();
}

core::search::Pattern TFindBar::pattern() const {
    return core::search::Pattern(FindEdit->Text.get(), {.matchCase = MatchCaseBox->Checked,
                                                        .wholeWord = WholeWordBox->Checked});
}

void TFindBar::findAsTyped() {
    if (FindEdit->Text.get().empty()) {
        CountTimer->Enabled = false;
        memo_->ClearMatchMark();
        say("");
        return;
    }
    // Moved away from the match shown, the user starts a new search from there.
    if (memo_->SelectionStart() != shownStart_ || memo_->SelectionEnd() != shownEnd_)
        origin_ = memo_->SelectionStart();
    const long keep = origin_;
    find(origin_, true);
    origin_ = keep;
}

// F3 with nothing to find opens the bar for it; else the bar shows what it finds, and the
// focus stays where it is.
bool TFindBar::reveal() {
    if (FindEdit->Text.get().empty()) {
        ShowFind();
        return false;
    }
    if (!Visible || mode_ == Mode::GoToLine) {
        showMode(mode_ == Mode::GoToLine ? Mode::Find : mode_);
        Visible = true;
    }
    return true;
}

void TFindBar::FindNext() {
    if (reveal())
        find(memo_->SelectionEnd(), true);
}

void TFindBar::FindPrevious() {
    if (reveal())
        find(memo_->SelectionStart(), false);
}

void TFindBar::find(long from, bool forward) {
    const core::search::Pattern p = pattern();
    const TMemo::TMatch m = memo_->FindMatch(p, from, forward);
    if (m.start < 0) {
        CountTimer->Enabled = false;
        memo_->ClearMatchMark();
        shownStart_ = memo_->SelectionStart();
        shownEnd_ = memo_->SelectionEnd();
        say("Не найдено");
        return;
    }
    memo_->ShowMatch(m.start, m.end);
    shownStart_ = m.start;
    shownEnd_ = m.end;
    origin_ = m.start;
    startCounting(m.start,
                  m.wrapped ? forward ? "Поиск продолжен с начала. " : "Поиск продолжен с конца. "
                            : "");
}

void TFindBar::replace() {
    const core::search::Pattern p = pattern();
    if (p.empty())
        return;
    const long start = memo_->SelectionStart(), end = memo_->SelectionEnd();
    if (end - start == static_cast<long>(p.length()) &&
        p.matchesAt(memo_->utf8Text(), static_cast<std::size_t>(start))) {
        const std::string with = ReplaceEdit->Text;
        memo_->ReplaceRange(start, end, with);
        find(start + static_cast<long>(with.size()), true);
    } else {
        find(start, true);
    }
}

void TFindBar::replaceAll() {
    const core::search::Pattern p = pattern();
    if (p.empty())
        return;
    CountTimer->Enabled = false;
    const std::size_t replaced = memo_->ReplaceAll(p, ReplaceEdit->Text);
    say(replaced ? "Заменено: " + number(replaced) : "Не найдено");
}

void TFindBar::goToLine() {
    const std::string text = LineEdit->Text;
    int line = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), line);
    const int lines = memo_->LineCount();
    if (error != std::errc() || end != text.data() + text.size() || line < 1 || line > lines) {
        LineCountLabel->Caption =
            "Номер строки: от 1 до " + number(static_cast<std::size_t>(lines));
        LineEdit->AccessibleDescription = LineCountLabel->Caption;
        LineEdit->selectAll();
        return;
    }
    memo_->GoToLine(line);
    CloseBar();
}

void TFindBar::say(const std::string& status) {
    StatusLabel->Caption = status;
    FindEdit->AccessibleDescription = status;
}

void TFindBar::startCounting(long matchStart, const std::string& note) {
    counted_ = pattern();
    countedTo_ = 0;
    matchStart_ = matchStart;
    count_ = before_ = 0;
    countNote_ = note;
    CountTimer->Enabled = false;
    // A short text is counted at once; a long one goes on in slices between events.
    countSome();
    if (countedTo_ >= 0)
        CountTimer->Enabled = true;
}

void TFindBar::countSome() {
    if (countedTo_ < 0)
        return;
    const long length = memo_->TextLength();
    const long end = std::min(length, countedTo_ + kCountSlice);
    while (countedTo_ < end) {
        const bool before = countedTo_ < matchStart_;
        const long stop = before ? std::min(end, matchStart_) : end;
        long resume = stop;
        const std::size_t n = memo_->CountMatches(counted_, countedTo_, stop, &resume);
        count_ += n;
        if (before)
            before_ += n;
        countedTo_ = resume;
    }
    if (countedTo_ < length)
        return;
    countedTo_ = -1;
    CountTimer->Enabled = false;
    say(countNote_ + "Совпадение " + number(std::min(before_ + 1, count_)) + " из " +
        number(count_));
}
