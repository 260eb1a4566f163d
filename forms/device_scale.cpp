// Logical pixels to device pixels: positions, sizes, texts and pictures.
#include "forms/device_scale.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "forms/face.h"

namespace forms {
namespace {

int Nearest(double v) {
  return static_cast<int>(std::floor(v + 0.5));
}

// Which picture pixels one device pixel of an axis covers, and how much of
// each, in units of 1/`to` of a picture pixel (so that all of it is whole
// numbers): device pixel d covers [d * from, (d + 1) * from) of those units,
// picture pixel p covers [p * to, (p + 1) * to).
struct Cover {
  int first = 0;
  std::vector<std::int64_t> weights;
};

std::vector<Cover> Covers(int from, int to) {
  std::vector<Cover> covers(static_cast<std::size_t>(to));
  for (int d = 0; d < to; ++d) {
    const std::int64_t begin = std::int64_t{d} * from, end = begin + from;
    Cover& cover = covers[static_cast<std::size_t>(d)];
    cover.first = static_cast<int>(begin / to);
    for (std::int64_t p = cover.first; p * to < end; ++p) {
      cover.weights.push_back(std::min(end, (p + 1) * to) - std::max(begin, p * to));
    }
  }
  return covers;
}

}  // namespace

DeviceScale::DeviceScale(double factor) {
  if (!(factor > 0) || !std::isfinite(factor)) return;  // NaN lands here too
  factor_ = std::clamp(factor, kSmallest, kLargest);
}

DeviceScale DeviceScale::FromDpi(double dpi) {
  return DeviceScale(dpi / kLogicalDpi);
}

int DeviceScale::ToDevice(int logical) const {
  return Nearest(logical * factor_);
}

Area DeviceScale::ToDevice(int x, int y, int width, int height) const {
  const auto size = [&](int logical) {
    return logical <= 0 ? logical : std::max(1, Nearest(logical * factor_));
  };
  return Area{ToDevice(x), ToDevice(y), size(width), size(height)};
}

TextExtent DeviceScale::ToLogical(TextExtent device) const {
  return TextExtent{device.width / factor_, device.height / factor_};
}

Image DeviceScale::Enlarge(const Image& image) const {
  if (image.width <= 0 || image.height <= 0) return image;
  const int width = std::max(1, Nearest(image.width * factor_));
  const int height = std::max(1, Nearest(image.height * factor_));
  if (width == image.width && height == image.height) return image;

  const std::vector<Cover> across = Covers(image.width, width);
  const std::vector<Cover> down = Covers(image.height, height);
  Image device{width, height, std::vector<std::uint32_t>(static_cast<std::size_t>(width) * height)};
  for (int y = 0; y < height; ++y) {
    const Cover& rows = down[static_cast<std::size_t>(y)];
    for (int x = 0; x < width; ++x) {
      const Cover& columns = across[static_cast<std::size_t>(x)];
      // Colours are averaged weighted by their alpha too, so that a
      // transparent neighbour thins a colour out instead of darkening it.
      std::int64_t alpha = 0, red = 0, green = 0, blue = 0, area = 0;
      for (std::size_t j = 0; j < rows.weights.size(); ++j) {
        const std::size_t row = static_cast<std::size_t>(rows.first) + j;
        for (std::size_t i = 0; i < columns.weights.size(); ++i) {
          const std::size_t column = static_cast<std::size_t>(columns.first) + i;
          const std::uint32_t p = image.argb[row * static_cast<std::size_t>(image.width) + column];
          const std::int64_t w = rows.weights[j] * columns.weights[i];
          const std::int64_t a = (p >> 24) * w;
          area += w;
          alpha += a;
          red += ((p >> 16) & 0xFF) * a;
          green += ((p >> 8) & 0xFF) * a;
          blue += (p & 0xFF) * a;
        }
      }
      std::uint32_t out = static_cast<std::uint32_t>((alpha + area / 2) / area) << 24;
      if (alpha > 0) {
        const auto mean = [&](std::int64_t sum) {
          return static_cast<std::uint32_t>((sum + alpha / 2) / alpha);
        };
        out |= mean(red) << 16 | mean(green) << 8 | mean(blue);
      }
      device.argb[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                  static_cast<std::size_t>(x)] = out;
    }
  }
  return device;
}

DeviceScale FitScale(const DeviceScale& desktop, double deviceWidth, double deviceHeight,
                     const std::function<ClientSize(const DeviceScale&)>& leastAt) {
  // Each lower scale is measured again: at it the texts may come out a pixel
  // wider. From the second step on the scale goes a little further down, so
  // that such a face is caught up with in a step or two; should eight steps
  // not settle it, the last scale tried stands.
  constexpr int kSteps = 8;
  constexpr double kFurther = 0.999;
  DeviceScale scale = desktop;
  for (int step = 0; step < kSteps && scale.Factor() > 1; ++step) {
    const ClientSize least = leastAt(scale);
    double fit = scale.Factor();
    if (least.width > 0) fit = std::min(fit, deviceWidth / least.width);
    if (least.height > 0) fit = std::min(fit, deviceHeight / least.height);
    if (fit >= scale.Factor()) break;
    scale = DeviceScale(std::max(1.0, step == 0 ? fit : fit * kFurther));
  }
  return scale;
}

}  // namespace forms
