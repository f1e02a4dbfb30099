#pragma once

#include <Qsci/qsciscintillabase.h>

namespace vcl {

// One reference to a Scintilla document, let go when the handle goes or is given another:
// a document kept aside (the text a replacement took the place of) can neither be forgotten
// nor let go twice. The references are Scintilla's own count, which the editor that shows a
// document keeps one of. The editor a handle was taken through must outlive it.
class ScintillaDocument {
public:
    ScintillaDocument() = default;
    // A new, empty document with those options (SC_DOCUMENTOPTION_...), held by the handle
    // alone until it is shown.
    static ScintillaDocument create(const QsciScintillaBase* editor, long options);
    // The document editor shows now.
    static ScintillaDocument shownIn(const QsciScintillaBase* editor);

    ScintillaDocument(ScintillaDocument&& other) noexcept;
    ScintillaDocument& operator=(ScintillaDocument&& other) noexcept;
    ScintillaDocument(const ScintillaDocument&) = delete;
    ScintillaDocument& operator=(const ScintillaDocument&) = delete;
    ~ScintillaDocument() { reset(); }

    explicit operator bool() const { return document_ != nullptr; }
    // Whether this is the document its editor shows.
    bool isShown() const;
    // Puts the document on its editor's screen; the editor takes a reference of its own and
    // lets go of the one it showed.
    void show() const;
    void reset() noexcept;

private:
    ScintillaDocument(const QsciScintillaBase* editor, void* document)
        : editor_(editor), document_(document) {}

    const QsciScintillaBase* editor_ = nullptr;
    void* document_ = nullptr;
};

} // namespace vcl
