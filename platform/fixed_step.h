// One clock for every backend: the game advances in fixed steps of 1/60 s,
// however long a window's frame really took, so a replay in a window plays as
// the same replay headless.
//
//   FixedStep steps;
//   int n = steps.Advance(real_seconds);   // run n frames of FixedStep::kStep
//
// Real time is gathered and paid out in whole steps; after a hitch at most
// kMaxCatchUp steps run and the rest is dropped, so a slow machine slows the
// game down instead of falling further behind.
#pragma once

namespace motos {

class FixedStep {
 public:
  static constexpr double kStep = 1.0 / 60.0;
  static constexpr int kMaxCatchUp = 6;   // 0.1 s of game per drawn frame

  int Advance(double real_seconds) {
    if (real_seconds > 0) owed_ += real_seconds;
    int n = 0;
    // The tolerance keeps a run of exact 1/60 s frames at one step each.
    while (owed_ + 1e-9 >= kStep && n < kMaxCatchUp) {
      owed_ -= kStep;
      ++n;
    }
    if (n == kMaxCatchUp && owed_ >= kStep) owed_ = 0;
    if (owed_ < 0) owed_ = 0;
    return n;
  }
  double owed() const { return owed_; }

 private:
  double owed_ = 0;
};

}  // namespace motos
