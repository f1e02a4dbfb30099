#pragma once

#include <core/TextSearch.h>
#include <vcl/BarPanel.h>
#include <vcl/Button.h>
#include <vcl/CheckBox.h>
#include <vcl/Label.h>
#include <vcl/Memo.h>
#include <vcl/SearchEdit.h>
#include <vcl/Timer.h>

#include <string>

// The find bar of the editor window, between the document and the tag reference pane: find
// as you type, the next and the previous match (F3, Shift+F3), replace (Ctrl+H) and going to
// a line (Ctrl+G). What it finds and how many there are it says in its status, which a screen
// reader hears as the find field's description; Esc closes it and gives the document the
// focus again.
class TFindBar : public vcl::TBarPanel {
    Q_OBJECT
public:
    // Built hidden at the bottom of memo's window, its commands put on memo.
    explicit TFindBar(vcl::TMemo* memo);

    vcl::TLabel* FindLabel = nullptr;
    vcl::TSearchEdit* FindEdit = nullptr;
    vcl::TButton* NextButton = nullptr;
    vcl::TButton* PreviousButton = nullptr;
    vcl::TCheckBox* MatchCaseBox = nullptr;
    vcl::TCheckBox* WholeWordBox = nullptr;
    vcl::TLabel* ReplaceLabel = nullptr;
    vcl::TSearchEdit* ReplaceEdit = nullptr;
    vcl::TButton* ReplaceButton = nullptr;
    vcl::TButton* ReplaceAllButton = nullptr;
    vcl::TLabel* LineLabel = nullptr;
    vcl::TSearchEdit* LineEdit = nullptr;
    vcl::TLabel* LineCountLabel = nullptr;
    vcl::TButton* GoButton = nullptr;
    vcl::TButton* CloseButton = nullptr;
    vcl::TLabel* StatusLabel = nullptr;
    vcl::TTimer* CountTimer = nullptr;

    // The bar as each command opens it; focus goes to its first field.
    void ShowFind();
    void ShowReplace();
    void ShowGoToLine();
    // Finds the next (previous) match after (before) the selection, opening the bar.
    void FindNext();
    void FindPrevious();
    void CloseBar();

private:
    enum class Mode { Find, Replace, GoToLine };
    void open(Mode mode);
    void showMode(Mode mode);
    bool reveal();
    void addCommands();
    core::search::Pattern pattern() const;
    void findAsTyped();
    void find(long from, bool forward);
    void replace();
    void replaceAll();
    void goToLine();
    void say(const std::string& status);
    void startCounting(long matchStart, const std::string& before);
    void countSome();

    vcl::TMemo* memo_ = nullptr;
    Mode mode_ = Mode::Find;
    long origin_ = 0;                      // where find as you type looks from
    long shownStart_ = -1, shownEnd_ = -1; // the selection as the last search left it
    // The count of matches, made a slice at a time.
    core::search::Pattern counted_;
    long countedTo_ = -1;
    long matchStart_ = 0;
    std::size_t count_ = 0, before_ = 0;
    std::string countNote_;
};
