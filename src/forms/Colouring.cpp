#include "Colouring.h"

#include <string>

void addColouringSwitch(vcl::TMemo* memo) {
    memo->ColouringLimit = vcl::TMemo::kColouringLimit;
    memo->Colouring = true;
    const std::string caption = "Подсветка синтаксиса";
    const std::string over = caption + " (документ больше " +
                             std::to_string(vcl::TMemo::kColouringLimit >> 20) + " МБ)";
    memo->AddCommand({.Caption = caption,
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
                      .CaptionNow = [memo, caption, over] {
                          return memo->OverColouringLimit() ? over : caption;
                      }});
}
