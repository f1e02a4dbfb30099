#include "Unit7.h"

#include <core/Cp1251.h>
#include <core/Registry.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>

TLogo* Logo = nullptr;

namespace {

// The splash picture, drawn here rather than shipped as a file: grey extruded block letters
// "HTML" with white faces on white, 153 x 153, as a 24-bit bitmap.
constexpr int kPictureSize = 153;

constexpr std::array<const char*, 4 * 7> kGlyphs = {
    // H        T        M        L
    "X...X", "XXXXX", "X...X", "X....", //
    "X...X", "..X..", "XX.XX", "X....", //
    "X...X", "..X..", "X.X.X", "X....", //
    "XXXXX", "..X..", "X.X.X", "X....", //
    "X...X", "..X..", "X...X", "X....", //
    "X...X", "..X..", "X...X", "X....", //
    "X...X", "..X..", "X...X", "XXXXX", //
};
constexpr int kCellWidth = 6;
constexpr int kCellHeight = 10;
constexpr int kDepth = 6; // of the extrusion, down and to the right
constexpr int kLetterGap = 6;
constexpr int kTextWidth = 4 * 5 * kCellWidth + 3 * kLetterGap;
constexpr int kTextHeight = 7 * kCellHeight;
constexpr int kOriginX = (kPictureSize - kTextWidth - kDepth) / 2;
constexpr int kOriginY = 30;

// Whether (x, y) of the picture lies on a letter's face.
bool onFace(int x, int y) {
    x -= kOriginX;
    y -= kOriginY;
    if (x < 0 || y < 0 || x >= kTextWidth || y >= kTextHeight)
        return false;
    const int letterPitch = 5 * kCellWidth + kLetterGap;
    const int letter = x / letterPitch;
    const int column = (x % letterPitch) / kCellWidth;
    if (column >= 5)
        return false;
    return kGlyphs[static_cast<std::size_t>(y / kCellHeight * 4 + letter)][column] == 'X';
}

unsigned char grey(int x, int y) {
    if (onFace(x, y)) {
        const bool edge = !onFace(x - 1, y) || !onFace(x + 1, y) || !onFace(x, y - 1) ||
                          !onFace(x, y + 1);
        // White at the top of the letters, shading to light grey at their foot.
        return edge ? 0x80 : static_cast<unsigned char>(0xFF - 0x24 * (y - kOriginY) / kTextHeight);
    }
    // The side nearest the face is lightest, the far end darkest.
    for (int k = 1; k <= kDepth; ++k)
        if (onFace(x - k, y - k))
            return static_cast<unsigned char>(0xB8 - 0x10 * k);
    return 0xFF;
}

void put16(std::string& out, std::uint32_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}
void put32(std::string& out, std::uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

std::string logoBitmap() {
    const std::uint32_t rowSize = (kPictureSize * 3 + 3) / 4 * 4;
    const std::uint32_t dataSize = rowSize * kPictureSize;
    std::string bmp;
    bmp.reserve(54 + dataSize);
    bmp += "BM";
    put32(bmp, 54 + dataSize);
    put32(bmp, 0);
    put32(bmp, 54);
    put32(bmp, 40); // BITMAPINFOHEADER
    put32(bmp, kPictureSize);
    put32(bmp, kPictureSize); // positive: rows from the bottom up
    put16(bmp, 1);
    put16(bmp, 24);
    put32(bmp, 0); // BI_RGB
    put32(bmp, dataSize);
    put32(bmp, 3780); // 96 dpi
    put32(bmp, 3780);
    put32(bmp, 0);
    put32(bmp, 0);
    for (int y = kPictureSize - 1; y >= 0; --y) {
        for (int x = 0; x < kPictureSize; ++x)
            bmp.append(3, static_cast<char>(grey(x, y)));
        bmp.append(rowSize - kPictureSize * 3, '\0');
    }
    return bmp;
}

void place(vcl::TLabel* label, int left, int top, const std::string& caption) {
    label->Left = left;
    label->Top = top;
    label->Height = 13;
    label->Caption = caption;
}

} // namespace

TLogo::TLogo() : vcl::TForm("Logo") {
    BorderStyle = vcl::bsNone;
    Caption = "Logo";
    Left = 322;
    Top = 149;
    ClientWidth = 396;
    ClientHeight = 177;
    Position = vcl::poDesktopCenter;

    // Created in stacking order: where two overlap, the later one is drawn on top.
    Panel1 = new vcl::TPanel(this, "Panel1");
    Panel1->SetBounds(0, 0, 393, 177);
    Panel1->BevelOuter = vcl::bvRaised;
    Panel1->Caption = "";
    Label1 = new vcl::TLabel(Panel1, "Label1");
    place(Label1, 32, 88, "UserName");
    Label2 = new vcl::TLabel(Panel1, "Label2");
    place(Label2, 32, 104, "Organisation");
    Label3 = new vcl::TLabel(Panel1, "Label3");
    place(Label3, 0, 64, "Правом обладать этой лабудой дано:");
    Image1 = new vcl::TImage(Panel1, "Image1");
    Image1->SetBounds(216, 16, 153, 145);
    const std::string picture = logoBitmap();
    Image1->LoadFromData(reinterpret_cast<const unsigned char*>(picture.data()), picture.size());
    Label4 = new vcl::TLabel(Panel1, "Label4");
    place(Label4, 120, 32, "V 0.1");
    Label5 = new vcl::TLabel(Panel1, "Label5");
    place(Label5, 0, 136, "Программист:команда Тегоплёта");
    Label6 = new vcl::TLabel(Panel1, "Label6");
    place(Label6, 0, 156, "Сайт автора:tegoplet.example");
    Label7 = new vcl::TLabel(Panel1, "Label7");
    place(Label7, 96, 16, "Тегоплёт");

    // Counts from here, before FormCreate, and never stops.
    Timer1 = new vcl::TTimer(this, "Timer1");
    Timer1->Interval = 5000;
    Timer1->Enabled = true;
    Timer1->OnTimer = [this](vcl::TObject* Sender) { Timer1Timer(Sender); };

    OnCreate = [this](vcl::TObject* Sender) { FormCreate(Sender); };
}

void TLogo::FormCreate(vcl::TObject*) {
    // Owned, so that a value of the wrong type still closes the key.
    auto Reg = std::make_unique<core::TRegistry>();
    Reg->RootKey(HKEY_LOCAL_MACHINE);
    Reg->OpenKey("SOFTWARE\\Microsoft\\Windows\\CurrentVersion", false);
    Label1->Caption = core::cp1251::decodeToUtf8(Reg->ReadString("RegisteredOwner"));
    Label2->Caption = core::cp1251::decodeToUtf8(Reg->ReadString("RegisteredOrganization"));
}

void TLogo::Timer1Timer(vcl::TObject*) { Logo->Close(); }
