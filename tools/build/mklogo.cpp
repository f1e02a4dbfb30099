// Draws the splash picture at build time and writes it as a C++ array of the bytes of a
// 24-bit bitmap: grey extruded block letters "HTML" with white faces on white, 153 x 153.
// Drawing it at every start would cost the splash more time than everything else it shows.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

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
    double inside = -1; // deepest distance inside a face
    double sweep = 1e9; // how far back along the extrusion the nearest face lies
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

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: mklogo OUTPUT.inc\n");
        return 2;
    }
    const std::string bmp = logoBitmap();
    std::string text = "// Written by tools/mklogo; do not edit.\n";
    text.reserve(bmp.size() * 5);
    for (std::size_t i = 0; i < bmp.size(); ++i) {
        text += std::to_string(static_cast<unsigned char>(bmp[i]));
        text += i % 24 == 23 ? ",\n" : ",";
    }
    text += '\n';
    // Written whole under a new name and renamed, so an interrupted build leaves no half file.
    const std::string temporary = std::string(argv[1]) + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out.flush()) {
            std::fprintf(stderr, "mklogo: cannot write %s\n", temporary.c_str());
            return 1;
        }
    }
    if (std::rename(temporary.c_str(), argv[1]) != 0) {
        std::perror("mklogo");
        return 1;
    }
    return 0;
}
