// Decoding with the Windows Imaging Component: the same GIF bytes that the
// other platforms decode with giflib, read by the system's own decoder.
#include "forms/win32/picture_decoder.h"

#include "forms/win32/win32_api.h"
// The imaging headers after <windows.h>.
#include <wincodec.h>

#include <cstdio>

namespace forms::win32 {
namespace {

// Owns one COM interface pointer.
template <typename T>
class Com {
 public:
  Com() = default;
  ~Com() {
    if (p_) p_->Release();
  }
  Com(const Com&) = delete;
  Com& operator=(const Com&) = delete;
  T* operator->() const { return p_; }
  T* get() const { return p_; }
  T** out() { return &p_; }

 private:
  T* p_ = nullptr;
};

bool Failed(HRESULT result, const char* step, std::string& why) {
  if (SUCCEEDED(result)) return false;
  char code[16];
  std::snprintf(code, sizeof code, "0x%08lx", static_cast<unsigned long>(result));
  why = FailedWith(step, static_cast<DWORD>(result), code).Text();
  return true;
}

}  // namespace

std::optional<Image> DecodePicture(std::span<const unsigned char> bytes, std::string& why) {
  if (bytes.empty()) {
    why = Say("no picture data").Text();
    return std::nullopt;
  }
  // COM on this thread, once; a second call only counts up, which is harmless
  // for a program that never leaves COM before it ends.
  const HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  if (init != RPC_E_CHANGED_MODE && Failed(init, "CoInitializeEx", why)) return std::nullopt;

  Com<IWICImagingFactory> factory;
  if (Failed(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                              IID_IWICImagingFactory, reinterpret_cast<void**>(factory.out())),
             "CoCreateInstance(WICImagingFactory)", why)) {
    return std::nullopt;
  }
  Com<IWICStream> stream;
  if (Failed(factory->CreateStream(stream.out()), "CreateStream", why)) return std::nullopt;
  // The stream only reads the bytes; the interface wants them non-const.
  if (Failed(stream->InitializeFromMemory(const_cast<BYTE*>(bytes.data()),
                                          static_cast<DWORD>(bytes.size())),
             "InitializeFromMemory", why)) {
    return std::nullopt;
  }
  Com<IWICBitmapDecoder> decoder;
  if (Failed(factory->CreateDecoderFromStream(stream.get(), nullptr, WICDecodeMetadataCacheOnDemand,
                                              decoder.out()),
             "CreateDecoderFromStream", why)) {
    return std::nullopt;
  }
  Com<IWICBitmapFrameDecode> frame;
  if (Failed(decoder->GetFrame(0, frame.out()), "GetFrame", why)) {
    return std::nullopt;
  }
  Com<IWICFormatConverter> converter;
  if (Failed(factory->CreateFormatConverter(converter.out()), "CreateFormatConverter", why)) {
    return std::nullopt;
  }
  // 32-bit BGRA in memory is 0xAARRGGBB read as a little-endian word.
  if (Failed(
          converter->Initialize(frame.get(), GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone,
                                nullptr, 0.0, WICBitmapPaletteTypeCustom),
          "IWICFormatConverter::Initialize", why)) {
    return std::nullopt;
  }
  UINT width = 0, height = 0;
  if (Failed(converter->GetSize(&width, &height), "GetSize", why)) {
    return std::nullopt;
  }
  Image image;
  image.width = static_cast<int>(width);
  image.height = static_cast<int>(height);
  image.argb.resize(static_cast<size_t>(width) * height);
  if (Failed(converter->CopyPixels(nullptr, width * 4,
                                   static_cast<UINT>(image.argb.size() * sizeof(std::uint32_t)),
                                   reinterpret_cast<BYTE*>(image.argb.data())),
             "CopyPixels", why)) {
    return std::nullopt;
  }
  return image;
}

}  // namespace forms::win32
