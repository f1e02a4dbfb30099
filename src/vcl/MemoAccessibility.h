#pragma once

#include <core/Seam.h>

#include <QObject>
#include <QString>

#include <functional>

class QAccessibleEvent;
class QsciScintillaBase;

namespace vcl {

// What a screen reader needs of a text pane, kept cheap. Qt counts text in UTF-16 units from
// the start; Scintilla keeps an index of where each line starts in those units, so an offset
// costs a look-up and a count within one line. The index exists only once a reader asks (it
// goes with each new document), and the pane reports its changes only while an assistive
// client is active; otherwise no change is even notified.
class MemoAccessibility : public QObject {
    Q_OBJECT
public:
    explicit MemoAccessibility(QsciScintillaBase* memo);
    ~MemoAccessibility() override;

    // Around a replacement of the whole text, whose pieces are reported as one change.
    void beginReplace();
    void endReplace();
    void cancelReplace() { replacing_ = false; }

    int offsetOf(long position);
    // A negative offset stands for the end of the text.
    long positionOf(int offset);
    int characterCount();
    QString text(long from, long to) const;

    void setActive(bool active);
    // Whether an assistive client listens.
    bool active() const { return active_; }

    // Where the panes' notices go: to the assistive client, or to a test.
    using Notice = std::function<void(QAccessibleEvent* event)>;
    static core::Seam<Notice> noticeSeam;

private:
    void notify(QAccessibleEvent& event);
    void ensureIndex();
    void modified(int position, int type, int length);
    void updated(int flags);
    void flushInsertion();

    QsciScintillaBase* memo_;
    bool active_ = false;
    bool replacing_ = false;
    int lengthBefore_ = 0;
    // An insertion is announced before it happens, so its text is read once it is in.
    long pendingAt_ = -1;
    long pendingLength_ = 0;
    int caret_ = -1;
};

} // namespace vcl
