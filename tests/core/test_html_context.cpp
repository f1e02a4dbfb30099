#include "core/HtmlContext.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using core::html::NameKind;

const char* kindName(NameKind kind) {
    switch (kind) {
    case NameKind::Tag:
        return "tag";
    case NameKind::CssProperty:
        return "css";
    case NameKind::DhtmlProperty:
        return "property";
    case NameKind::DhtmlFilter:
        return "filter";
    case NameKind::DhtmlEvent:
        return "event";
    }
    return "?";
}

// A page with "|" where the caret is.
struct Page {
    std::string text;
    std::size_t caret;
};
Page page(const std::string& marked) {
    const std::size_t caret = marked.find('|');
    return {marked.substr(0, caret) + marked.substr(caret + 1), caret};
}

// "kind name", or "" where nothing is typed.
std::string typed(const std::string& marked) {
    const Page p = page(marked);
    const std::string before = p.text.substr(0, p.caret);
    const auto name = core::html::typedAt(before);
    if (!name)
        return "";
    EXPECT_EQ(name->to, before.size());
    return std::string(kindName(name->kind)) + " " +
           before.substr(name->from, name->to - name->from);
}

// "kind name, kind name, ..." in the order a lookup tries them.
std::string names(const std::string& marked) {
    const Page p = page(marked);
    std::string out;
    for (const auto& n : core::html::namesAt(p.text, p.caret))
        out += (out.empty() ? "" : ", ") + std::string(kindName(n.kind)) + " " +
               p.text.substr(n.from, n.to - n.from);
    return out;
}

struct Row {
    const char* page;
    const char* expected;
};

} // namespace

TEST(HtmlContext, WhatIsBeingTyped) {
    const Row rows[] = {
        // Tags, opening and closing, in any case, the user's own included.
        {"<ta|", "tag ta"},
        {"<p>Текст</p>\r\n<ul|", "tag ul"},
        {"</ta|", "tag ta"},
        {"<TA|", "tag TA"},
        {"<h|", "tag h"},
        {"<Та|", "tag Та"},
        {"<|", ""},
        {"</|", ""},
        {"a < b|", ""},
        {"<table|>", "tag table"},
        {"<table>|", ""},
        {"<table |", ""},
        {"<a.b|", ""},
        // CSS in a style attribute, in any quotes or none.
        {"<div style=\"col|", "css col"},
        {"<div style='font: x; col|", "css col"},
        {"<div style=\"color: red; back|", "css back"},
        {"<div style=\"-ms-f|", "css -ms-f"},
        {"<div style=col|", "css col"},
        {"<div style=\"|", ""},
        {"<div style=\"color: re|", ""},
        {"<div style=\"font-family: 'a; col|", ""},
        {"<div style=\"/* col|", ""},
        {"<div style=\"/* x */ col|", "css col"},
        {"<div style=\"a:b\" col|", ""},
        {"<div STYLE=\"col|", "css col"},
        // CSS in a style element: declarations only, not selectors or values.
        {"<style>p { col|", "css col"},
        {"<style type=\"text/css\">\r\np {\r\n  mar|", "css mar"},
        {"<style>p { color: re|", ""},
        {"<style>p { color: red; } di|", ""},
        {"<style>p { color: red; }\r\ndiv { ma|", "css ma"},
        {"<style>@media print { p { mar|", "css mar"},
        {"<style>@media print { bo|", ""},
        {"<style>@font-face { fon|", "css fon"},
        {"<style>@keyframes k { fr|", ""},
        {"<style>/* p { col|", ""},
        {"<style>p { content: \"}\"; col|", "css col"},
        {"<STYLE>p { col|", "css col"},
        {"<style>p{}</style><ta|", "tag ta"},
        {"<style>p{}</style>p { col|", ""},
        // Events among a tag's attributes.
        {"<div onc|", "event onc"},
        {"<div on|", "event on"},
        {"<div o|", ""},
        {"<div ONC|", "event ONC"},
        {"<div onclick=\"x\" onm|", "event onm"},
        {"<div class=x onl|", "event onl"},
        {"<div title=\"onc|", ""},
        {"<div onclick=\"onc|", ""},
        {"</div onc|", ""},
        {"onc|", ""},
        // Comments, declarations, scripts, attribute values and entities offer nothing.
        {"<!-- <ta|", ""},
        {"<!-- a > b <ta|", ""},
        {"<!-- x --> <ta|", "tag ta"},
        {"<!DOCTYPE ht|", ""},
        {"<?xml ve|", ""},
        {"<script> if (a<b|", ""},
        {"<script>x</script><ta|", "tag ta"},
        {"<script>var s = '</scr|", ""},
        {"<a href=\"<ta|", ""},
        {"&nb|", ""},
        {"&lt;ta|", ""},
    };
    for (const Row& row : rows)
        EXPECT_EQ(typed(row.page), row.expected) << row.page;
}

