// libFuzzer harness: a pushed message's HTML body read into attributed text.
// Any bytes must give text or none, never a crash, a hang or a leak; the
// text must be laid out into runs that cover it exactly.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "kit/ui/HTMLImporter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string html(reinterpret_cast<const char*>(data), size);
    const auto text = kit::HTMLImporter::attributedString(html, kit::Font::system(16));
    if (!text)
        return 0;
    std::size_t covered = 0;
    for (const auto& run : text->runs(kit::TextStyle{})) {
        if (run.charStart != covered || run.charEnd <= run.charStart)
            std::abort();
        covered = run.charEnd;
    }
    if (covered != text->length() || text->spans().size() > kit::HTMLImporter::kMaxRuns)
        std::abort();
    return 0;
}
