// What a page's date, time, date-and-time, month and colour inputs hand the
// app's pickers: their value, min and max, any text of up to 64 characters
// (the control script cuts longer ones). The wheels read a text only in its
// input's form (a form they read back as itself), start within the range,
// and answer, whatever rows the user turns, a value in the input's form
// within its min and max (the input's own text when they show its value);
// the palette takes any colour as the input's.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <fuzzer/FuzzedDataProvider.h>

#include "FuzzSupport.h"
#include "kit/ui/WebColorSheet.h"
#include "kit/ui/WebDateSheet.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::setUp();
    return 0;
}

namespace {

using Kind = kit::WebPageClient::ValueRequest::Kind;

void wheels(FuzzedDataProvider& in, Kind kind)
{
    kit::WebPageClient::ValueRequest request{kind, in.ConsumeRandomLengthString(64), in.ConsumeRandomLengthString(64),
                                             in.ConsumeRandomLengthString(64)};
    for (const std::string* text : {&request.value, &request.min, &request.max}) {
        const auto read = kit::WebDateSheet::normalized(kind, *text);
        fuzz::require(!read || kit::WebDateSheet::normalized(kind, *read) == read, "a value read reads as itself");
    }
    std::optional<std::optional<std::string>> answered;
    auto sheet = std::make_shared<kit::WebDateSheet>(kit::Rect(0, 0, 375, 667), 64, request,
                                                     [&](std::optional<std::string> value) { answered = value; });
    fuzz::require(!sheet->wheels().empty(), "a picker has wheels");
    while (in.remaining_bytes() > 0 && in.ConsumeBool()) {
        const auto& wheel = sheet->wheels()[in.ConsumeIntegralInRange<std::size_t>(0, sheet->wheels().size() - 1)];
        wheel->selectRow(in.ConsumeIntegralInRange<std::size_t>(0, 10000));
    }
    sheet->done();
    fuzz::require(answered && *answered, "完成 answers a value");
    const std::string answer = **answered;
    const auto read = kit::WebDateSheet::normalized(kind, answer);
    fuzz::require(read.has_value(), "the answer is in the input's form");
    fuzz::require(*read == answer || answer == request.value, "only the input's own text is answered unread");
    const auto lo = kit::WebDateSheet::normalized(kind, request.min);
    const auto hi = kit::WebDateSheet::normalized(kind, request.max);
    if (lo && hi && *lo > *hi)
        return;  // no range to keep to
    fuzz::require(!lo || *read >= *lo, "the answer is not below the min");
    fuzz::require(!hi || *read <= *hi, "the answer is not above the max");
    answered.reset();
    sheet->done();
    fuzz::require(!answered, "a picker answers once");
}

void palette(FuzzedDataProvider& in)
{
    std::optional<std::optional<std::string>> answered;
    auto sheet = std::make_shared<kit::WebColorSheet>(kit::Rect(0, 0, 375, 667), 64, in.ConsumeRandomLengthString(64),
                                                      [&](std::optional<std::string> color) { answered = color; });
    fuzz::require(sheet->swatches().size() == kit::WebColorSheet::palette().size(), "every colour has a swatch");
    sheet->dismiss();
    fuzz::require(answered && !*answered, "a dismissed palette answers none");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Input input;
    FuzzedDataProvider in(data, size);
    const int kind = in.ConsumeIntegralInRange<int>(0, 4);
    if (kind == static_cast<int>(Kind::Color))
        palette(in);
    else
        wheels(in, static_cast<Kind>(kind));
    return 0;
}
