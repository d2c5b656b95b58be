#pragma once

// The host of the podium: told the place whose discount button was tapped
// (0 first, 1 second, 2 third).
class RankViewDelegate {
public:
    virtual ~RankViewDelegate() = default;
    virtual void to_detail(long place) = 0;
};
