#include "ScintillaDocument.h"

#include <utility>

namespace vcl {

using Sci = QsciScintillaBase;

ScintillaDocument ScintillaDocument::create(const QsciScintillaBase* editor, long options) {
    // A created document comes with the one reference that the handle holds.
    return {editor,
            reinterpret_cast<void*>(editor->SendScintilla(Sci::SCI_CREATEDOCUMENT, 0UL, options))};
}

ScintillaDocument ScintillaDocument::shownIn(const QsciScintillaBase* editor) {
    void* document = editor->SendScintillaPtrResult(Sci::SCI_GETDOCPOINTER);
    editor->SendScintilla(Sci::SCI_ADDREFDOCUMENT, 0UL, document);
    return {editor, document};
}

ScintillaDocument::ScintillaDocument(ScintillaDocument&& other) noexcept
    : editor_(std::exchange(other.editor_, nullptr)),
      document_(std::exchange(other.document_, nullptr)) {}

ScintillaDocument& ScintillaDocument::operator=(ScintillaDocument&& other) noexcept {
    if (this != &other) {
        reset();
        editor_ = std::exchange(other.editor_, nullptr);
        document_ = std::exchange(other.document_, nullptr);
    }
    return *this;
}

bool ScintillaDocument::isShown() const {
    return document_ && editor_->SendScintillaPtrResult(Sci::SCI_GETDOCPOINTER) == document_;
}

void ScintillaDocument::show() const {
    if (document_)
        editor_->SendScintilla(Sci::SCI_SETDOCPOINTER, 0UL, document_);
}

void ScintillaDocument::reset() noexcept {
    if (!document_)
        return;
    editor_->SendScintilla(Sci::SCI_RELEASEDOCUMENT, 0UL, document_);
    document_ = nullptr;
    editor_ = nullptr;
}

} // namespace vcl
