#pragma once
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/ui/WebPage.h"
#include "kit/ui/WebSheet.h"

namespace kit {

class Label;

// One wheel of a picker: rows of text turning past a band across its
// middle, the row in the band chosen. The rows follow a finger and settle
// on the row nearest the band when it lifts; a tap on a row turns it into
// the band.
class PickerWheel : public View {
public:
    PickerWheel(const Rect& frame, std::vector<std::string> titles, std::size_t selected);
    std::string className() const override { return "PickerWheel"; }

    static constexpr double kRowHeight = 36;

    std::size_t selectedRow() const { return selected_; }
    std::size_t rowCount() const { return titles_.size(); }
    const std::vector<std::string>& titles() const { return titles_; }
    // Turns `row` (clamped to the rows) into the band, as code does: the
    // callback is not called.
    void selectRow(std::size_t row);
    // Other rows (the days of another month); the row chosen stays, as far
    // as there are rows.
    void setTitles(std::vector<std::string> titles);
    // The user turned the wheel to another row.
    std::function<void(std::size_t row)> onChange;
    // Where a row is shown now, in the wheel's bounds.
    Rect rectForRow(std::size_t row) const;

    void touchesBegan(const Touch& t) override;
    void touchesMoved(const Touch& t) override;
    void touchesEnded(const Touch& t) override;
    void touchesCancelled(const Touch& t) override;

private:
    void place();
    void settle(std::size_t row);
    double bandTop() const;
    std::vector<std::string> titles_;
    std::size_t selected_ = 0;
    double at_ = 0;  // the row in the band (fractional while turning)
    std::vector<std::shared_ptr<Label>> labels_;
    double fromY_ = 0, fromAt_ = 0;
    bool turned_ = false;
};

// A page's date, time, date-and-time or month input, opened as a phone's
// picker: a sheet (WebSheet) with 取消 and 完成 over wheels: year, month and
// day (日期), hour and minute (时间), all five, or year and month. The
// wheels start at the input's value (today and now without one); 完成
// answers what they show, within the input's min and max, in the input's
// form (the input's own text when they show its value: seconds it had
// stay); 取消 or a tap on the band answers none.
class WebDateSheet : public WebSheet {
public:
    using Kind = WebPageClient::ValueRequest::Kind;
    using Answer = std::function<void(std::optional<std::string> value)>;
    // `window`: the window's bounds; `pageTop`: where the page begins in it.
    WebDateSheet(const Rect& window, double pageTop, const WebPageClient::ValueRequest& request, Answer answer);
    std::string className() const override { return "WebDateSheet"; }

    static constexpr double kWheelsHeight = 216;

    // The wheels, left to right.
    const std::vector<std::shared_ptr<PickerWheel>>& wheels() const { return wheels_; }
    // What the wheels show now, as 完成 would answer it.
    std::string value() const;
    // Taps 完成.
    void done();

    // The value of `text` in the form of `kind`, when it is one (seconds of
    // a time are dropped: the wheels turn minutes); a value of its own
    // otherwise. Exposed for the tests.
    static std::optional<std::string> normalized(Kind kind, const std::string& text);

private:
    void dismissed() override { answer(std::nullopt); }
    void answer(std::optional<std::string> value);
    void monthTurned();
    Kind kind_;
    std::string given_;  // the input's value as it was given
    std::string min_, max_;
    int firstYear_ = 1;
    Answer answer_;
    std::vector<std::shared_ptr<PickerWheel>> wheels_;
    std::shared_ptr<PickerWheel> year_, month_, day_, hour_, minute_;
};

}  // namespace kit
