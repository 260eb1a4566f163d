// Shared fixture pieces for the screen tests: a recording window with chosen
// metrics and ways to pick the logged operations apart.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assets/artwork.h"
#include "forms/form.h"
#include "forms/recording/recording_backend.h"
#include "screens/teleporters.h"

namespace testing_support {

inline std::vector<forms::Op> OpsOf(const forms::RecordingBackend& backend, forms::Op::Kind kind) {
  std::vector<forms::Op> out;
  for (const forms::Op& op : backend.Ops()) {
    if (op.kind == kind) out.push_back(op);
  }
  return out;
}

inline std::vector<std::string> Described(const std::vector<forms::Op>& ops) {
  std::vector<std::string> out;
  for (const forms::Op& op : ops) out.push_back(forms::Describe(op));
  return out;
}

inline forms::Image Picture(int side = assets::kPictureSide) {
  return forms::Image{side, side, std::vector<std::uint32_t>(static_cast<size_t>(side * side))};
}

// The window the screens draw on, as frmMain leaves it for them: 1280 x 800,
// the pen 2 pixels wide and the three teleporters added, hidden.
class ScreenWindow : public testing::Test {
 protected:
  ScreenWindow() : backend(1280, 800), form(backend) {
    form.SetDrawWidth(2);
    for (forms::PictureBox*& picture : picSq) picture = &form.AddPicture(Picture());
  }

  forms::RecordingBackend backend;
  forms::Form form;
  screens::PictureArray picSq{};
};

}  // namespace testing_support
