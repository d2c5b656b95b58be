/*
 * Builds the letter panel. The constructor fills 27 entries, "全部" then A to Z, with only the first
 * highlighted. initWithFrame then adds the collection view, which needs shared_from_this and so
 * cannot be built in the constructor. The panel is its own data source and delegate: cells show
 * entries of typeAry, and a selection moves the highlight, tracked by index cellx, and reports to
 * the delegate.
 */
#include "catalogue/WordView.h"

#include "kit/ui/CollectionViewFlowLayout.h"
#include "kit/ui/Label.h"
#include "kit/ui/Screen.h"

using kit::Color;
using kit::Rect;

namespace {

double screenW() { return kit::Screen::main().bounds().width(); }

// The one blue used for the border, the plain text and the highlighted background.
const Color kBlue = Color::fromHex(0x77A7FF);

}  // namespace

// ---- wordCell -------------------------------------------------------------------

wordCell::wordCell(const Rect& frame) : kit::CollectionViewCell(frame)
{
    // Placed by an eighth of the screen width, as the grid was first drawn.
    const double inset = (screenW() / 8 - 30) / 2;
    // Worked example at 320 points wide: 320 / 8 = 40, (40 - 30) / 2 = 5, so the 30-point label
    // sits at (5, 5) in a cell 320 / 9 ≈ 35.6 points square.
    wordLab = kit::make<kit::Label>(Rect(inset, inset, 30, 30));
    wordLab->backgroundColor = Color::white();
    wordLab->font = kit::Font::system(13);
    wordLab->textAlignment = kit::TextAlignment::Center;
    wordLab->borderWidth = 1;
    wordLab->borderColor = kBlue;
    wordLab->cornerRadius = 5;
    contentView()->addSubview(wordLab);
}

void wordCell::setCellData(const WordEntry& entry)
{
    wordLab->setText(entry.title);
    // Only the exact text "YES" highlights; any other value draws plain.
    const bool on = entry.is_color == "YES";
    wordLab->textColor = on ? Color::white() : kBlue;
    wordLab->backgroundColor = on ? kBlue : Color::white();
}

// ---- WordView ---------------------------------------------------------------------

WordView::WordView(const Rect& frame) : kit::View(frame)
{
    wordAry.push_back("全部");
    for (char c = 'A'; c <= 'Z'; ++c)
        wordAry.emplace_back(1, c);
    for (std::size_t i = 0; i < wordAry.size(); ++i)
        typeAry.push_back({wordAry[i], i == 0 ? "YES" : "NO"});
    cellx = 0;
    backgroundColor = Color::white();
}

std::shared_ptr<WordView> WordView::initWithFrame(const Rect& frame)
{
    auto view = std::make_shared<WordView>(frame);
    view->initSubview();
    return view;
}

void WordView::initSubview()
{
    kit::CollectionViewFlowLayout layout;
    layout.minimumInteritemSpacing = 0;
    layout.minimumLineSpacing = 0;
    layout.scrollDirection = kit::ScrollDirection::Vertical;
    wordCollectionView = std::make_shared<kit::CollectionView>(Rect(0, 0, screenW(), bounds().height()), layout);
    wordCollectionView->backgroundColor = Color::white();
    // Throws std::bad_weak_ptr unless the panel is owned by a shared_ptr, which is why
    // construction goes through initWithFrame.
    auto self = std::static_pointer_cast<WordView>(shared_from_this());
    wordCollectionView->setDataSource(std::static_pointer_cast<kit::CollectionViewDataSource>(self));
    wordCollectionView->setDelegate(std::static_pointer_cast<kit::CollectionViewDelegate>(self));
    wordCollectionView->registerClass<wordCell>("WordCell");
    addSubview(wordCollectionView);
}

long WordView::numberOfItemsInSection(kit::CollectionView&, long) { return static_cast<long>(typeAry.size()); }

std::shared_ptr<kit::CollectionViewCell> WordView::cellForItemAtIndexPath(kit::CollectionView& cv,
                                                                          const kit::IndexPath& ip)
{
    auto cell = std::dynamic_pointer_cast<wordCell>(cv.dequeueReusableCell("WordCell", ip));
    if (cell && ip.item() >= 0 && static_cast<std::size_t>(ip.item()) < typeAry.size())
        cell->setCellData(typeAry[static_cast<std::size_t>(ip.item())]);
    return cell;
}

std::optional<kit::Size> WordView::sizeForItemAtIndexPath(kit::CollectionView&, const kit::IndexPath&)
{
    // With zero spacing and zero insets, W / 9 squares give nine a row; 27 items make three rows,
    // W / 3 tall, and the grid scrolls when the panel is shorter.
    return kit::Size(screenW() / 9, screenW() / 9);
}

std::optional<kit::EdgeInsets> WordView::insetForSectionAtIndex(kit::CollectionView&, long)
{
    return kit::EdgeInsets{0, 0, 0, 0};
}

void WordView::didSelectItemAtIndexPath(kit::CollectionView& cv, const kit::IndexPath& ip)
{
    const std::int64_t r = ip.item();
    // Choosing the highlighted item again, or an index out of range, changes nothing and tells no
    // one.
    if (r == cellx || r < 0 || static_cast<std::size_t>(r) >= typeAry.size())
        return;
    typeAry[static_cast<std::size_t>(cellx)].is_color = "NO";
    typeAry[static_cast<std::size_t>(r)].is_color = "YES";
    // The whole grid is reloaded; cellx is updated and the delegate is told only after both
    // entries have changed.
    cv.reloadData();
    cellx = r;
    if (auto d = delegate())
        d->chooseWord(r == 0 ? std::string() : typeAry[static_cast<std::size_t>(r)].title);
}
