#include "Preview.h"

#include "Unit1.h"

#include <core/Cp1251.h>
#include <core/Folders.h>
#include <core/PreviewCopy.h>
#include <vcl/Desktop.h>

#include <memory>

namespace preview {

namespace {

// The copy lives as long as the editor window, whose child this is.
class CopyHolder : public vcl::TObject {
public:
    explicit CopyHolder(vcl::TObject* owner) : vcl::TObject(owner) {
        setObjectName(QStringLiteral("PreviewCopy"));
    }
    core::preview::TemporaryCopy copy;
};

CopyHolder* holderOf(TForm1* form) {
    // Found by its name: without a meta-object of its own, a search by type would take any child.
    if (auto* holder = form->findChild<vcl::TObject*>(QStringLiteral("PreviewCopy"),
                                                      Qt::FindDirectChildrenOnly))
        return static_cast<CopyHolder*>(holder);
    return new CopyHolder(form);
}

} // namespace

Page encode(std::string_view utf8Text, core::encoding::Encoding encoding) {
    // What Windows-1251 lacks goes as character references, as a save writes it.
    if (encoding == core::encoding::Encoding::Windows1251)
        return {core::cp1251::encodeFromUtf8(utf8Text), "windows-1251"};
    return {std::string(utf8Text), "utf-8"};
}

std::string documentFolder() { return core::fs::currentDirectory(); }

void showInBrowser() {
    const Page page = encode(Form1->Memo2->utf8Text(), Form1->Memo2->Lines->Encoding);
    const std::string copy = holderOf(Form1)->copy.write(core::preview::withBase(
        page.bytes, page.charset, core::preview::folderUrl(documentFolder())));
    vcl::OpenInBrowser(copy);
}

void wire() {
    if (!Form1)
        return;
    Form1->Memo2->AddCommand(
        {.Caption = "Просмотр в браузере", .ShortCut = "F5", .OnExecute = [] { showInBrowser(); }});
}

} // namespace preview
