#include "kit/ui/WebDateSheet.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <utility>

#include "kit/ui/Button.h"
#include "kit/ui/Label.h"
#include "kit/ui/Touch.h"

namespace kit {

// ---- a wheel ------------------------------------------------------------------

namespace {
// A finger that moves less than this (points) taps a row.
constexpr double kTapSlop = 8;
}  // namespace

PickerWheel::PickerWheel(const Rect& frame, std::vector<std::string> titles, std::size_t selected)
    : View(frame), titles_(std::move(titles)) {
    setClipsToBounds(true);
    const auto slots = static_cast<std::size_t>(std::ceil(frame.height() / kRowHeight)) + 2;
    for (std::size_t i = 0; i < slots; ++i) {
        auto label = std::make_shared<Label>(Rect(0, 0, frame.width(), kRowHeight));
        label->font = Font::system(20);
        label->textAlignment = TextAlignment::Center;
        label->userInteractionEnabled = false;
        labels_.push_back(label);
        addSubview(label);
    }
    selectRow(selected);
}

double PickerWheel::bandTop() const { return (bounds().height() - kRowHeight) / 2; }

Rect PickerWheel::rectForRow(std::size_t row) const {
    return Rect(0, bandTop() + (static_cast<double>(row) - at_) * kRowHeight, bounds().width(), kRowHeight);
}

// The labels show the rows in sight: the row in the band black, the others
// fading with their distance from it.
void PickerWheel::place() {
    const double top = std::floor(at_ - bandTop() / kRowHeight) - 1;
    for (std::size_t i = 0; i < labels_.size(); ++i) {
        const double row = top + static_cast<double>(i);
        auto& label = labels_[i];
        const bool shown = row >= 0 && row < static_cast<double>(titles_.size());
        label->hidden = !shown;
        if (!shown) continue;
        const auto r = static_cast<std::size_t>(row);
        label->setText(titles_[r]);
        label->setFrame(rectForRow(r));
        const double away = std::abs(row - at_);
        label->textColor = away < 0.5 ? Color::black() : Color::fromHex(0x8e8e93);
        label->alpha = std::max(0.25, 1.0 - away * 0.25);
    }
}

void PickerWheel::selectRow(std::size_t row) {
    selected_ = titles_.empty() ? 0 : std::min(row, titles_.size() - 1);
    at_ = static_cast<double>(selected_);
    place();
}

void PickerWheel::setTitles(std::vector<std::string> titles) {
    titles_ = std::move(titles);
    selectRow(selected_);
}

void PickerWheel::settle(std::size_t row) {
    const std::size_t was = selected_;
    selectRow(row);
    if (selected_ != was && onChange) onChange(selected_);
}

void PickerWheel::touchesBegan(const Touch& t) {
    fromY_ = t.locationIn(this).y;
    fromAt_ = at_;
    turned_ = false;
}

void PickerWheel::touchesMoved(const Touch& t) {
    const double dy = t.locationIn(this).y - fromY_;
    if (std::abs(dy) >= kTapSlop) turned_ = true;
    if (!turned_ || titles_.empty()) return;
    // The rows follow the finger, no further than the first and last row
    // into the band.
    at_ = std::clamp(fromAt_ - dy / kRowHeight, 0.0, static_cast<double>(titles_.size() - 1));
    place();
}

void PickerWheel::touchesEnded(const Touch& t) {
    if (titles_.empty()) return;
    if (turned_) return settle(static_cast<std::size_t>(std::lround(at_)));
    // A tap: the row under it.
    const double row = at_ + (t.locationIn(this).y - bandTop()) / kRowHeight;
    if (row >= 0 && row < static_cast<double>(titles_.size())) settle(static_cast<std::size_t>(std::floor(row)));
}

void PickerWheel::touchesCancelled(const Touch&) { selectRow(selected_); }

// ---- the values of date and time inputs -------------------------------------------

namespace {

using Kind = WebPageClient::ValueRequest::Kind;

struct Moment {
    int year = 1, month = 1, day = 1, hour = 0, minute = 0;
};

bool leap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int daysIn(int year, int month) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && leap(year) ? 29 : days[(month - 1) % 12];
}

bool hasDate(Kind kind) { return kind != Kind::Time; }
bool hasDay(Kind kind) { return kind == Kind::Date || kind == Kind::DateTimeLocal; }
bool hasTime(Kind kind) { return kind == Kind::Time || kind == Kind::DateTimeLocal; }

// `count` digits of `text` from `at`, within [lo, hi].
bool number(const std::string& text, std::size_t at, std::size_t count, int lo, int hi, int& out) {
    if (at + count > text.size()) return false;
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        value = value * 10 + (text[i] - '0');
    }
    if (value < lo || value > hi) return false;
    out = value;
    return true;
}

