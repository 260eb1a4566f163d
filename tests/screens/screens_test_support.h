// Shared fixture pieces for the screen tests: a recording window with chosen
// metrics and ways to pick the logged operations apart.
#pragma once

#include <string>
#include <vector>

#include "assets/artwork.h"
#include "forms/form.h"
#include "forms/recording/recording_backend.h"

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

}  // namespace testing_support
