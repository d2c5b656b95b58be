#pragma once
// The kit's painter drawing a view tree while every call it makes on its
// canvas is written down as a DrawList: the same culling, the same order.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "DrawList.h"
#include "kit/render/CairoCanvas.h"
#include "kit/render/Surface.h"
#include "kit/ui/View.h"

namespace bench {

class DrawListRecorder : public kit::CairoCanvas {
public:
    // Pictures go to `pictureTable` (a list shared by several frames) when
    // given, else to `out`.
    DrawListRecorder(const kit::Surface& surface, DrawList& out, DrawList* pictureTable = nullptr);
    // Pictures that came from an address (an image view's), by their pixels.
    void setAddresses(std::map<const void*, std::string> urls) { urls_ = std::move(urls); }
    // The pictures already in the table, by their pixels.
    void setKnownPictures(std::map<const void*, int> known) { known_ = std::move(known); }
    const std::map<const void*, int>& knownPictures() const { return known_; }

    void save() override;
    void restore() override;
    void translate(double dx, double dy) override;
    void concat(const kit::AffineTransform& t) override;
    void beginGroup(double alpha) override;
    void endGroup() override;
    void clipRect(const kit::Rect& r) override;
    void clipRoundedRect(const kit::Rect& r, double radius) override;
    void fillRect(const kit::Rect& r, const kit::Color& c) override;
    void fillRoundedRect(const kit::Rect& r, double radius, const kit::Color& c) override;
    void strokeRoundedRect(const kit::Rect& r, double radius, double lineWidth, const kit::Color& c) override;
    void drawPath(const kit::Path& path, const kit::ShapeStyle& style) override;
    void drawShadow(const kit::Path& shape, const kit::Shadow& shadow) override;
    void drawImage(const kit::Image& image, const kit::Rect& bounds, kit::ContentMode mode) override;
    void drawText(const kit::AttributedString& text, const kit::TextStyle& style, const kit::Rect& rect) override;
    void beginContentShadow(const kit::Rect& area) override;
    void endContentShadow(const kit::Shadow& shadow) override;

private:
    void add(int kind, std::vector<double> v, int index = -1);
    int addPath(const kit::Path& path);
    DrawList& out_;
    DrawList& table_;
    std::map<const void*, int> known_;  // picture index by bitmap
    std::map<const void*, std::string> urls_;
};

// Lays out `root` and draws it at `scale` while recording: the draw list
// of one frame (pictures as pixels, with their addresses where image views
// downloaded them), and the frame itself in `drawn`.
DrawList record(kit::View& root, double scale, kit::Surface* drawn = nullptr);

// `count` frames drawn one after another, `step(i)` changing the tree
// before frame i (a scroll): their draw lists share one table of pictures,
// held by the first, as a program drawing them in turn keeps its pictures.
std::vector<DrawList> recordFrames(kit::View& root, double scale, int count, const std::function<void(int)>& step);

// Writes each picture of `list` as a PNG file in `folder` (named by its
// index) and sets its file name: the list can then go to another process.
bool writePictures(DrawList& list, const std::string& folder);

}  // namespace bench
