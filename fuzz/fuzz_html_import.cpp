// libFuzzer harness: a pushed message's HTML body read into attributed text.
// Any bytes must give text or none, never a crash, a hang or a leak; the
// text must be laid out into runs that cover it exactly.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <libxml/xmlerror.h>

#include "FuzzSupport.h"
#include "kit/ui/HTMLImporter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Input input;  // keeps nothing for the next input
    const std::string html(reinterpret_cast<const char*>(data), size);
    const auto text = kit::HTMLImporter::attributedString(html, kit::Font::system(16));
    // libxml2 keeps a copy of the last error it met until the next one.
    xmlResetLastError();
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
