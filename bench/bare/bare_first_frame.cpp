// The floor of start-up: a program that draws one recorded frame with
// Cairo and Pango and nothing else, in a process of its own, as it starts:
// fonts set up, pictures read from PNG files and decoded, text laid out,
// shadows blurred, the frame written to a PNG.
//
//   bare_first_frame FRAME.json OUT.png
//
// FRAME.json is a draw list (bench/support/DrawList.h) with its pictures
// as files; startup_bench records the app's first frame as one.

#include <cairo.h>

#include <cstdio>
#include <fstream>

#include <nlohmann/json.hpp>

#include "support/BareReplay.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: bare_first_frame FRAME.json OUT.png\n");
        return 2;
    }
    std::ifstream in(argv[1]);
    const nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
    if (j.is_discarded()) {
        std::fprintf(stderr, "bare_first_frame: cannot read %s\n", argv[1]);
        return 1;
    }
    const bench::DrawList list = bench::fromJson(j);
    bench::BareReplay replay;
    if (!replay.prepare(list)) {
        std::fprintf(stderr, "bare_first_frame: a picture cannot be read\n");
        return 1;
    }
    cairo_surface_t* frame = replay.render(list, false);
    const bool written = cairo_surface_write_to_png(frame, argv[2]) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(frame);
    return written ? 0 : 1;
}
