#include "DocumentEncoding.h"

#include <core/Encoding.h>

#include <string>

namespace documentEncoding {

void attach(vcl::TMemo* document, vcl::TSaveDialog* dialog) {
    using core::encoding::Encoding;
    for (Encoding e : core::encoding::kEncodings)
        document->AddCommand({.Caption = std::string(core::encoding::name(e)),
                              .SubMenu = kMenu,
                              .RadioGroup = kMenu,
                              .Checked = [document, e] { return document->Lines->Encoding == e; },
                              .OnExecute =
                                  [document, e] {
                                      if (document->Lines->Encoding == e)
                                          return;
                                      document->Lines->Encoding = e;
                                      // Not yet saved so: closing asks first, as after typing.
                                      document->Modified = true;
                                      document->ShowNote(core::encoding::changedNote(e));
                                  }});
    document->SubMenuShortCut(kMenu, kKey);
    // A document typed from nothing is Windows-1251, and a screen reader hears so too.
    document->Lines->Encoding = Encoding::Windows1251;
    dialog->OnShow = [document, dialog](vcl::TObject*) {
        dialog->Note =
            "Кодировка: " + std::string(core::encoding::name(document->Lines->Encoding)) +
            ". Сменить её можно в контекстном меню документа (" + kMenu + ") или клавишами " +
            kKey + ".";
    };
}

} // namespace documentEncoding