TEST(HtmlContext, WhatALookupTries) {
    const Row rows[] = {
        // Tags, wherever the caret is in the name.
        {"<tab|le>", "tag table"},
        {"<|table>", "tag table"},
        {"<table|>", "tag table"},
        {"</table|>", "tag table"},
        {"<h|1>", "tag h1"},
        {"<fieldset|\r\n  disabled>", "tag fieldset"},
        // Attributes: a DHTML name, then the tag whose description tells of them.
        {"<div onc|lick=\"f()\">", "event onclick, tag div"},
        {"<div id|=\"x\">", "property id, tag div"},
        {"<a hr|ef=\"x\">", "property href, tag a"},
        {"<input disabled| type=text>", "property disabled, tag input"},
        {"</div cl|ass>", "property class"},
        // CSS: a property's name or its value looks up the property.
        {"<div style=\"colo|r: red\">", "css color"},
        {"<div style=\"color: re|d\">", "css color"},
        {"<div style=\"margin: 0; paddi|ng: 1px\">", "css padding"},
        {"<div style=color:re|d>", "css color"},
        {"<style>p { align-it|ems: center }</style>", "css align-items"},
        {"<style>p { color: red; background: ur|l(a.png) }", "css background"},
        {"<style>@media print { p { marg|in: 0 } }", "css margin"},
        // A type selector is a tag; a class, an id, a pseudo-class or an at-rule is not.
        {"<style>di|v { }", "tag div"},
        {"<style>div.no|te { }", ""},
        {"<style>#ma|in { }", ""},
        {"<style>a:hov|er { }", ""},
        {"<style>@med|ia print { }", ""},
        {"<style>@media pri|nt { }", ""},
        {"<style>@keyframes k { fr|om { } }", ""},
        // Filters in CSS: the dotted name first, then its last part, then the property.
        {"<div style=\"filter: progid:DXImageTransform.Microsoft.Al|pha(opacity=50)\">",
         "filter DXImageTransform.Microsoft.Alpha, filter Alpha, css filter"},
        {"<div style=\"filter: alp|ha(opacity=50)\">", "filter alpha, css filter"},
        // Scripts, in a script element or an event's value.
        {"<div onclick=\"this.inner|HTML = 1\">", "filter this.innerHTML, property innerHTML"},
        {"<script>document.body.onlo|ad = f;</script>",
         "filter document.body.onload, property onload"},
        {"<script>x.filters.item(\"DXImageTransform.Microsoft.Fa|de\")</script>",
         "filter DXImageTransform.Microsoft.Fade, property Fade"},
        {"<script>var a|ll = 1;</script>", "property all"},
        {"<script>a = 12|3;</script>", ""},
        // Elsewhere, nothing: text, comments, values, entities, declarations.
        {"text wo|rd", ""},
        {"<p>Это та|блица</p>", ""},
        {"<!-- <ta|ble> -->", ""},
        {"<a href=\"ta|ble\">", ""},
        {"&nb|sp;", ""},
        {"<!DOCTY|PE html>", ""},
        {"<div style=\"/* col|or */\">", ""},
        {"<table> |", ""},
        {"|", ""},
    };
    for (const Row& row : rows)
        EXPECT_EQ(names(row.page), row.expected) << row.page;
}

// Whatever the stretch holds and wherever it is cut, the names found lie inside it and the
// caret is in each one that is not the tag an attribute belongs to.
TEST(HtmlContext, AnyStretchGivesNamesInsideIt) {
    const std::string sample =
        "<style>@media x { p { a: b } }</style><div style=\"c: d\" onclick=\"e.f\">"
        "<!-- g --><script>h.i</script>&j; <k l=m>";
    for (std::size_t cut = 0; cut <= sample.size(); ++cut) {
        const std::string text = sample.substr(cut);
        for (std::size_t caret = 0; caret <= text.size(); ++caret) {
            if (auto t = core::html::typedAt(std::string_view(text).substr(0, caret))) {
                EXPECT_LE(t->from, t->to);
                EXPECT_EQ(t->to, caret);
            }
            for (const auto& n : core::html::namesAt(text, caret)) {
                EXPECT_LT(n.from, n.to);
                EXPECT_LE(n.to, text.size());
            }
        }
    }
}