// "HH:MM", with ":SS" and a fraction of up to three digits after it.
bool timeAt(const std::string& text, std::size_t at, Moment& m) {
    if (!number(text, at, 2, 0, 23, m.hour) || text.size() < at + 5 || text[at + 2] != ':' ||
        !number(text, at + 3, 2, 0, 59, m.minute))
        return false;
    std::size_t end = at + 5;
    int seconds = 0;
    if (end < text.size()) {
        if (text[end] != ':' || !number(text, end + 1, 2, 0, 59, seconds)) return false;
        end += 3;
        if (end < text.size()) {
            if (text[end] != '.' || text.size() - end - 1 < 1 || text.size() - end - 1 > 3) return false;
            int fraction = 0;
            if (!number(text, end + 1, text.size() - end - 1, 0, 999, fraction)) return false;
            end = text.size();
        }
    }
    return end == text.size();
}

// "YYYY-MM" and, with a day, "-DD".
bool dateAt(const std::string& text, bool day, Moment& m) {
    if (!number(text, 0, 4, 1, 9999, m.year) || text.size() < 7 || text[4] != '-' ||
        !number(text, 5, 2, 1, 12, m.month))
        return false;
    if (!day) return true;
    return text.size() >= 10 && text[7] == '-' && number(text, 8, 2, 1, daysIn(m.year, m.month), m.day);
}

std::optional<Moment> parse(Kind kind, const std::string& text) {
    if (text.size() > 32) return std::nullopt;
    Moment m;
    switch (kind) {
    case Kind::Date:
        if (text.size() == 10 && dateAt(text, true, m)) return m;
        break;
    case Kind::Month:
        if (text.size() == 7 && dateAt(text, false, m)) return m;
        break;
    case Kind::Time:
        if (timeAt(text, 0, m)) return m;
        break;
    case Kind::DateTimeLocal:
        if (text.size() > 10 && (text[10] == 'T' || text[10] == ' ') && dateAt(text, true, m) && timeAt(text, 11, m))
            return m;
        break;
    case Kind::Color: break;
    }
    return std::nullopt;
}

std::string format(Kind kind, const Moment& m) {
    char text[32];
    switch (kind) {
    case Kind::Date: std::snprintf(text, sizeof text, "%04d-%02d-%02d", m.year, m.month, m.day); break;
    case Kind::Month: std::snprintf(text, sizeof text, "%04d-%02d", m.year, m.month); break;
    case Kind::Time: std::snprintf(text, sizeof text, "%02d:%02d", m.hour, m.minute); break;
    default:
        std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d", m.year, m.month, m.day, m.hour, m.minute);
        break;
    }
    return text;
}

// Today and now, on the device's clock.
Moment now() {
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    return Moment{std::clamp(local.tm_year + 1900, 1, 9999), local.tm_mon + 1, local.tm_mday, local.tm_hour,
                  local.tm_min};
}

std::vector<std::string> numbered(int from, int to, const char* pattern) {
    std::vector<std::string> titles;
    for (int n = from; n <= to; ++n) {
        char text[16];
        std::snprintf(text, sizeof text, pattern, n);
        titles.emplace_back(text);
    }
    return titles;
}

// How far the year wheel reaches either way without a min or max.
constexpr int kYearsAround = 100;

}  // namespace

std::optional<std::string> WebDateSheet::normalized(Kind kind, const std::string& text) {
    const auto m = parse(kind, text);
    if (!m) return std::nullopt;
    return format(kind, *m);
}

