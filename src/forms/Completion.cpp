#include "Completion.h"

#include "Unit1.h"
#include "Unit2.h"

#include <algorithm>
#include <core/Cp1251.h>
#include <core/Definitions.h>
#include <core/Exceptions.h>
#include <core/FileOps.h>
#include <core/HtmlContext.h>
#include <core/LibraryPaths.h>
#include <core/LineList.h>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vcl/Memo.h>
#include <vector>

namespace completion {

namespace {

using core::html::NameKind;

struct Offers {
    vcl::TMemo* pane;
    bool on = true;
    // The events' list, read when an offer of events begins and kept while it is shown.
    std::optional<core::LineList> events;
};

// The entries of a list that begin with the typed letters, without regard to case, each
// once, in alphabetical order.
template <typename Entries>
std::vector<std::string> matching(std::size_t count, Entries entry, std::string_view typed) {
    std::vector<std::string> found;
    for (std::size_t i = 0; i < count; ++i) {
        const std::string_view e = entry(i);
        if (!e.empty() && core::lib::startsWithLetters(e, typed))
            found.emplace_back(e);
    }
    auto folded = [](const std::string& s) {
        std::string f(s);
        for (char& c : f)
            c = static_cast<char>(core::cp1251::toLower(static_cast<unsigned char>(c)));
        return f;
    };
    std::stable_sort(found.begin(), found.end(), [&](const std::string& a, const std::string& b) {
        return folded(a) < folded(b);
    });
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
}

std::vector<std::string> listed(vcl::TListBox* list, std::string_view typed) {
    if (!list)
        return {};
    const vcl::TListModel* model = list->listModel();
    return matching(
        model->size(), [model](std::size_t i) { return model->entry(i); }, typed);
}

std::vector<std::string> candidates(Offers& offers, NameKind kind, std::string_view typed) {
    switch (kind) {
    case NameKind::Tag:
        return listed(Form1 ? Form1->ListBox1 : nullptr, typed);
    case NameKind::CssProperty:
        return listed(Form2 ? Form2->ListBox1 : nullptr, typed);
    case NameKind::DhtmlEvent:
        if (!offers.events) {
            // As the DHTML window reads it, but a list that cannot be read offers nothing
            // rather than an error box in the middle of typing.
            try {
                offers.events = core::LineList::parse(
                    core::fs::readWholeFile(core::lib::eventsPath(Form1->baseDirectory())));
            } catch (const core::Exception&) {
                return {};
            }
        }
        return matching(
            offers.events->size(), [&](std::size_t i) { return (*offers.events)[i]; }, typed);
    default:
        return {};
    }
}

std::string descriptionPath(NameKind kind, std::string_view entry) {
    const std::string base = Form1->baseDirectory();
    switch (kind) {
    case NameKind::Tag:
        return core::lib::tagDescriptionPath(base, entry);
    case NameKind::CssProperty:
        return core::lib::cssDescriptionPath(base, entry);
    default:
        return core::lib::dhtmlDescriptionPath(base, entry);
    }
}

void offer(Offers& offers) {
    vcl::TMemo* pane = offers.pane;
    if (!pane->OfferShown())
        offers.events.reset();
    if (!offers.on || !Form1) {
        pane->CloseOffer();
        return;
    }
    const auto at = pane->textAtCaret(core::html::kLookBehind, 0);
    const auto typed = core::html::typedAt(at.text.substr(0, at.caret));
    if (!typed) {
        pane->CloseOffer();
        return;
    }
    const std::string letters =
        core::cp1251::encodeFromUtf8(at.text.substr(typed->from, typed->to - typed->from));
    std::vector<std::string> entries = candidates(offers, typed->kind, letters);
    if (entries.empty()) {
        pane->CloseOffer();
        return;
    }
    std::vector<std::string> words;
    words.reserve(entries.size());
    for (const std::string& e : entries)
        words.push_back(core::cp1251::decodeToUtf8(e));
    const NameKind kind = typed->kind;
    pane->ShowOffer(typed->to - typed->from, std::move(words),
                    [kind, entries = std::move(entries)](std::size_t i) {
                        if (i >= entries.size() || !core::lib::staysInsideFolder(entries[i]))
                            return std::string();
                        return core::cp1251::decodeToUtf8(
                            core::lib::readDefinition(descriptionPath(kind, entries[i])));
                    });
}

} // namespace

void attach(vcl::TMemo* pane) {
    auto offers = std::make_shared<Offers>();
    offers->pane = pane;
    pane->OnTyped = [offers](vcl::TObject*) { offer(*offers); };
    pane->AddCommand({.Caption = "Подсказки при вводе",
                      .Checked = [offers] { return offers->on; },
                      .OnExecute =
                          [offers] {
                              offers->on = !offers->on;
                              if (!offers->on)
                                  offers->pane->CloseOffer();
                          }});
}

} // namespace completion
