#pragma once
#include <memory>

struct GenreModel;

// The host of the genre panel: told the chosen genre entry.
class GenreViewDelegate {
public:
    virtual ~GenreViewDelegate() = default;
    virtual void chooseGenre(const std::shared_ptr<GenreModel>& genre) = 0;
};
