#include "kit/render/ImageCodec.h"

#include <cstdio>
#include <cstring>
#include <csetjmp>
#include <fstream>
#include <iterator>

extern "C" {
#include <jpeglib.h>
}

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
    std::jmp_buf jump;
};

void jpegErrorExit(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<JpegError*>(cinfo->err);
    std::longjmp(err->jump, 1);
}

void jpegQuiet(j_common_ptr, int) {}

}  // namespace

ImageCodec::Format ImageCodec::sniff(const std::uint8_t* bytes, std::size_t size) {
    static const std::uint8_t png[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (bytes && size >= 8 && std::memcmp(bytes, png, 8) == 0) return Format::PNG;
    if (bytes && size >= 3 && bytes[0] == 0xff && bytes[1] == 0xd8 && bytes[2] == 0xff)
        return Format::JPEG;
    return Format::Unknown;
}

Surface ImageCodec::decode(const std::uint8_t* bytes, std::size_t size) {
    switch (sniff(bytes, size)) {
    case Format::PNG: return decodePNG(bytes, size);
    case Format::JPEG: return decodeJPEG(bytes, size);
    default: return {};
    }
}

Surface ImageCodec::decodeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return decode(bytes);
}

Surface ImageCodec::decodePNG(const std::uint8_t* bytes, std::size_t size) {
    if (sniff(bytes, size) != Format::PNG) return {};
    ReadCursor cursor{bytes, size, 0};
    cairo_surface_t* png = cairo_image_surface_create_from_png_stream(readChunk, &cursor);
    if (cairo_surface_status(png) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(png);
        return {};
    }
    if (cairo_image_surface_get_format(png) == CAIRO_FORMAT_ARGB32) return Surface::adopt(png);
    // RGB24 and grey PNGs: bring them to ARGB32 so every image is alike.
    Surface out(cairo_image_surface_get_width(png), cairo_image_surface_get_height(png));
    if (out) {
        cairo_t* cr = cairo_create(out.get());
        cairo_set_source_surface(cr, png, 0, 0);
        cairo_paint(cr);
        cairo_destroy(cr);
    }
    cairo_surface_destroy(png);
    return out;
}

Surface ImageCodec::decodeJPEG(const std::uint8_t* bytes, std::size_t size) {
    if (sniff(bytes, size) != Format::JPEG) return {};
    jpeg_decompress_struct cinfo;
    JpegError err;
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = jpegErrorExit;
    err.mgr.emit_message = jpegQuiet;
    // Kept outside the setjmp scope so that a longjmp leaves it consistent.
    Surface* volatile result = new Surface();
    std::vector<JSAMPLE>* volatile row = new std::vector<JSAMPLE>();

    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        delete row;
        delete result;
        return {};
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, const_cast<unsigned char*>(bytes), static_cast<unsigned long>(size));
    jpeg_read_header(&cinfo, TRUE);
    const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;
    jpeg_start_decompress(&cinfo);

    const int w = static_cast<int>(cinfo.output_width);
    const int h = static_cast<int>(cinfo.output_height);
    *result = Surface(w, h);
    if (!result->valid()) {
        jpeg_destroy_decompress(&cinfo);
        delete row;
        delete result;
        return {};
    }
    row->resize(static_cast<std::size_t>(w) * cinfo.output_components);
    unsigned char* base = result->data();
    const int stride = result->stride();
    while (cinfo.output_scanline < cinfo.output_height) {
        const int y = static_cast<int>(cinfo.output_scanline);
        JSAMPROW rows[1] = {row->data()};
        jpeg_read_scanlines(&cinfo, rows, 1);
        auto* dst = reinterpret_cast<std::uint32_t*>(base + y * stride);
        const JSAMPLE* src = row->data();
        for (int x = 0; x < w; ++x) {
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
    const std::string tmp = path + ".part";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
        if (!out) {
            out.close();
            std::remove(tmp.c_str());
            return false;
        }
    }
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        std::remove(tmp.c_str());
        return false;
    }
    return true;
}

}  // namespace kit