WebDateSheet::WebDateSheet(const Rect& window, double pageTop, const WebPageClient::ValueRequest& request,
                           Answer answer)
    : WebSheet(frameIn(window, pageTop, kToolbarHeight + kWheelsHeight), kToolbarHeight + kWheelsHeight),
      kind_(request.kind),
      given_(request.value),
      min_(normalized(request.kind, request.min).value_or("")),
      max_(normalized(request.kind, request.max).value_or("")),
      answer_(std::move(answer)) {
    if (!min_.empty() && !max_.empty() && min_ > max_) min_.clear(), max_.clear();  // no range to keep to
    addToolbar([this] { done(); });
    // Where the wheels start: the input's value, or today and now, within
    // the input's range.
    std::string start = normalized(kind_, request.value).value_or(format(kind_, now()));
    if (!min_.empty() && start < min_) start = min_;
    if (!max_.empty() && start > max_) start = max_;
    const Moment at = parse(kind_, start).value_or(Moment{});
    const int lowest = min_.empty() ? 1 : parse(kind_, min_)->year;
    const int highest = max_.empty() ? 9999 : parse(kind_, max_)->year;
    firstYear_ = std::max(lowest, at.year - kYearsAround);
    const int lastYear = std::min(highest, at.year + kYearsAround);

    // Wheels side by side, wider for the year; the band across all of them.
    struct Column {
        std::shared_ptr<PickerWheel>* wheel;
        std::vector<std::string> titles;
        int selected;
        double weight;
    };
    std::vector<Column> columns;
    if (hasDate(kind_)) {
        columns.push_back({&year_, numbered(firstYear_, lastYear, "%d年"), at.year - firstYear_, 1.4});
        columns.push_back({&month_, numbered(1, 12, "%d月"), at.month - 1, 1});
    }
    if (hasDay(kind_)) columns.push_back({&day_, numbered(1, daysIn(at.year, at.month), "%d日"), at.day - 1, 1});
    if (hasTime(kind_)) {
        columns.push_back({&hour_, numbered(0, 23, "%02d"), at.hour, 1});
        columns.push_back({&minute_, numbered(0, 59, "%02d"), at.minute, 1});
    }
    const double w = panel()->bounds().width(), margin = 12;
    double weights = 0;
    for (const auto& c : columns) weights += c.weight;
    auto band = std::make_shared<View>(
        Rect(margin, kToolbarHeight + (kWheelsHeight - PickerWheel::kRowHeight) / 2, w - 2 * margin, PickerWheel::kRowHeight));
    band->backgroundColor = Color::fromHex(0xeeeef0);
    band->cornerRadius = 8;
    band->userInteractionEnabled = false;
    panel()->addSubview(band);
    double x = margin;
    for (auto& c : columns) {
        const double width = (w - 2 * margin) * c.weight / weights;
        auto wheel = std::make_shared<PickerWheel>(Rect(x, kToolbarHeight, width, kWheelsHeight), std::move(c.titles),
                                                   static_cast<std::size_t>(std::max(0, c.selected)));
        x += width;
        *c.wheel = wheel;
        wheels_.push_back(wheel);
        panel()->addSubview(wheel);
    }
    // Another month or year has other days.
    for (auto* turned : {&year_, &month_})
        if (*turned && day_) (*turned)->onChange = [this](std::size_t) { monthTurned(); };
}

void WebDateSheet::monthTurned() {
    const int year = firstYear_ + static_cast<int>(year_->selectedRow());
    const int month = static_cast<int>(month_->selectedRow()) + 1;
    if (static_cast<int>(day_->rowCount()) != daysIn(year, month)) day_->setTitles(numbered(1, daysIn(year, month), "%d日"));
}

std::string WebDateSheet::value() const {
    Moment m;
    if (year_) m.year = firstYear_ + static_cast<int>(year_->selectedRow());
    if (month_) m.month = static_cast<int>(month_->selectedRow()) + 1;
    if (day_) m.day = std::min(static_cast<int>(day_->selectedRow()) + 1, daysIn(m.year, m.month));
    if (hour_) m.hour = static_cast<int>(hour_->selectedRow());
    if (minute_) m.minute = static_cast<int>(minute_->selectedRow());
    std::string text = format(kind_, m);
    if (!min_.empty() && text < min_) text = min_;
    if (!max_.empty() && text > max_) text = max_;
    return normalized(kind_, given_) == text ? given_ : text;
}

void WebDateSheet::done() { answer(value()); }

void WebDateSheet::answer(std::optional<std::string> value) {
    auto keep = weak_from_this().lock();
    if (auto answer = std::exchange(answer_, nullptr)) answer(std::move(value));
}

}  // namespace kit
