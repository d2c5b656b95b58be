#include <gtest/gtest.h>

#include <cstdio>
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
