// The handle that holds a Scintilla document aside. A reference it failed to take shows as a
// use after free, one it failed to let go as a leak: both are caught by the sanitizer build.
#include <vcl/ScintillaDocument.h>

#include <gmock/gmock.h>

#include <string>
#include <type_traits>
#include <utility>

namespace {

using Sci = QsciScintillaBase;

static_assert(!std::is_copy_constructible_v<vcl::ScintillaDocument>);
static_assert(!std::is_copy_assignable_v<vcl::ScintillaDocument>);
static_assert(std::is_nothrow_move_constructible_v<vcl::ScintillaDocument>);
static_assert(std::is_nothrow_move_assignable_v<vcl::ScintillaDocument>);

std::string shown(const QsciScintillaBase& editor) {
    const long length = editor.SendScintilla(Sci::SCI_GETLENGTH);
    std::string text(static_cast<std::size_t>(length), '\0');
    editor.SendScintilla(Sci::SCI_GETTEXT, static_cast<unsigned long>(length + 1), text.data());
    return text;
}

void type(QsciScintillaBase& editor, const std::string& text) {
    editor.SendScintilla(Sci::SCI_APPENDTEXT, text.size(), text.c_str());
}

// A document kept aside survives another taking its place on screen, however the handle is
// passed on, and comes back with its text.
TEST(ScintillaDocument, AKeptDocumentOutlivesItsTurnOnScreen) {
    QsciScintillaBase editor;
    type(editor, "first");
    vcl::ScintillaDocument kept = vcl::ScintillaDocument::shownIn(&editor);
    EXPECT_TRUE(kept.isShown());
    {
        vcl::ScintillaDocument fresh =
            vcl::ScintillaDocument::create(&editor, Sci::SC_DOCUMENTOPTION_DEFAULT);
        EXPECT_TRUE(fresh);
        EXPECT_FALSE(fresh.isShown());
        fresh.show();
        EXPECT_TRUE(fresh.isShown());
        EXPECT_FALSE(kept.isShown());
    } // the editor holds the fresh one on its own now
    EXPECT_EQ(shown(editor), "");
    type(editor, "second");

    vcl::ScintillaDocument moved = std::move(kept);
    EXPECT_FALSE(kept); // NOLINT(bugprone-use-after-move): a moved-from handle holds nothing
    vcl::ScintillaDocument assigned;
    assigned = std::move(moved);
    EXPECT_FALSE(moved); // NOLINT(bugprone-use-after-move)
    kept.show();         // an empty handle shows nothing
    EXPECT_EQ(shown(editor), "second");

    vcl::ScintillaDocument second = vcl::ScintillaDocument::shownIn(&editor);
    assigned.show();
    EXPECT_EQ(shown(editor), "first");
    // Handing a handle another document lets go of the one it held; the one on screen stays.
    assigned = std::move(second);
    EXPECT_EQ(shown(editor), "first");
    assigned.show();
    EXPECT_EQ(shown(editor), "second");
    vcl::ScintillaDocument& same = assigned;
    assigned = std::move(same); // keeps what it holds
    EXPECT_TRUE(assigned.isShown());
    assigned.reset();
    assigned.reset();
    EXPECT_FALSE(assigned);
    EXPECT_EQ(shown(editor), "second");
}

} // namespace
