#include "platform/image/image_control.h"

#include <wx/app.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/palette.h>
#include <wx/quantize.h>
#include <wx/stream.h>

#include <cstddef>
#include <exception>
#include <mutex>
#include <optional>
#include <string>

#include "platform/file.h"
#include "platform/file_system.h"
#include "platform/image/picture_bytes.h"
#include "platform/image/picture_formats.h"
#include "platform/image/picture_header.h"
#include "platform/stream_window.h"

namespace wexolt::platform {

namespace {

constexpr std::int32_t kDispMemberNotFound = static_cast<std::int32_t>(0x80020003u);
constexpr std::int32_t kDispBadParamCount = static_cast<std::int32_t>(0x8002000Eu);

// The format's code is the library's own type number for it.
wxBitmapType LibraryType(const PictureFormat& format) {
  return static_cast<wxBitmapType>(format.code);
}

// One call into the library: calls are served one at a time, the library is readied on first
// use, and its log stays quiet about pictures it cannot read.
class LibraryCall {
 public:
  LibraryCall() : lock_(Mutex()) { ReadyLibrary(); }

 private:
  static std::mutex& Mutex() {
    static std::mutex mutex;
    return mutex;
  }

  static void ReadyLibrary() {
    static const bool ready = [] {
      // A program with its own application object has readied the library already; without one
      // the library still decodes and encodes, with no display.
      if (wxTheApp == nullptr) {
        static wxInitializer initializer;
      }
      wxInitAllImageHandlers();
      return true;
    }();
    static_cast<void>(ready);
  }

  std::lock_guard<std::mutex> lock_;
  wxLogNull quiet_;
};

// Moves a file as the library's stream classes ask; wxInvalidOffset when the move is not possible.
wxFileOffset SeekFile(File& file, wxFileOffset offset, wxSeekMode mode) {
  std::int64_t base = 0;
  if (mode == wxFromCurrent) {
    base = static_cast<std::int64_t>(file.Position());
  } else if (mode == wxFromEnd) {
    base = static_cast<std::int64_t>(file.Length());
  }
  std::int64_t target = 0;
  if (__builtin_add_overflow(base, offset, &target) || target < 0 ||
      !file.Seek(static_cast<std::uint64_t>(target))) {
    return wxInvalidOffset;
  }
  return target;
}

// Bytes that a decoder sees in place of the file's own.
struct Overlay {
  std::uint64_t offset = 0;
  std::string_view bytes;
};

// Feeds a decoder from an open file, as the library's own file stream would.
class FileReadStream final : public wxInputStream {
 public:
  explicit FileReadStream(File& file, std::optional<Overlay> overlay = std::nullopt)
      : file_(file), overlay_(overlay) {}

  wxFileOffset GetLength() const override { return static_cast<wxFileOffset>(file_.Length()); }
  bool IsSeekable() const override { return true; }

 protected:
  size_t OnSysRead(void* buffer, size_t size) override {
    const std::uint64_t start = file_.Position();
    const std::size_t got = file_.Read(buffer, size);
    m_lasterror = got == 0 ? wxSTREAM_EOF : wxSTREAM_NO_ERROR;
    if (overlay_) {
      char* bytes = static_cast<char*>(buffer);
      for (std::size_t i = 0; i < overlay_->bytes.size(); ++i) {
        const std::uint64_t at = overlay_->offset + i;
        if (at >= start && at - start < got) {
          bytes[at - start] = overlay_->bytes[i];
        }
      }
    }
    return got;
  }
  wxFileOffset OnSysSeek(wxFileOffset offset, wxSeekMode mode) override {
    return SeekFile(file_, offset, mode);
  }
  wxFileOffset OnSysTell() const override { return static_cast<wxFileOffset>(file_.Position()); }

 private:
  File& file_;
  std::optional<Overlay> overlay_;
};

// Takes an encoder's output into an open file; seekable, as the TIFF encoder needs.
class FileWriteStream final : public wxOutputStream {
 public:
  explicit FileWriteStream(File& file) : file_(file) {}

  wxFileOffset GetLength() const override { return static_cast<wxFileOffset>(file_.Length()); }
  bool IsSeekable() const override { return true; }

 protected:
  size_t OnSysWrite(const void* buffer, size_t size) override {
    if (!file_.Write(buffer, size)) {
      m_lasterror = wxSTREAM_WRITE_ERROR;
      return 0;
    }
    return size;
  }
  wxFileOffset OnSysSeek(wxFileOffset offset, wxSeekMode mode) override {
    return SeekFile(file_, offset, mode);
  }
  wxFileOffset OnSysTell() const override { return static_cast<wxFileOffset>(file_.Position()); }

