// The committed asset files as the build embeds them: one function per file,
// generated from the file by embed_file.cmake.
#pragma once

#include <span>

namespace assets::embedded {

std::span<const unsigned char> TeleporterRedGif();
std::span<const unsigned char> TeleporterGreenGif();
std::span<const unsigned char> TeleporterBlueGif();
std::span<const unsigned char> WindowIconIco();

}  // namespace assets::embedded
