/*
 * Ties F1 in a memo to the reference library. The text around the caret yields candidate names,
 * each with the kind of thing it may be, converted to the Windows-1251 the library is searched in.
 * They are tried in order until one is shown; if none is, the first is the one named in the note.
 * Nothing is kept between key presses: the names are worked out anew for the test of whether F1
 * applies and again for the lookup.
 */
#include "Lookup.h"

#include "ReferenceEntries.h"
#include "Unit1.h"

#include <core/Cp1251.h>
#include <core/Definitions.h>
#include <core/Exceptions.h>
#include <core/FileOps.h>
#include <core/HtmlContext.h>
#include <core/LibraryPaths.h>
#include <core/LineList.h>
#include <string>
#include <string_view>
#include <vcl/Memo.h>
#include <vector>

namespace lookup {

namespace {

using core::html::NameKind;
using reference::Kind;

struct Found {
    NameKind kind;
    std::string name; // Windows-1251
};

std::vector<Found> namesAtCaret(vcl::TMemo* pane) {
    const auto at = pane->textAtCaret(core::html::kLookBehind, core::html::kLookAhead);
    std::vector<Found> found;
    // While names are offered, the one chosen in the offer is the name at the caret.
    const std::string offered = pane->OfferedWord();
    if (!offered.empty()) {
        // Only the text before the caret is passed, and only the kind is taken from it: the name
        // itself is the whole offered word, not the part typed so far. If no kind comes back, the
        // offer is ignored and the text around the caret decides.
        if (const auto typed = core::html::typedAt(at.text.substr(0, at.caret)))
            return {{typed->kind, core::cp1251::encodeFromUtf8(offered)}};
    }
    for (const auto& n : core::html::namesAt(at.text, at.caret))
        found.push_back(
            {n.kind, core::cp1251::encodeFromUtf8(at.text.substr(n.from, n.to - n.from))});
    return found;
}

// Whether a DHTML category's list, read afresh as its button reads it, has the name. A list
// that cannot be read has nothing: the lookup then says the name is missing.
bool listed(Kind category, std::string_view name) {
    // Form1 is used unchecked here; lookUp has already returned if it is null.
    const std::string base = Form1->baseDirectory();
    const std::string path = category == Kind::DhtmlProperty ? core::lib::propertiesPath(base)
                             : category == Kind::DhtmlFilter ? core::lib::filtersPath(base)
                                                             : core::lib::eventsPath(base);
    try {
        const core::LineList list = core::LineList::parse(core::fs::readWholeFile(path));
        for (std::size_t i = 0; i < list.size(); ++i)
            if (core::lib::sameLetters(list[i], name))
                return true;
    } catch (const core::Exception&) {
    }
    return false;
}

bool show(const Found& f) {
    switch (f.kind) {
    case NameKind::Tag:
        return reference::showEntry(Kind::Tag, f.name);
    case NameKind::CssProperty:
        return reference::showEntry(Kind::Css, f.name);
    case NameKind::DhtmlProperty:
    case NameKind::DhtmlFilter:
    case NameKind::DhtmlEvent: {
        // The list is checked before showEntry is called because showEntry switches the DHTML
        // window to the category before it looks for the name; a miss there would leave that
        // window on another list. The first category comes round twice: for a filter the order is
        // filter, property, filter, event, and the repeat merely reads the list again.
        const Kind first = f.kind == NameKind::DhtmlProperty ? Kind::DhtmlProperty
                           : f.kind == NameKind::DhtmlFilter ? Kind::DhtmlFilter
                                                             : Kind::DhtmlEvent;
        // The category the name suggests first, then the others in the window's order.
        for (Kind category : {first, Kind::DhtmlProperty, Kind::DhtmlFilter, Kind::DhtmlEvent})
            if (listed(category, f.name))
                return reference::showEntry(category, f.name);
        return false;
    }
    }
    return false;
}

std::string missing(const Found& f) {
    const std::string name = "«" + core::cp1251::decodeToUtf8(f.name) + "»";
    switch (f.kind) {
    case NameKind::Tag:
        return "Тега " + name + " нет в справочнике тегов";
    case NameKind::CssProperty:
        return "Свойства " + name + " нет в справочнике CSS";
    default:
        return name + " нет в справочнике DHTML";
    }
}

void lookUp(vcl::TMemo* pane) {
    const std::vector<Found> names = namesAtCaret(pane);
    if (names.empty() || !Form1)
        return;
    for (const Found& f : names)
        if (show(f))
            return;
    // Reached only when no candidate could be shown; names is not empty here, so front() is valid.
    pane->ShowCaretNote(missing(names.front()));
}

} // namespace

void attach(vcl::TMemo* pane) {
    pane->TakeKey(
        "F1", [pane] { return !namesAtCaret(pane).empty(); }, [pane] { lookUp(pane); });
}

} // namespace lookup