 private:
  File& file_;
};

// The GIF decoder decodes and keeps every picture of an animation before it hands out the first.
// Seen as the older version, which holds one picture only, the file costs one picture of memory.
constexpr Overlay kSinglePictureGif{3, "87a"};

// Decodes the open file as a picture of the format, once the checks before decoding passed. Call
// within a LibraryCall.
std::optional<wxImage> Decode(File& file, const PictureFormat& format) {
  PictureBytes bytes(file);
  if (!CheckPicture(bytes, format.kind) || !file.Seek(0)) {
    return std::nullopt;
  }
  FileReadStream stream(file, format.kind == PictureKind::kGif
                                  ? std::optional<Overlay>(kSinglePictureGif)
                                  : std::nullopt);
  // Decoders ask for a few bytes at a time; a window keeps that from costing a read each.
  wxBufferedInputStream buffered(stream, kStreamWindow);
  wxImage image;
  image.SetLoadFlags(0);
  if (!image.LoadFile(buffered, LibraryType(format)) || !image.IsOk()) {
    return std::nullopt;
  }
  return image;
}

// The GIF encoder writes only a picture that carries a palette; others are first reduced to 256
// colours. An invalid image when that fails. Call within a LibraryCall.
wxImage WithPalette(const wxImage& image) {
  if (image.HasPalette()) {
    return image;
  }
  wxImage reduced;
  wxPalette* palette = nullptr;
  const bool quantized = wxQuantize::Quantize(image, reduced, &palette, 256, nullptr,
                                              wxQUANTIZE_FILL_DESTINATION_IMAGE);
  const std::unique_ptr<wxPalette> ownedPalette(palette);
  if (!quantized || !ownedPalette) {
    return wxImage();
  }
  reduced.SetPalette(*ownedPalette);
  return reduced;
}

// JPEG holds no transparency, and its encoder takes the colour under a transparent pixel as it
// is, often black: the picture is laid on white first, as a page shows it. Call within a
// LibraryCall.
wxImage OnWhite(const wxImage& image) {
  if (!image.HasAlpha() && !image.HasMask()) {
    return image;
  }
  wxImage flat = image.Copy();
  // A mask colour becomes alpha 0 for the pixels of that colour.
  if (!flat.HasAlpha()) {
    flat.InitAlpha();
  }
  unsigned char* rgb = flat.GetData();
  const unsigned char* alpha = flat.GetAlpha();
  const std::size_t pixels =
      static_cast<std::size_t>(flat.GetWidth()) * static_cast<std::size_t>(flat.GetHeight());
  for (std::size_t i = 0; i < pixels; ++i) {
    const unsigned opacity = alpha[i];
    for (std::size_t c = 3 * i; c < 3 * i + 3; ++c) {
      rgb[c] = static_cast<unsigned char>((rgb[c] * opacity + 255 * (255 - opacity) + 127) / 255);
    }
  }
  flat.ClearAlpha();
  return flat;
}

}  // namespace

struct ImageControl::Picture {
  wxImage image;
};

ImageControl::ImageControl() = default;

ImageControl::~ImageControl() {
  if (picture_) {
    LibraryCall call;
    picture_.reset();
  }
}

std::int32_t ImageControl::GetImageFormat(std::string_view extension) {
  const PictureFormat* format = FindFormatByExtension(extension);
  return format != nullptr ? format->code : 0;
}

std::int32_t ImageControl::LoadImageFile(std::string_view path, std::int32_t format) {
  LibraryCall call;
  picture_.reset();
  const PictureFormat* known = FindFormatByCode(format);
  File file;
  if (known == nullptr || !file.Open(path, OpenMode::kRead)) {
    return 0;
  }
  std::optional<wxImage> image = Decode(file, *known);
  if (!image) {
    return 0;
  }
  picture_ = std::make_unique<Picture>(Picture{*image});
  return 1;
}

std::int32_t ImageControl::SaveImageFile(std::string_view path, std::int32_t format) {
  LibraryCall call;
  const PictureFormat* known = FindFormatByCode(format);
  File file;
  if (!picture_ || known == nullptr || !file.Open(path, OpenMode::kCreateReadWrite)) {
    return 0;
  }
  wxImage image = picture_->image;
  if (known->kind == PictureKind::kGif) {
    image = WithPalette(image);
  } else if (known->kind == PictureKind::kJpeg) {
    image = OnWhite(image);
  }
  FileWriteStream stream(file);
  const bool written = image.IsOk() && image.SaveFile(stream, LibraryType(*known)) && stream.IsOk();
  file.Close();
  if (!written) {
    RemoveFile(path);
    return 0;
  }
  return 1;
}

Variant ImageControl::Invoke(DispId id, InvokeKind kind, ResultType /*result*/,
                             std::span<const Argument> arguments) {
  const bool isMember = id == image_dispid::kLoadImageFile || id == image_dispid::kSaveImageFile ||
                        id == image_dispid::kGetImageFormat;
  if (!isMember || kind != InvokeKind::kMethod) {
    throw AutomationError(kDispMemberNotFound, "no such member of the image control");
  }
  const std::size_t expected = id == image_dispid::kGetImageFormat ? 1 : 2;
  if (arguments.size() != expected) {
    throw AutomationError(kDispBadParamCount, "wrong number of arguments");
  }
  const Variant& text = arguments[0].value;
  if (text.Type() != VariantType::kBstr ||
      (expected == 2 && arguments[1].value.Type() != VariantType::kI4 &&
       arguments[1].value.Type() != VariantType::kI2)) {
    throw AutomationError(kDispTypeMismatch, "argument of the wrong type");
  }
  // Whatever the library raises stays inside the control, as a failed call.
  try {
    switch (id) {
      case image_dispid::kLoadImageFile:
        return Variant::I4(LoadImageFile(text.Text(), arguments[1].value.Integer()));
      case image_dispid::kSaveImageFile:
        return Variant::I4(SaveImageFile(text.Text(), arguments[1].value.Integer()));
      default:
        return Variant::I4(GetImageFormat(text.Text()));
    }
  } catch (const std::exception& error) {
    throw AutomationError(kDispException, error.what());
  }
}

bool DecodesAsPicture(std::string_view path) {
  LibraryCall call;
  File file;
  if (!file.Open(path, OpenMode::kRead)) {
    return false;
  }
  for (const PictureFormat& format : PictureFormats()) {
    wxImageHandler* handler = wxImage::FindHandler(LibraryType(format));
    if (handler == nullptr || !file.Seek(0)) {
      continue;
    }
    FileReadStream stream(file);
    if (handler->CanRead(stream)) {
      return Decode(file, format).has_value();
    }
  }
  return false;
}

}  // namespace wexolt::platform
