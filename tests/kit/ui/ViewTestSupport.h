#pragma once
#include <gtest/gtest.h>

#include <memory>

#include "kit/foundation/Clock.h"
#include "kit/foundation/RunLoop.h"
#include "kit/ui/TextEngine.h"
#include "kit/ui/View.h"

// Manual clock and an empty run loop for each test; the built-in text
// engine so sizes do not depend on fonts.
class ViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        clock_ = std::make_shared<kit::ManualClock>();
        kit::RunLoop::main().setClock(clock_);
        kit::RunLoop::main().reset();
        kit::setTextEngine(nullptr);
    }
    void TearDown() override {
        if (auto fr = kit::View::firstResponder())
            if (auto r = fr->root()) r->endEditing(true);
        kit::RunLoop::main().reset();
    }
    void advance(double s) { kit::RunLoop::main().advance(s); }

    std::shared_ptr<kit::ManualClock> clock_;
};
