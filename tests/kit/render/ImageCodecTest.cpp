#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "TestPictures.h"
#include "kit/render/ImageCodec.h"
#include "kit/render/Renderer.h"
#include "kit/ui/Image.h"

using namespace kit;

namespace {

int channel(std::uint32_t p, int shift) { return static_cast<int>((p >> shift) & 0xff); }

TEST(ImageCodecTest, JpegDecodesToOpaqueArgb) {
    const Surface rgb = ImageCodec::decode(makeJpeg(32, 16, false));
    ASSERT_TRUE(rgb.valid());
    EXPECT_EQ(rgb.width(), 32);
    EXPECT_EQ(rgb.height(), 16);
    const std::uint32_t red = rgb.pixel(4, 8), blue = rgb.pixel(28, 8);
    EXPECT_EQ(red >> 24, 0xffu);
    EXPECT_GT(channel(red, 16), 240);
    EXPECT_LT(channel(red, 0), 20);
    EXPECT_GT(channel(blue, 0), 240);
    EXPECT_LT(channel(blue, 16), 20);

    const Surface grey = ImageCodec::decode(makeJpeg(64, 4, true));
    ASSERT_TRUE(grey.valid());
    const std::uint32_t dark = grey.pixel(0, 1), light = grey.pixel(63, 1);
    EXPECT_LT(channel(dark, 8), 10);
    EXPECT_GT(channel(light, 8), 245);
    EXPECT_EQ(channel(light, 16), channel(light, 0));
}

TEST(ImageCodecTest, PngRoundTripKeepsTransparency) {
    Surface s(3, 2);
    auto* px = reinterpret_cast<std::uint32_t*>(s.data());
    px[0] = 0xffff0000u;  // red
    px[1] = 0x80008000u;  // half-transparent green (premultiplied)
    px[2] = 0x00000000u;  // transparent
    s.markDirty();
    const std::vector<std::uint8_t> png = ImageCodec::encodePNG(s);
    ASSERT_FALSE(png.empty());
    const Surface back = ImageCodec::decode(png.data(), png.size());
    ASSERT_TRUE(back.valid());
    EXPECT_EQ(back.pixel(0, 0), 0xffff0000u);
    EXPECT_EQ(back.pixel(1, 0) >> 24, 0x80u);
    EXPECT_EQ(channel(back.pixel(1, 0), 8), 0xff);  // straight alpha: full green
    EXPECT_EQ(back.pixel(2, 0), 0u);
}

TEST(ImageCodecTest, BrokenBytesGiveNoImage) {
    const std::string jpeg = makeJpeg(16, 16, false);
    std::vector<std::uint8_t> png;
    {
        Surface s(8, 8);
        png = ImageCodec::encodePNG(s);
    }
    const std::string pngBytes(png.begin(), png.end());
    const std::string cases[] = {
        "",
        "not an image",
        std::string("\xff\xd8\xff", 3),              // a JPEG that stops at once
        jpeg.substr(0, 40),                           // cut in the header
        std::string("\xff\xd8\xff\xe0") + std::string(200, '\x00'),
        pngBytes.substr(0, 30),                       // cut PNG
        pngBytes.substr(0, 8) + std::string(64, 'x'), // PNG signature, garbage after
    };
    for (const std::string& bytes : cases) {
        SCOPED_TRACE(bytes.size());
        EXPECT_FALSE(ImageCodec::decode(bytes).valid());
    }
    // A JPEG cut in its data still decodes what it has, at full size.
    const Surface partial = ImageCodec::decode(jpeg.substr(0, jpeg.size() * 2 / 3));
    if (partial.valid()) {
        EXPECT_EQ(partial.width(), 16);
    }

    EXPECT_FALSE(ImageCodec::decodeFile("/nonexistent/vexo/image.png").valid());
}

// A picture straight into a Bitmap has decode()'s pixels, whatever the file
// holds: an opaque PNG (read without alpha) with every pixel's alpha full, a
// translucent one premultiplied, a grey one, a JPEG; what decode() refuses
// it refuses too.
TEST(ImageCodecTest, ABitmapHoldsThePixelsDecodeGives) {
    auto encoded = [](cairo_format_t format, int w, int h, const std::function<std::uint32_t(int, int)>& at) {
        Surface s = Surface::adopt(cairo_image_surface_create(format, w, h));
        s.flush();
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                unsigned char* row = s.row(y);
                if (format == CAIRO_FORMAT_A8) row[x] = static_cast<unsigned char>(at(x, y));
                else reinterpret_cast<std::uint32_t*>(row)[x] = at(x, y);
            }
        s.markDirty();
        const std::vector<std::uint8_t> png = ImageCodec::encodePNG(s);
        return std::string(png.begin(), png.end());
    };
    const struct {
        const char* what;
        std::string bytes;
        bool opaque;
    } cases[] = {
        {"opaque PNG", encoded(CAIRO_FORMAT_RGB24, 37, 5, [](int x, int y) { return 0x00102030u * (x + 1) + y; }), true},
        {"translucent PNG",
         encoded(CAIRO_FORMAT_ARGB32, 9, 4,
                 [](int x, int y) { return x == 0 ? 0u : (0x20u * x) << 24 | (0x0fu * y) << 16 | (0x1fu * x) << 8 | 0x10u; }),
         false},
        {"grey PNG", encoded(CAIRO_FORMAT_A8, 6, 3, [](int x, int y) { return 40u * x + y; }), false},
        {"JPEG", makeJpeg(24, 8, false), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Surface surface = ImageCodec::decode(c.bytes);
        ASSERT_TRUE(surface.valid());
        const std::optional<Bitmap> bitmap = ImageCodec::decodeBitmap(c.bytes);
        ASSERT_TRUE(bitmap);
        ASSERT_EQ(bitmap->width, surface.width());
        ASSERT_EQ(bitmap->height, surface.height());
        ASSERT_EQ(bitmap->argb.size(), static_cast<std::size_t>(surface.width() * surface.height()));
        long differ = 0, notOpaque = 0;
        for (int y = 0; y < surface.height(); ++y)
            for (int x = 0; x < surface.width(); ++x) {
                const std::uint32_t raw = reinterpret_cast<const std::uint32_t*>(surface.row(y))[x];
                const std::uint32_t got = bitmap->argb[static_cast<std::size_t>(y * surface.width() + x)];
                differ += raw != got;
                notOpaque += got >> 24 != 0xff;
            }
        EXPECT_EQ(differ, 0);
        if (c.opaque) {
            EXPECT_EQ(notOpaque, 0);
        }
    }

    std::string error;
    EXPECT_FALSE(ImageCodec::decodeBitmap(cases[0].bytes.substr(0, 30), 0, &error));
    EXPECT_FALSE(error.empty());
    error.clear();
    EXPECT_FALSE(ImageCodec::decodeBitmap(cases[0].bytes, 100, &error)) << "over the cap it was handed";
    EXPECT_NE(error.find("more than"), std::string::npos) << error;
}

TEST(ImageCodecTest, InstalledDecoderServesImages) {
    installRenderer();
    ASSERT_TRUE(Image::hasDecoder());
    ImagePtr image = Image::fromData(makeJpeg(20, 10, false), 2);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), Size(10, 5));
    auto bitmap = image->bitmap();
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap->width, 20);
    EXPECT_GT(channel(bitmap->argb[0], 16), 240);
    EXPECT_FALSE(Image::fromData("garbage"));
}

}  // namespace
