#include "Colouring.h"

#include <string>

namespace {

std::string size(std::size_t bytes) {
    return bytes >= (1u << 20) ? std::to_string(bytes >> 20) + " МБ"
                               : std::to_string(std::max<std::size_t>(1, bytes >> 10)) + " КБ";
}

} // namespace

void addColouringSwitch(vcl::TMemo* memo) {
    memo->ColouringLimit = vcl::TMemo::kColouringLimit;
    memo->Colouring = true;
    memo->AddCommand({.Caption = "Подсветка синтаксиса",
                      .Checked = [memo] { return memo->Coloured(); },
                      .OnExecute =
                          [memo] {
                              if (memo->Coloured())
                                  memo->Colouring = false;
                              else if (memo->OverColouringLimit())
                                  memo->ColourAnyway();
                              else
                                  memo->Colouring = true;
                          },
                      .CaptionNow = [memo]() -> std::string {
                          if (!memo->OverColouringLimit())
                              return "Подсветка синтаксиса";
                          return "Подсветка синтаксиса (документ больше " +
                                 size(memo->ColouringLimit) + ")";
                      }});
}
