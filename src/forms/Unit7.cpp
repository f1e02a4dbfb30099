#include "Unit7.h"

#include <core/Cp1251.h>
#include <core/Registry.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

TLogo* Logo = nullptr;

namespace {

// The splash picture, drawn here rather than shipped as a file: grey extruded block letters
// "HTML" with white faces on white, 153 x 153, as a 24-bit bitmap.
constexpr int kPictureSize = 153;
constexpr double kDepth = 6; // of the extrusion, down and to the right
constexpr int kSamples = 3;  // per pixel and axis, for smooth edges

struct Point {
    double x, y;
};

// A convex outline as half-planes: a point is inside at distance a*x + b*y + c >= 0.
struct Shape {
    struct Edge {
        double a, b, c;
    };
    std::array<Edge, 4> edges{};
    double left = 1e9, top = 1e9, right = -1e9, bottom = -1e9;
};

Shape quad(double dx, double dy, std::array<Point, 4> p) {
    Shape s;
    double area = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        p[i].x += dx;
        p[i].y += dy;
    }
    for (std::size_t i = 0; i < 4; ++i)
        area += p[i].x * p[(i + 1) % 4].y - p[(i + 1) % 4].x * p[i].y;
    const double side = area > 0 ? 1 : -1;
    for (std::size_t i = 0; i < 4; ++i) {
        const Point& u = p[i];
        const Point& v = p[(i + 1) % 4];
        const double a = -(v.y - u.y) * side, b = (v.x - u.x) * side;
        const double length = std::hypot(a, b);
        s.edges[i] = {a / length, b / length, -(a * u.x + b * u.y) / length};
        s.left = std::min(s.left, u.x);
        s.right = std::max(s.right, u.x);
        s.top = std::min(s.top, u.y);
        s.bottom = std::max(s.bottom, u.y);
    }
    return s;
}

Shape box(double dx, double dy, double l, double t, double r, double b) {
    return quad(dx, dy, {{{l, t}, {r, t}, {r, b}, {l, b}}});
}

constexpr double kTop = 34, kHeight = 72, kStroke = 8;

std::vector<Shape> letters() {
    std::vector<Shape> s;
    double x = 5;
    // H
    s.push_back(box(x, kTop, 0, 0, kStroke, kHeight));
    s.push_back(box(x, kTop, 30 - kStroke, 0, 30, kHeight));
    s.push_back(box(x, kTop, 0, 31, 30, 31 + kStroke));
    x += 30 + 5;
    // T
    s.push_back(box(x, kTop, 0, 0, 30, kStroke + 1));
    s.push_back(box(x, kTop, 15 - kStroke / 2, 0, 15 + kStroke / 2, kHeight));
    x += 30 + 5;
    // M
    s.push_back(box(x, kTop, 0, 0, kStroke, kHeight));
    s.push_back(box(x, kTop, 36 - kStroke, 0, 36, kHeight));
    s.push_back(quad(x, kTop, {{{0, 0}, {kStroke + 1, 0}, {22, 48}, {14, 48}}}));
    s.push_back(quad(x, kTop, {{{36, 0}, {36 - kStroke - 1, 0}, {14, 48}, {22, 48}}}));
    x += 36 + 5;
    // L
    s.push_back(box(x, kTop, 0, 0, kStroke, kHeight));
    s.push_back(box(x, kTop, 0, kHeight - kStroke - 1, 26, kHeight));
    return s;
}

// The grey of one sample point: on a face, on the rim of one, on the extrusion, or ground.
double sample(const std::vector<Shape>& shapes, double x, double y) {
    double inside = -1;   // deepest distance inside a face
    double sweep = 1e9;   // how far back along the extrusion the nearest face lies
    for (const Shape& s : shapes) {
        if (x < s.left || y < s.top || x > s.right + kDepth || y > s.bottom + kDepth)
            continue;
        double nearest = 1e9, lo = 0, hi = kDepth;
        for (const Shape::Edge& e : s.edges) {
            const double f = e.a * x + e.b * y + e.c;
            nearest = std::min(nearest, f);
            // Moving the point back by t along (1, 1) changes f by -t * (a + b).
            const double slope = e.a + e.b;
            if (slope > 1e-9)
                hi = std::min(hi, f / slope);
            else if (slope < -1e-9)
                lo = std::max(lo, f / slope);
            else if (f < 0)
                hi = -1;
        }
        inside = std::max(inside, nearest);
        if (lo <= hi)
            sweep = std::min(sweep, lo);
    }
    if (inside >= 0) {
        if (inside < 1)
            return 0x78;
        // White at the top of the letters, shading to light grey at their foot.
        return 0xFF - 0x26 * (y - kTop) / kHeight;
    }
    if (sweep <= kDepth)
        return 0xB0 - 0x48 * sweep / kDepth;
    return 0xFF;
}

std::vector<unsigned char> picturePixels() {
    const std::vector<Shape> shapes = letters();
    const auto at = [](int x, int y) { return static_cast<std::size_t>(y * kPictureSize + x); };
    // One sample at each pixel's centre, then the pixels where the grey changes sampled
    // finely: smooth edges without paying for the flat areas.
    std::vector<double> coarse(kPictureSize * kPictureSize);
    for (int y = 0; y < kPictureSize; ++y)
        for (int x = 0; x < kPictureSize; ++x)
            coarse[at(x, y)] = sample(shapes, x + 0.5, y + 0.5);
    std::vector<unsigned char> grey(kPictureSize * kPictureSize);
    for (int y = 0; y < kPictureSize; ++y)
        for (int x = 0; x < kPictureSize; ++x) {
            const double c = coarse[at(x, y)];
            bool flat = true;
            for (auto [dx, dy] : {std::pair{-1, 0}, {1, 0}, {0, -1}, {0, 1}}) {
                const int nx = std::clamp(x + dx, 0, kPictureSize - 1);
                const int ny = std::clamp(y + dy, 0, kPictureSize - 1);
                flat = flat && std::abs(coarse[at(nx, ny)] - c) < 8;
            }
            double value = c;
            if (!flat) {
                double sum = 0;
                for (int j = 0; j < kSamples; ++j)
                    for (int i = 0; i < kSamples; ++i)
                        sum += sample(shapes, x + (i + 0.5) / kSamples, y + (j + 0.5) / kSamples);
                value = sum / (kSamples * kSamples);
            }
            grey[at(x, y)] = static_cast<unsigned char>(std::lround(value));
        }
    return grey;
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
    const std::vector<unsigned char> grey = picturePixels();
    for (int y = kPictureSize - 1; y >= 0; --y) {
        for (int x = 0; x < kPictureSize; ++x)
            bmp.append(3, static_cast<char>(grey[static_cast<std::size_t>(y * kPictureSize + x)]));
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
