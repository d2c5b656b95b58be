#include "kit/render/ImageCodec.h"

#include <cstdio>
#include <cstring>
#include <csetjmp>
#include <fstream>
#include <iterator>

extern "C" {
#include <jpeglib.h>
}

#include "kit/foundation/Limits.h"
#include "kit/foundation/LocalFiles.h"

namespace kit {
namespace {

struct ReadCursor {
    const std::uint8_t* bytes;
    std::size_t size;
    std::size_t pos;
};

cairo_status_t readChunk(void* closure, unsigned char* out, unsigned int length) {
    auto* c = static_cast<ReadCursor*>(closure);
    if (c->size - c->pos < length) return CAIRO_STATUS_READ_ERROR;
    std::memcpy(out, c->bytes + c->pos, length);
    c->pos += length;
    return CAIRO_STATUS_SUCCESS;
}

cairo_status_t writeChunk(void* closure, const unsigned char* data, unsigned int length) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(closure);
    out->insert(out->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

struct JpegError {
    jpeg_error_mgr mgr;
    jpeg_progress_mgr progress;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX] = {0};
    std::uint64_t cap = 0;  // largest picture, in pixels
};

void jpegErrorExit(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<JpegError*>(cinfo->err);
    cinfo->err->format_message(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

void jpegQuiet(j_common_ptr, int) {}

// A progressive JPEG of a few kilobytes can hold thousands of tiny scans,
// each of which costs a pass over the whole picture.
constexpr int kMaxJpegScans = 256;

void jpegProgress(j_common_ptr cinfo) {
    if (!cinfo->is_decompressor) return;
    auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (d->input_scan_number > kMaxJpegScans) {
        auto* err = reinterpret_cast<JpegError*>(cinfo->err);
        std::snprintf(err->message, sizeof err->message, "more than %d scans", kMaxJpegScans);
        std::longjmp(err->jump, 1);
    }
}

void setError(std::string* error, const std::string& why) {
    if (error) *error = why;
}

std::string tooLarge(std::uint64_t w, std::uint64_t h, std::uint64_t maxPixels) {
    return "the picture is " + std::to_string(w) + "x" + std::to_string(h) + ", more than a picture may be (" +
           std::to_string(maxPixels) + " pixels, 32767 on a side)";
}

std::uint32_t be32(const std::uint8_t* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

}  // namespace

ImageCodec::Format ImageCodec::sniff(const std::uint8_t* bytes, std::size_t size) {
    static const std::uint8_t png[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (bytes && size >= 8 && std::memcmp(bytes, png, 8) == 0) return Format::PNG;
    if (bytes && size >= 3 && bytes[0] == 0xff && bytes[1] == 0xd8 && bytes[2] == 0xff)
        return Format::JPEG;
    return Format::Unknown;
}

Surface ImageCodec::decode(const std::uint8_t* bytes, std::size_t size, std::uint64_t maxPixels,
                           std::string* error) {
    switch (sniff(bytes, size)) {
    case Format::PNG: return decodePNG(bytes, size, maxPixels, error);
    case Format::JPEG: return decodeJPEG(bytes, size, maxPixels, error);
    default: setError(error, "not a PNG or JPEG picture"); return {};
    }
}

Surface ImageCodec::decodeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return decode(bytes);
}

namespace {

// A PNG picture as Cairo reads it: ARGB32, RGB24 (opaque) or, for grey
// pictures, A8 or another format; null (with `error`) when it is not one
// or is larger than `maxPixels`.
cairo_surface_t* readPNG(const std::uint8_t* bytes, std::size_t size, std::uint64_t maxPixels, std::string* error) {
    if (ImageCodec::sniff(bytes, size) != ImageCodec::Format::PNG) {
        setError(error, "not a PNG picture");
        return nullptr;
    }
    if (maxPixels == 0) maxPixels = Limits::maxPicturePixels();
    // The size stands in the header chunk, which must come first; Cairo
    // would decode every pixel before telling it.
    if (size < 24 || std::memcmp(bytes + 12, "IHDR", 4) != 0) {
        setError(error, "a PNG picture without its header");
        return nullptr;
    }
    const std::uint32_t w = be32(bytes + 16), h = be32(bytes + 20);
    if (!Limits::pictureAllowed(w, h, maxPixels)) {
        setError(error, tooLarge(w, h, maxPixels));
        return nullptr;
    }
    ReadCursor cursor{bytes, size, 0};
    cairo_surface_t* png = cairo_image_surface_create_from_png_stream(readChunk, &cursor);
    if (cairo_surface_status(png) != CAIRO_STATUS_SUCCESS) {
        setError(error, std::string("a broken PNG picture: ") + cairo_status_to_string(cairo_surface_status(png)));
        cairo_surface_destroy(png);
        return nullptr;
    }
    return png;
}

}  // namespace

std::optional<Bitmap> ImageCodec::decodeBitmap(const std::uint8_t* bytes, std::size_t size, std::uint64_t maxPixels,
                                               std::string* error) {
    Bitmap bitmap;
    auto take = [&bitmap](cairo_surface_t* from, std::uint32_t alpha) {
        const int w = cairo_image_surface_get_width(from), h = cairo_image_surface_get_height(from);
        const int stride = cairo_image_surface_get_stride(from);
        if (w <= 0 || h <= 0 || stride < w * 4) return false;
        cairo_surface_flush(from);
        const unsigned char* data = cairo_image_surface_get_data(from);
        bitmap.width = w;
        bitmap.height = h;
        bitmap.argb.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
        std::uint32_t* out = bitmap.argb.data();
        for (int y = 0; y < h; ++y, out += w) {
            const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::size_t>(y) * stride);
            if (alpha == 0) std::memcpy(out, row, static_cast<std::size_t>(w) * 4);
            else
                for (int x = 0; x < w; ++x) out[x] = row[x] | alpha;
        }
        return true;
    };
    if (sniff(bytes, size) == Format::PNG) {
        cairo_surface_t* png = readPNG(bytes, size, maxPixels, error);
        if (!png) return std::nullopt;
        // Opaque pictures come as RGB24, whose top byte Cairo leaves
        // undefined: it becomes the alpha of an opaque pixel on the way.
        const cairo_format_t format = cairo_image_surface_get_format(png);
        bool taken = false;
        if (format == CAIRO_FORMAT_ARGB32 || format == CAIRO_FORMAT_RGB24)
            taken = take(png, format == CAIRO_FORMAT_RGB24 ? 0xff000000u : 0);
        cairo_surface_destroy(png);
        if (taken) return bitmap;
        if (format == CAIRO_FORMAT_ARGB32 || format == CAIRO_FORMAT_RGB24) {
            setError(error, "no memory for the picture");
            return std::nullopt;
        }
    }
    // Other formats go through the surface decode() makes.
    const Surface surface = decode(bytes, size, maxPixels, error);
    if (!surface || !take(surface.get(), 0)) return std::nullopt;
    return bitmap;
}

Surface ImageCodec::decodePNG(const std::uint8_t* bytes, std::size_t size, std::uint64_t maxPixels,
                              std::string* error) {
    cairo_surface_t* png = readPNG(bytes, size, maxPixels, error);
    if (!png) return {};
    if (cairo_image_surface_get_format(png) == CAIRO_FORMAT_ARGB32) return Surface::adopt(png);
    // RGB24 and grey PNGs: bring them to ARGB32 so every image is alike.
    Surface out(cairo_image_surface_get_width(png), cairo_image_surface_get_height(png));
    if (out) {
        cairo_t* cr = cairo_create(out.get());
        cairo_set_source_surface(cr, png, 0, 0);
        cairo_paint(cr);
        cairo_destroy(cr);
    } else {
        setError(error, "no memory for the picture");
    }
    cairo_surface_destroy(png);
    return out;
}

Surface ImageCodec::decodeJPEG(const std::uint8_t* bytes, std::size_t size, std::uint64_t maxPixels,
                               std::string* error) {
    if (sniff(bytes, size) != Format::JPEG) {
        setError(error, "not a JPEG picture");
        return {};
    }
    jpeg_decompress_struct cinfo;
    JpegError err;
    // Held in memory, not in a register that the longjmp could clobber.
    err.cap = maxPixels ? maxPixels : Limits::maxPicturePixels();
    const std::uint64_t& cap = err.cap;
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = jpegErrorExit;
    err.mgr.emit_message = jpegQuiet;
    // Kept outside the setjmp scope so that a longjmp leaves them consistent.
    Surface* volatile result = new Surface();
    std::vector<JSAMPLE>* volatile row = new std::vector<JSAMPLE>();

    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        delete row;
        delete result;
        setError(error, std::string("a broken JPEG picture: ") + err.message);
        return {};
    }
    jpeg_create_decompress(&cinfo);
    err.progress.progress_monitor = jpegProgress;
    cinfo.progress = &err.progress;
    jpeg_mem_src(&cinfo, const_cast<unsigned char*>(bytes), static_cast<unsigned long>(size));
    jpeg_read_header(&cinfo, TRUE);
    // Refused on what the header claims, before any pixel work.
    if (!Limits::pictureAllowed(cinfo.image_width, cinfo.image_height, cap)) {
        setError(error, tooLarge(cinfo.image_width, cinfo.image_height, cap));
        jpeg_destroy_decompress(&cinfo);
        delete row;
        delete result;
        return {};
    }
    const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;
    jpeg_start_decompress(&cinfo);

    const std::size_t w = cinfo.output_width;
    const std::size_t h = cinfo.output_height;
    const std::size_t components = static_cast<std::size_t>(cinfo.output_components);
    if (!Limits::pictureAllowed(w, h, cap) || components != 4) {
        setError(error, "an unexpected JPEG output");
        jpeg_destroy_decompress(&cinfo);
        delete row;
        delete result;
        return {};
    }
    *result = Surface(static_cast<int>(w), static_cast<int>(h));
    if (!result->valid() || static_cast<std::size_t>(result->stride()) < w * 4) {
        setError(error, "no memory for the picture");
        jpeg_destroy_decompress(&cinfo);
        delete row;
        delete result;
        return {};
    }
    row->resize(w * components);
    while (cinfo.output_scanline < cinfo.output_height) {
        const std::size_t y = cinfo.output_scanline;
        JSAMPROW rows[1] = {row->data()};
        if (jpeg_read_scanlines(&cinfo, rows, 1) != 1) break;
        auto* dst = reinterpret_cast<std::uint32_t*>(result->row(static_cast<int>(y)));
        const JSAMPLE* src = row->data();
        for (std::size_t x = 0; x < w; ++x) {
            if (cmyk) {
                // Adobe writes CMYK inverted; libjpeg hands it back as stored.
                const std::uint32_t c = src[4 * x], m = src[4 * x + 1], yy = src[4 * x + 2],
                                    k = src[4 * x + 3];
                dst[x] = 0xff000000u | ((c * k / 255) << 16) | ((m * k / 255) << 8) | (yy * k / 255);
            } else {
                dst[x] = 0xff000000u | (std::uint32_t(src[4 * x + 2]) << 16) |
                         (std::uint32_t(src[4 * x + 1]) << 8) | src[4 * x];
            }
        }
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    result->markDirty();
    Surface out = std::move(*result);
    delete row;
    delete result;
    return out;
}

std::vector<std::uint8_t> ImageCodec::encodePNG(const Surface& surface) {
    std::vector<std::uint8_t> out;
    if (!surface) return out;
    surface.flush();
    if (cairo_surface_write_to_png_stream(surface.get(), writeChunk, &out) != CAIRO_STATUS_SUCCESS)
        out.clear();
    return out;
}

bool ImageCodec::writePNG(const Surface& surface, const std::string& path) {
    std::vector<std::uint8_t> png = encodePNG(surface);
    if (png.empty() || path.empty()) return false;
    // Whole or not at all, readable by the owner only.
    return LocalFiles::writeFile(path, std::string_view(reinterpret_cast<const char*>(png.data()), png.size()));
}

}  // namespace kit
