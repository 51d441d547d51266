/*
 * Tests ImageControl, which loads a picture file of a numbered format and saves the held picture
 * in a format of its own choosing. It also tests the header reader, the structure checks and the
 * byte window used to vet picture bytes. A picture is held between calls: a successful load
 * replaces it, a failed load drops it, and a save writes it. Fixtures build BMP, PNG, GIF, JPEG
 * and TIFF bytes by hand, so header sizes, damaged data and out-of-range runs or colour indexes
 * can be checked against what loading does. Pixels are compared by saving as 24-bit BMP and
 * decoding that here.
 */
#include "platform/image/image_control.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/file.h"
#include "platform/file_system.h"
#include "platform/image/picture_bytes.h"
#include "platform/image/picture_header.h"
#include "support/bmp_fixture.h"
#include "support/png_fixture.h"
#include "support/scratch_folder.h"

namespace wexolt::platform {
namespace {

using test_support::MakeBmp;
using test_support::MakePaletteBmp;
using test_support::PutLe;
using test_support::ReadFileBytes;
using test_support::Rgb;
using test_support::ScratchFolder;
using test_support::WriteFileBytes;

// Appends the low size bytes of value, most significant first: PutBe(s, 300, 2) appends 0x01, then
// 0x2C.
void PutBe(std::string& bytes, std::uint32_t value, int size) {
  for (int i = size - 1; i >= 0; --i) {
    bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
  }
}

// Reads size bytes at offset as a little-endian number. at() throws if the read runs past the end
// of the string.
std::uint32_t LeAt(const std::string& bytes, std::size_t offset, int size) {
  std::uint32_t value = 0;
  for (int i = 0; i < size; ++i) {
    value |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes.at(offset + i))) << (8 * i);
  }
  return value;
}

// The pixels of a 24-bit bottom-up BMP, top row first.
std::vector<Rgb> BmpPixels(const std::string& bytes) {
  // BMP header offsets: the pixel data offset is at 10, the width at 18, the height at 22 and the
  // bits per pixel at 28. A negative, top-down height would make the loops below run no rows.
  const std::uint32_t dataOffset = LeAt(bytes, 10, 4);
  const auto width = static_cast<int>(LeAt(bytes, 18, 4));
  const auto height = static_cast<int>(LeAt(bytes, 22, 4));
  EXPECT_EQ(LeAt(bytes, 28, 2), 24u);
  // Each row is padded to a multiple of four bytes: for width 7, 21 bytes round up to 24.
  const int rowSize = (3 * width + 3) / 4 * 4;
  std::vector<Rgb> pixels;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const std::size_t at =
          dataOffset + static_cast<std::size_t>((height - 1 - y) * rowSize + 3 * x);
      pixels.push_back({static_cast<std::uint8_t>(bytes.at(at + 2)),
                        static_cast<std::uint8_t>(bytes.at(at + 1)),
                        static_cast<std::uint8_t>(bytes.at(at))});
    }
  }
  return pixels;
}

// Same top-row-first order as BmpPixels, so the two vectors compare directly.
std::vector<Rgb> ExpectedPixels(int width, int height) {
  std::vector<Rgb> pixels;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      pixels.push_back(test_support::BmpPixelAt(x, y));
    }
  }
  return pixels;
}

// nullopt both when the file cannot be opened and when ReadPictureHeader finds no size.
std::optional<PictureHeader> HeaderOf(const std::string& path, PictureKind kind) {
  File file;
  if (!file.Open(path, OpenMode::kRead)) {
    return std::nullopt;
  }
  return ReadPictureHeader(file, kind);
}

struct Kind {
  const char* extension;
  PictureKind kind;
  // For lossless kinds, the pixels must survive a round trip exactly; for the others, only the
  // size is checked.
  bool lossless;
};

constexpr Kind kKinds[] = {
    {"bmp", PictureKind::kBmp, true},  {"jpg", PictureKind::kJpeg, false},
    {"tif", PictureKind::kTiff, true}, {"png", PictureKind::kPng, true},
    {"gif", PictureKind::kGif, false},
};

// A picture of each kind, encoded by the control from a BMP built here.
class EncodedPictures : public testing::Test {
 protected:
  static constexpr int kWidth = 7;
  static constexpr int kHeight = 5;

  // The BMP is loaded and then saved once per kind. Every test therefore starts with the same 7 x
  // 5 picture encoded five ways, and with that picture still held by the control.
  void SetUp() override {
    WriteFileBytes(folder / "source.bmp", MakeBmp(kWidth, kHeight));
    ASSERT_EQ(control.LoadImageFile(folder / "source.bmp", control.GetImageFormat("bmp")), 1);
    for (const Kind& kind : kKinds) {
      ASSERT_EQ(control.SaveImageFile(PathOf(kind), control.GetImageFormat(kind.extension)), 1)
          << kind.extension;
    }
  }

  std::string PathOf(const Kind& kind) const {
    return folder / (std::string("picture.") + kind.extension);
  }

  ScratchFolder folder;
  ImageControl control;
};

TEST(ImageControlFormats, NamesEachFormatInAnyLetterCaseAndNothingElse) {
  ImageControl control;
  const std::vector<std::vector<std::string>> sameFormat = {
      {"bmp", "BMP", "Bmp"},         {"jpg", "JPG", "Jpg", "jpeg", "JPEG"},
      {"tif", "TIF", "Tif", "tiff"}, {"png", "PNG", "Png"},
      {"gif", "GIF", "Gif"},
  };
  std::set<std::int32_t> codes;
  for (const std::vector<std::string>& names : sameFormat) {
    // A code of 0 would mean unknown. The set check below proves the five formats get five
    // distinct codes, while every spelling of one format gives the same code.
    const std::int32_t code = control.GetImageFormat(names.front());
    EXPECT_NE(code, 0) << names.front();
    for (const std::string& name : names) {
      EXPECT_EQ(control.GetImageFormat(name), code) << name;
    }
    codes.insert(code);
  }
  EXPECT_EQ(codes.size(), sameFormat.size()) << "every format has its own code";

  for (const char* unknown :
       {"", "bm", "bmpx", ".bmp", "jpg ", "xyz", "ico", "pnm", "pcx", "tga"}) {
    // Near misses, a leading dot, a trailing space and formats the control does not name all give
    // 0.
    EXPECT_EQ(control.GetImageFormat(unknown), 0) << '"' << unknown << '"';
  }
}

TEST_F(EncodedPictures, EveryFormatLoadsBackWithItsSizeAndLosslessOnesWithTheirPixels) {
  for (const Kind& kind : kKinds) {
    SCOPED_TRACE(kind.extension);
    const std::optional<PictureHeader> header = HeaderOf(PathOf(kind), kind.kind);
    ASSERT_TRUE(header.has_value());
    EXPECT_EQ(header->width, 7u);
    EXPECT_EQ(header->height, 5u);

    // Loading the encoded file and saving it as BMP gives a file this test can decode: 7 x 5 = 35
    // pixels.
    ASSERT_EQ(control.LoadImageFile(PathOf(kind), control.GetImageFormat(kind.extension)), 1);
    const std::string back = folder / "back.bmp";
    ASSERT_EQ(control.SaveImageFile(back, control.GetImageFormat("bmp")), 1);
    const std::vector<Rgb> pixels = BmpPixels(ReadFileBytes(back));
    EXPECT_EQ(pixels.size(), 35u);
    if (kind.lossless) {
      EXPECT_EQ(pixels, ExpectedPixels(kWidth, kHeight));
    }
  }
}

// Black under every pixel; the left half transparent, then a quarter half transparent, then a
// quarter opaque.
Rgb BlackAt(int /*x*/, int /*y*/) { return {0, 0, 0}; }
// The picture is 32 wide, so columns 0 to 15 have alpha 0, 16 to 23 alpha 128, and 24 to 31 alpha
// 255.
std::uint8_t FadingAlphaAt(int x, int /*y*/) { return x < 16 ? 0 : x < 24 ? 128 : 255; }

// JPEG has no transparency: what shows through comes out white, not the colour under it.
TEST(JpegConversion, TransparentPixelsComeOutOnWhite) {
  ScratchFolder folder;
  ImageControl control;
  WriteFileBytes(folder / "faded.png", test_support::MakePng(32, 8, BlackAt, FadingAlphaAt));
  ASSERT_EQ(control.LoadImageFile(folder / "faded.png", control.GetImageFormat("png")), 1);
  ASSERT_EQ(control.SaveImageFile(folder / "faded.jpg", control.GetImageFormat("jpg")), 1);
  ASSERT_EQ(control.LoadImageFile(folder / "faded.jpg", control.GetImageFormat("jpg")), 1);
  ASSERT_EQ(control.SaveImageFile(folder / "back.bmp", control.GetImageFormat("bmp")), 1);

  const std::vector<Rgb> pixels = BmpPixels(ReadFileBytes(folder / "back.bmp"));
  ASSERT_EQ(pixels.size(), 256u);
  // Black at each alpha over white gives 255 when transparent, about 128 at half and 0 when
  // opaque. The tolerance of 12 allows for JPEG's loss.
  const struct {
    int x;
    int grey;
  } samples[] = {{4, 255}, {12, 255}, {20, 128}, {28, 0}};
  for (const auto& sample : samples) {
    SCOPED_TRACE(sample.x);
    // 4 * 32 + x is column x of the fifth row in the top-row-first list.
    const Rgb pixel = pixels[static_cast<std::size_t>(4 * 32 + sample.x)];
    for (const int channel : {pixel.r, pixel.g, pixel.b}) {
      EXPECT_NEAR(channel, sample.grey, 12);
    }
  }

  // Saving in a format that keeps no alpha either, but is not JPEG, leaves the picture as it was.
  ASSERT_EQ(control.LoadImageFile(folder / "faded.png", control.GetImageFormat("png")), 1);
  ASSERT_EQ(control.SaveImageFile(folder / "faded.bmp", control.GetImageFormat("bmp")), 1);
  // Column 4 is fully transparent, yet the BMP keeps the black under it.
  EXPECT_EQ(BmpPixels(ReadFileBytes(folder / "faded.bmp"))[4 * 32 + 4], (Rgb{0, 0, 0}));
}

TEST_F(EncodedPictures, BytesAfterThePictureDoNotStopItLoading) {
  std::string junk;
  // A fixed, repeatable pattern: byte i is (i * 37 + 11) & 0xFF.
  for (int i = 0; i < 3000; ++i) {
    junk += static_cast<char>((i * 37 + 11) & 0xFF);
  }
  for (const Kind& kind : kKinds) {
    SCOPED_TRACE(kind.extension);
    const std::string followed = folder / (std::string("followed.") + kind.extension);
    WriteFileBytes(followed, ReadFileBytes(PathOf(kind)) + junk);
    // Trailing junk must not stop a load, while two leading bytes must make it fail.
    EXPECT_EQ(control.LoadImageFile(followed, control.GetImageFormat(kind.extension)), 1);

    const std::string preceded = folder / (std::string("preceded.") + kind.extension);
    WriteFileBytes(preceded, "xx" + ReadFileBytes(PathOf(kind)));
    EXPECT_EQ(control.LoadImageFile(preceded, control.GetImageFormat(kind.extension)), 0);
  }
}

TEST_F(EncodedPictures, LoadGivesZeroAndDropsTheHeldPictureWhenNothingLoads) {
  const std::string png = PathOf(kKinds[3]);
  WriteFileBytes(folder / "junk", std::string(500, 'q'));
  WriteFileBytes(folder / "empty", "");
  const struct {
    std::string path;
    std::int32_t format;
  } cases[] = {
      {folder / "missing.png", control.GetImageFormat("png")},
      {folder / "junk", control.GetImageFormat("png")},
      {folder / "empty", control.GetImageFormat("bmp")},
      {png, control.GetImageFormat("bmp")},  // a picture of another format
      {png, 0},
      {png, 123456},
      {folder.Path(), control.GetImageFormat("png")},  // a folder
  };
  for (const auto& failing : cases) {
    SCOPED_TRACE(failing.path + " as " + std::to_string(failing.format));
    // Each round first loads a good PNG so a picture is held. The failing load must then drop it,
    // which the failed save and the missing output file show.
    ASSERT_EQ(control.LoadImageFile(png, control.GetImageFormat("png")), 1);
    EXPECT_EQ(control.LoadImageFile(failing.path, failing.format), 0);
    EXPECT_EQ(control.SaveImageFile(folder / "out.png", control.GetImageFormat("png")), 0);
    EXPECT_FALSE(PathExists(folder / "out.png"));
  }
}

TEST_F(EncodedPictures, SaveGivesZeroAndLeavesNoFileWhenNothingIsWritten) {
  ImageControl fresh;
  // A control that has loaded nothing has nothing to save: it returns 0 and must not create an
  // empty file.
  EXPECT_EQ(fresh.SaveImageFile(folder / "nothing.png", fresh.GetImageFormat("png")), 0);
  EXPECT_FALSE(PathExists(folder / "nothing.png"));

  ASSERT_EQ(control.LoadImageFile(PathOf(kKinds[0]), control.GetImageFormat("bmp")), 1);
  // An unknown format code and, below, a path inside a missing folder both fail.
  EXPECT_EQ(control.SaveImageFile(folder / "unknown.xyz", 0), 0);
  EXPECT_FALSE(PathExists(folder / "unknown.xyz"));
  EXPECT_EQ(control.SaveImageFile(folder / "no-such-folder/a.png", control.GetImageFormat("png")),
            0);
  // The picture stays held after a failed save.
  EXPECT_EQ(control.SaveImageFile(folder / "a.png", control.GetImageFormat("png")), 1);
  EXPECT_TRUE(DecodesAsPicture(folder / "a.png"));
}

TEST_F(EncodedPictures, DecodesAsPictureTellsPicturesByTheirContent) {
  for (const Kind& kind : kKinds) {
    const std::string renamed = folder / (std::string("no-extension-") + kind.extension);
    WriteFileBytes(renamed, ReadFileBytes(PathOf(kind)));
    // The copies have no extension, so DecodesAsPicture must decide from the bytes alone.
    EXPECT_TRUE(DecodesAsPicture(renamed)) << kind.extension;
  }
  WriteFileBytes(folder / "text", "This is not a picture at all.");
  WriteFileBytes(folder / "empty", "");
  const std::string jpeg = ReadFileBytes(PathOf(kKinds[1]));
  // The first 20 bytes of a real JPEG: a valid start, but no picture.
  WriteFileBytes(folder / "cut.jpg", jpeg.substr(0, 20));
  EXPECT_FALSE(DecodesAsPicture(folder / "text"));
  EXPECT_FALSE(DecodesAsPicture(folder / "empty"));
  EXPECT_FALSE(DecodesAsPicture(folder / "cut.jpg"));
  EXPECT_FALSE(DecodesAsPicture(folder / "missing"));
  EXPECT_FALSE(DecodesAsPicture(folder.Path()));
}

// A header that asks for far more pixels than its few bytes could fill is refused before the
// decoder allocates them; a smaller one still decodes, with the missing data filled in.
TEST_F(EncodedPictures, AJpegHeaderDeclaringAHugePictureIsNotDecoded) {
  const std::string jpeg = ReadFileBytes(PathOf(kKinds[1]));
  // The first 0xFF 0xC0 marker opens a baseline frame header. Its height and width follow the two
  // marker bytes, the two length bytes and the precision byte, five bytes in, each as two
  // big-endian bytes with height first.
  const std::size_t frame = jpeg.find("\xFF\xC0");
  ASSERT_NE(frame, std::string::npos);
  const auto withSize = [&](std::uint32_t width, std::uint32_t height) {
    std::string patched = jpeg;
    std::string size;
    PutBe(size, height, 2);
    PutBe(size, width, 2);
    patched.replace(frame + 5, 4, size);
    return patched;
  };
  // 20000 x 20000 is 400 million pixels claimed by a file of a few hundred bytes, so it is
  // refused. 1000 x 1000 still loads.
  WriteFileBytes(folder / "huge.jpg", withSize(20000, 20000));
  WriteFileBytes(folder / "large.jpg", withSize(1000, 1000));

  EXPECT_EQ(control.LoadImageFile(folder / "huge.jpg", control.GetImageFormat("jpg")), 0);
  EXPECT_FALSE(DecodesAsPicture(folder / "huge.jpg"));
  EXPECT_EQ(control.LoadImageFile(folder / "large.jpg", control.GetImageFormat("jpg")), 1);
}

// Every cut and every flipped byte of a small picture of each format: nothing may crash or hang.
TEST_F(EncodedPictures, CutAndFlippedPicturesLoadOrFailCleanly) {
  for (const Kind& kind : kKinds) {
    SCOPED_TRACE(kind.extension);
    const std::string bytes = ReadFileBytes(PathOf(kind));
    const std::int32_t format = control.GetImageFormat(kind.extension);
    const std::string damaged = folder / "damaged";
    // Counts successful loads over 2 x size attempts; if every cut and every flip loaded, no
    // damage was noticed.
    int loaded = 0;
    for (std::size_t length = 0; length < bytes.size(); ++length) {
      WriteFileBytes(damaged, bytes.substr(0, length));
      loaded += control.LoadImageFile(damaged, format);
    }
    for (std::size_t at = 0; at < bytes.size(); ++at) {
      std::string flipped = bytes;
      flipped[at] = static_cast<char>(flipped[at] ^ 0xFF);
      WriteFileBytes(damaged, flipped);
      const std::int32_t result = control.LoadImageFile(damaged, format);
      // Even damaged input may give only 0 or 1.
      EXPECT_TRUE(result == 0 || result == 1);
      loaded += result;
    }
    EXPECT_LT(loaded, static_cast<int>(2 * bytes.size())) << "some damage is noticed";
    // The intact bytes must still load after all the failures.
    WriteFileBytes(damaged, bytes);
    EXPECT_EQ(control.LoadImageFile(damaged, format), 1);
  }
}

// Two frames, 2 x 2, colour indexes coded one per LZW code with a clear code before each.
std::string TwoFrameGif(bool secondFrameFits) {
  std::string bytes = "GIF89a";
  PutLe(bytes, 2, 2);
  PutLe(bytes, 2, 2);
  bytes += {'\x80', '\0', '\0'};                        // global table of two colours
  bytes += {'\0', '\0', '\0', '\xFF', '\xFF', '\xFF'};  // black, white
  const auto frame = [&bytes](std::uint32_t width, std::uint8_t colour) {
    bytes += '\x2C';
    PutLe(bytes, 0, 4);
    PutLe(bytes, width, 2);
    PutLe(bytes, 2, 2);
    bytes += '\0';
    bytes += '\x02';  // minimum code size
    std::vector<int> codes;
    // With minimum code size 2, the clear code is 4, the end code is 5, and codes are 3 bits wide.
    // A clear before every index keeps the table from growing, so the width never changes.
    for (int i = 0; i < 4; ++i) {
      codes.push_back(4);
      codes.push_back(colour);
    }
    codes.push_back(5);
    std::string packed;
    int bitCount = 0;
    for (const int code : codes) {
      // Codes are packed least significant bit first, starting a new byte whenever bitCount
      // reaches a multiple of 8. Nine 3-bit codes take 27 bits, which is 4 bytes.
      for (int bit = 0; bit < 3; ++bit, ++bitCount) {
        if (bitCount % 8 == 0) {
          packed += '\0';
        }
        if ((code >> bit) & 1) {
          packed.back() = static_cast<char>(packed.back() | (1 << (bitCount % 8)));
        }
      }
    }
    // One data sub-block led by its length byte, then a zero-length block that ends the data.
    bytes += static_cast<char>(packed.size());
    bytes += packed;
    bytes += '\0';
  };
  // The first frame is white and the second black. When secondFrameFits is false, the second frame
  // is 3 wide, wider than the 2-wide screen.
  frame(2, 1);
  frame(secondFrameFits ? 2 : 3, 0);
  bytes += '\x3B';
  return bytes;
}

TEST_F(EncodedPictures, AGifGivesItsFirstPictureWhateverFollows) {
  for (const bool secondFrameFits : {true, false}) {
    SCOPED_TRACE(secondFrameFits);
    WriteFileBytes(folder / "two.gif", TwoFrameGif(secondFrameFits));
    ASSERT_EQ(control.LoadImageFile(folder / "two.gif", control.GetImageFormat("gif")), 1);
    ASSERT_EQ(control.SaveImageFile(folder / "first.bmp", control.GetImageFormat("bmp")), 1);
    // Either way, the loaded picture is the first frame: four white pixels.
    EXPECT_EQ(BmpPixels(ReadFileBytes(folder / "first.bmp")),
              std::vector<Rgb>(4, Rgb{255, 255, 255}));
  }
}

TEST_F(EncodedPictures, ControlsOnSeveralThreadsServeTheirOwnPictures) {
  std::vector<std::thread> threads;
  std::array<int, 4> converted{};
  for (std::size_t t = 0; t < converted.size(); ++t) {
    // Each thread owns its control and writes its own output file. Only the source files and the
    // thread's own counter slot are touched outside the thread.
    threads.emplace_back([this, t, &converted] {
      ImageControl own;
      const Kind& from = kKinds[t];
      for (int round = 0; round < 10; ++round) {
        const std::string out = folder / ("thread" + std::to_string(t) + ".png");
        if (own.LoadImageFile(PathOf(from), own.GetImageFormat(from.extension)) == 1 &&
            own.SaveImageFile(out, own.GetImageFormat("png")) == 1 &&
            HeaderOf(out, PictureKind::kPng).has_value()) {
          ++converted[t];
        }
      }
    });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  // All 10 rounds on each of the four threads must convert, so no control disturbed another's held
  // picture.
  EXPECT_EQ(converted, (std::array<int, 4>{10, 10, 10, 10}));
}

TEST_F(EncodedPictures, ServesItsThreeMethodsThroughDispatch) {
  Dispatch& object = control;
  const auto call = [&object](DispId id, std::vector<Argument> arguments,
                              InvokeKind kind = InvokeKind::kMethod) {
    // Arguments are passed in call order, and results come back as Variants of type kI4.
    return object.Invoke(id, kind, ResultType::kNone, arguments);
  };
  const Variant png = call(image_dispid::kGetImageFormat, {{Variant::Bstr("PNG")}});
  EXPECT_EQ(png.Type(), VariantType::kI4);
  EXPECT_EQ(png.Integer(), control.GetImageFormat("png"));

  const Variant loaded = call(image_dispid::kLoadImageFile,
                              {{Variant::Bstr(PathOf(kKinds[3]))}, {Variant::I4(png.Integer())}});
  EXPECT_EQ(loaded.Type(), VariantType::kI4);
  EXPECT_EQ(loaded.Integer(), 1);
  const std::string saved = folder / "through-dispatch.jpg";
  const Variant written =
      call(image_dispid::kSaveImageFile,
           {{Variant::Bstr(saved)}, {Variant::I4(control.GetImageFormat("jpg"))}});
  EXPECT_EQ(written.Integer(), 1);
  EXPECT_TRUE(HeaderOf(saved, PictureKind::kJpeg).has_value());

  // An unknown id 5, a property get instead of a method call, too few arguments, a number where
  // the name goes, a string where the format number goes, and a number where the path goes must
  // each throw AutomationError.
  const struct {
    DispId id;
    std::vector<Argument> arguments;
    InvokeKind kind;
  } refused[] = {
      {5, {{Variant::Bstr("png")}}, InvokeKind::kMethod},
      {image_dispid::kGetImageFormat, {{Variant::Bstr("png")}}, InvokeKind::kPropertyGet},
      {image_dispid::kGetImageFormat, {}, InvokeKind::kMethod},
      {image_dispid::kGetImageFormat, {{Variant::I4(3)}}, InvokeKind::kMethod},
      {image_dispid::kLoadImageFile, {{Variant::Bstr(saved)}}, InvokeKind::kMethod},
      {image_dispid::kLoadImageFile,
       {{Variant::Bstr(saved)}, {Variant::Bstr("3")}},
       InvokeKind::kMethod},
      {image_dispid::kSaveImageFile, {{Variant::I4(1)}, {Variant::I4(1)}}, InvokeKind::kMethod},
  };
  for (const auto& wrong : refused) {
    EXPECT_THROW(call(wrong.id, wrong.arguments, wrong.kind), AutomationError) << wrong.id;
  }
}

// Headers built byte by byte, read as each decoder reads them.
struct HeaderCase {
  const char* name;
  PictureKind kind;
  std::string bytes;
  // nullopt when the reader must refuse the header.
  std::optional<std::array<std::uint32_t, 2>> expected;  // width, height
};

std::string BmpHeader(std::uint32_t infoSize, std::uint32_t width, std::uint32_t height,
                      int fieldSize) {
  // "BM" plus 12 zero bytes puts the info header size at offset 14. For the 12-byte oldest header,
  // width and height are 2-byte fields; for the others they are 4 bytes.
  std::string bytes = "BM";
  bytes.append(12, '\0');
  PutLe(bytes, infoSize, 4);
  PutLe(bytes, width, fieldSize);
  PutLe(bytes, height, fieldSize);
  bytes.append(24, '\0');
  return bytes;
}

std::string JpegSegment(std::uint8_t marker, std::string body) {
  std::string bytes = {'\xFF', static_cast<char>(marker)};
  // The segment length counts its own two bytes plus the body.
  PutBe(bytes, static_cast<std::uint32_t>(body.size() + 2), 2);
  return bytes + body;
}

std::string JpegFrame(std::uint8_t marker, std::uint32_t width, std::uint32_t height) {
  // Precision 8, then height and width, each as two big-endian bytes.
  std::string body = "\x08";
  PutBe(body, height, 2);
  PutBe(body, width, 2);
  body += "\x01\x01\x11";
  return JpegSegment(marker, body);
}

std::string TiffHeader(bool bigEndian, std::vector<std::array<std::uint32_t, 4>> entries) {
  const auto put = [bigEndian](std::string& bytes, std::uint32_t value, int size) {
    bigEndian ? PutBe(bytes, value, size) : PutLe(bytes, value, size);
  };
  // "II" marks little-endian and "MM" big-endian. Then come 42 and the offset 8 of the single
  // directory, which starts right after this 8-byte header.
  std::string bytes = bigEndian ? "MM" : "II";
  put(bytes, 42, 2);
  put(bytes, 8, 4);
  put(bytes, static_cast<std::uint32_t>(entries.size()), 2);
  for (const auto& [tag, type, count, value] : entries) {
    put(bytes, tag, 2);
    put(bytes, type, 2);
    put(bytes, count, 4);
    // Each value field is four bytes. Type 3 fills 2 bytes, type 1 fills 1, and any other type
    // fills 4; the rest is zero padding. A next-directory offset of 0 ends the file.
    const int valueSize = type == 3 ? 2 : type == 1 ? 1 : 4;
    put(bytes, value, valueSize);
    bytes.append(static_cast<std::size_t>(4 - valueSize), '\0');
  }
  put(bytes, 0, 4);
  return bytes;
}

std::string PngHeader(std::uint32_t width, std::uint32_t height, const char* type = "IHDR") {
  // The PNG signature, then a chunk length of 13 and the given type. The last five bytes finish
  // the 13-byte body, and no checksum follows.
  std::string bytes = "\x89PNG\r\n\x1A\n";
  PutBe(bytes, 13, 4);
  bytes += type;
  PutBe(bytes, width, 4);
  PutBe(bytes, height, 4);
  bytes += std::string("\x08\x02\0\0\0", 5);
  return bytes;
}

std::string GifHeader(std::uint32_t screenWidth, std::uint32_t screenHeight, std::string blocks) {
  std::string bytes = "GIF89a";
  PutLe(bytes, screenWidth, 2);
  PutLe(bytes, screenHeight, 2);
  bytes += {'\x81', '\0', '\0'};  // a global table of four colours
  // 12 bytes fill the four-colour global table at three bytes per colour.
  bytes.append(12, '\x7F');
  return bytes + blocks;
}

// An image descriptor followed by its flags, any local table, the code size and the data.
std::string GifImage(std::uint32_t width, std::uint32_t height,
                     const std::string& rest = std::string("\0\x02\x01\x44\0", 5)) {
  // 0x2C starts an image descriptor, placed at left 0 and top 0.
  std::string bytes = "\x2C";
  PutLe(bytes, 0, 4);
  PutLe(bytes, width, 2);
  PutLe(bytes, height, 2);
  return bytes + rest;
}

// A directory of that many entries in all: the two sizes behind tags of no interest.
std::string TiffWithEntries(std::size_t count) {
  // The width (256) and height (257) come last, so the reader must walk the whole directory: 4096
  // entries are read, and 4097 are refused.
  std::vector<std::array<std::uint32_t, 4>> entries(count - 2, {300, 3, 1, 0});
  entries.push_back({256, 3, 1, 5});
  entries.push_back({257, 3, 1, 4});
  return TiffHeader(false, entries);
}

std::vector<HeaderCase> HeaderCases() {
  const std::string soi = "\xFF\xD8";
  const std::string app0 = JpegSegment(0xE0, std::string("JFIF\0\x01\x01\0\0\x01\0\x01\0\0", 14));
  using Size = std::array<std::uint32_t, 2>;
  // A top-down BMP height of 0xFFFFFFFB counts as 5. A TIFF size given twice keeps the larger. A
  // GIF image wider than its screen gives the image's size, and an empty screen with a non-empty
  // image is accepted.
  return {
      {"bmp, info header", PictureKind::kBmp, BmpHeader(40, 7, 5, 4), Size{7, 5}},
      {"bmp, top-down", PictureKind::kBmp, BmpHeader(40, 7, 0xFFFFFFFB, 4), Size{7, 5}},
      {"bmp, oldest header", PictureKind::kBmp, BmpHeader(12, 0x8000, 3, 2), Size{32768, 3}},
      {"bmp, no height", PictureKind::kBmp, BmpHeader(40, 7, 0, 4), std::nullopt},
      {"bmp, cut", PictureKind::kBmp, BmpHeader(40, 7, 5, 4).substr(0, 24), std::nullopt},
      {"jpeg, frame after stray bytes", PictureKind::kJpeg,
       soi + app0 + "stray\xFF\xFF" + JpegFrame(0xC0, 400, 300).substr(1), Size{400, 300}},
      {"jpeg, tables and a restart marker first", PictureKind::kJpeg,
       soi + JpegSegment(0xC4, "\0\0") + "\xFF\xD3" + JpegSegment(0xCC, "\0\0") +
           JpegFrame(0xC2, 64, 48),
       Size{64, 48}},
      {"jpeg, scan before frame", PictureKind::kJpeg,
       soi + app0 + JpegSegment(0xDA, "\0\0") + JpegFrame(0xC0, 4, 4), std::nullopt},
      {"jpeg, empty height", PictureKind::kJpeg, soi + JpegFrame(0xC0, 4, 0), std::nullopt},
      {"jpeg, segment length below two", PictureKind::kJpeg,
       soi + std::string("\xFF\xE1\0\x01", 4) + JpegFrame(0xC0, 4, 4), std::nullopt},
      {"jpeg, no start of image", PictureKind::kJpeg, app0 + JpegFrame(0xC0, 4, 4), std::nullopt},
      {"tiff, little-endian", PictureKind::kTiff,
       TiffHeader(false, {{256, 3, 1, 640}, {257, 4, 1, 480}}), Size{640, 480}},
      {"tiff, big-endian", PictureKind::kTiff,
       TiffHeader(true, {{257, 3, 1, 3}, {256, 4, 1, 70000}}), Size{70000, 3}},
      {"tiff, a size given twice counts larger", PictureKind::kTiff,
       TiffHeader(false, {{256, 1, 1, 9}, {257, 3, 1, 2}, {257, 4, 1, 90000}}), Size{9, 90000}},
      {"tiff, no length", PictureKind::kTiff, TiffHeader(false, {{256, 3, 1, 9}}), std::nullopt},
      {"tiff, size of a rational type", PictureKind::kTiff,
       TiffHeader(false, {{256, 5, 1, 9}, {257, 3, 1, 2}}), std::nullopt},
      {"tiff, size with two values", PictureKind::kTiff,
       TiffHeader(false, {{256, 3, 2, 9}, {257, 3, 1, 2}}), std::nullopt},
      {"tiff, the most entries a directory may have", PictureKind::kTiff, TiffWithEntries(4096),
       Size{5, 4}},
      {"tiff, a directory of one entry more", PictureKind::kTiff, TiffWithEntries(4097),
       std::nullopt},
      {"png", PictureKind::kPng, PngHeader(70000, 2), Size{70000, 2}},
      {"png, first chunk not the header", PictureKind::kPng, PngHeader(5, 5, "IDAT"), std::nullopt},
      {"gif, extensions skipped", PictureKind::kGif,
       GifHeader(10, 10,
                 std::string("\x21\xF9\x04\0\0\0\0\0", 8) + "\x21\xFE\x03" + "a,b" + "\x02,," +
                     std::string(1, '\0') + "x" + GifImage(4, 3)),
       Size{4, 3}},
      {"gif, image larger than the screen", PictureKind::kGif, GifHeader(10, 10, GifImage(11, 3)),
       Size{11, 3}},
      {"gif, empty image", PictureKind::kGif, GifHeader(10, 10, GifImage(0, 3)), std::nullopt},
      {"gif, empty screen", PictureKind::kGif, GifHeader(0, 0, GifImage(1, 1)), Size{1, 1}},
      {"gif, local table before the code size", PictureKind::kGif,
       GifHeader(
           10, 10,
           GifImage(4, 3, "\x80" + std::string(6, '\x7F') + std::string("\x02\x01\x44\0", 4))),
       Size{4, 3}},
      {"gif, a code that repeats the string before it", PictureKind::kGif,
       GifHeader(10, 10, GifImage(4, 3, std::string("\0\x02\x02\x8C\x0B\0", 6))), Size{4, 3}},
      {"gif, a code naming an entry not yet made", PictureKind::kGif,
       GifHeader(10, 10, GifImage(4, 3, std::string("\0\x02\x01\x3C\0", 5))), std::nullopt},
      {"gif, a first code naming the next entry", PictureKind::kGif,
       GifHeader(10, 10, GifImage(4, 3, std::string("\0\x02\x01\x34\0", 5))), std::nullopt},
      {"gif, data cut short", PictureKind::kGif,
       GifHeader(10, 10, GifImage(4, 3, std::string("\0\x02\x05\x44", 4))), std::nullopt},
      {"gif, code size above eight", PictureKind::kGif,
       GifHeader(10, 10, GifImage(4, 3, std::string("\0\x0C\x01\x44\0", 5))), std::nullopt},
      {"gif, cut before the code size", PictureKind::kGif,
       GifHeader(10, 10, GifImage(4, 3, std::string(1, '\0'))), std::nullopt},
      {"gif, trailer before any image", PictureKind::kGif,
       GifHeader(10, 10, "\x3B" + GifImage(1, 1)), std::nullopt},
      {"gif, extension cut short", PictureKind::kGif,
       GifHeader(10, 10,
                 "\x21\x01\x05"
                 "ab"),
       std::nullopt},
  };
}

TEST(PictureHeaderReading, ReadsTheSizeEachDecoderWouldAllocate) {
  ScratchFolder folder;
  for (const HeaderCase& header : HeaderCases()) {
    SCOPED_TRACE(header.name);
    WriteFileBytes(folder / "header", header.bytes);
    // A size is expected exactly when the case lists one, and then it must match.
    const std::optional<PictureHeader> read = HeaderOf(folder / "header", header.kind);
    ASSERT_EQ(read.has_value(), header.expected.has_value());
    if (read) {
      EXPECT_EQ(read->width, (*header.expected)[0]);
      EXPECT_EQ(read->height, (*header.expected)[1]);
    }
  }
}

// BMPs whose run-length data or palette indexes would send the decoder outside its buffers, and
// their sound neighbours. A refused picture is never handed to the decoder, so loading it gives 0
// and touches no memory; run the test under valgrind to see the decoder stay inside.
TEST(BmpStructureChecks, RefuseRunsAndPixelsThatLeaveThePictureOrItsPalette) {
  const auto bytes = [](std::initializer_list<int> values) {
    std::string data;
    for (const int value : values) {
      data += static_cast<char>(value);
    }
    return data;
  };
  std::string literal255 = bytes({0, 255}) + std::string(255, '\x01') + bytes({0, 0, 1});
  std::string nibbles255 = bytes({0, 255}) + std::string(128, '\x11') + bytes({0, 0, 1});
  // sound says whether the picture may be decoded. CheckPicture and LoadImageFile must both agree
  // with it.
  const struct {
    const char* name;
    std::string picture;
    bool sound;
  } cases[] = {
      {"rle8, 1 x 1, a literal run of 255", MakePaletteBmp(1, 1, 8, 1, 256, literal255), false},
      {"rle4, 1 x 1, a literal run of 255", MakePaletteBmp(1, 1, 4, 2, 16, nibbles255), false},
      {"rle8, a literal run that fills its row",
       MakePaletteBmp(3, 1, 8, 1, 256, bytes({0, 3, 1, 2, 3, 0, 0, 1})), true},
      {"rle8, a literal run one past the row, in the lower row",
       MakePaletteBmp(2, 2, 8, 1, 256, bytes({0, 3, 1, 2, 3, 0, 0, 1})), false},
      {"rle8, a move above the picture, then a run",
       MakePaletteBmp(4, 1, 8, 1, 256, bytes({0, 2, 0, 200, 4, 7, 0, 1})), false},
      {"rle8, a move above the picture, then its end",
       MakePaletteBmp(4, 1, 8, 1, 256, bytes({0, 2, 0, 200, 0, 1})), true},
      {"rle8, a move inside, then a run",
       MakePaletteBmp(4, 3, 8, 1, 256, bytes({0, 2, 1, 1, 3, 7, 0, 1})), true},
      {"rle8, a run longer than its row is cut there",
       MakePaletteBmp(2, 2, 8, 1, 256, bytes({200, 7, 200, 9, 0, 1})), true},
      {"rle8, a run of a colour beyond the palette",
       MakePaletteBmp(2, 1, 8, 1, 2, bytes({2, 2, 0, 1})), false},
      {"rle8, a literal colour beyond the palette",
       MakePaletteBmp(3, 1, 8, 1, 2, bytes({0, 3, 1, 9, 1, 0, 0, 1})), false},
      {"rle4, an odd literal run: its unused last nibble is free",
       MakePaletteBmp(3, 1, 4, 2, 2, bytes({0, 3, 0x10, 0x1F, 0, 1})), true},
      {"rle4, a literal nibble beyond the palette",
       MakePaletteBmp(3, 1, 4, 2, 2, bytes({0, 3, 0x10, 0x2F, 0, 1})), false},
      {"rle8, cut before the end", MakePaletteBmp(4, 2, 8, 1, 256, bytes({4, 7})), false},
      {"8-bit, a colour beyond a palette of one",
       MakePaletteBmp(1, 1, 8, 0, 1, bytes({255, 0, 0, 0})), false},
      {"8-bit, the one colour of its palette", MakePaletteBmp(1, 1, 8, 0, 1, bytes({0, 0, 0, 0})),
       true},
      {"4-bit, a colour beyond a palette of three",
       MakePaletteBmp(2, 1, 4, 0, 3, bytes({0x2F, 0, 0, 0})), false},
      {"4-bit, the padding of a row is not a pixel",
       MakePaletteBmp(1, 1, 4, 0, 3, bytes({0x2F, 0xFF, 0xFF, 0xFF})), true},
      {"24-bit, the last pixel cut", MakeBmp(2, 2).substr(0, 54 + 8 + 5), false},
      {"24-bit, only the last padding cut", MakeBmp(2, 2).substr(0, 54 + 8 + 6), true},
      {"a depth of 7", MakePaletteBmp(1, 1, 7, 0, 0, bytes({0, 0, 0, 0})), false},
      {"rle8 at a depth of 4", MakePaletteBmp(1, 1, 4, 1, 0, bytes({1, 0, 0, 1})), false},
      {"a palette of 300 colours", MakePaletteBmp(1, 1, 24, 0, 300, std::string(1300, '\0')),
       false},
      {"a negative width", MakePaletteBmp(-1, 1, 24, 0, 0, bytes({0, 0, 0, 0})), false},
      {"top-down rows", MakePaletteBmp(1, -2, 8, 1, 256, bytes({1, 200, 0, 0, 1, 3, 0, 1})), true},
  };
  ScratchFolder folder;
  ImageControl control;
  const std::int32_t bmp = control.GetImageFormat("bmp");
  for (const auto& picture : cases) {
    SCOPED_TRACE(picture.name);
    const auto* data = reinterpret_cast<const std::uint8_t*>(picture.picture.data());
    // CheckPicture gives a value exactly for the sound pictures, and a load succeeds exactly then.
    // A refused picture therefore never reaches the decoder.
    EXPECT_EQ(CheckPicture(std::span(data, picture.picture.size()), PictureKind::kBmp).has_value(),
              picture.sound);
    WriteFileBytes(folder / "case.bmp", picture.picture);
    EXPECT_EQ(control.LoadImageFile(folder / "case.bmp", bmp), picture.sound ? 1 : 0);
  }
}

// GIFs the decoder fails on after it allocated the picture (which it then leaks), or paints from
// beyond the colours it filled in, and their sound neighbours: two or three pixels each, from a
// four-colour global table of grey. A sound one loads with the colours of its table; run the
// test under valgrind to see nothing leak and no colour come from unfilled memory.
TEST(GifStructureChecks, RefuseDataTheDecoderFailsOnOrPaintsFromBeyondItsColours) {
  // A one-row GIF whose screen is as wide as its image. rest follows an image flags byte of 0, so
  // there is no local table.
  const auto image = [](std::uint32_t width, std::string rest) {
    return GifHeader(width, 1, GifImage(width, 1, std::string(1, '\0') + rest));
  };
  // A graphic control extension naming index as the transparent colour.
  const auto transparent = [](char index) {
    return std::string("\x21\xF9\x04\x01\0\0", 6) + index + '\0';
  };
  // After its flags byte, six 0x7F bytes give two colours of grey.
  const std::string localTable = "\x80" + std::string(6, '\x7F');  // two colours
  // Every filled table entry is 0x7F, which is 127; pink is what the test expects for the
  // transparent pixel.
  const Rgb grey{127, 127, 127};
  const Rgb pink{255, 0, 255};
  const struct {
    const char* name;
    std::string picture;
    std::vector<Rgb> pixels;  // none when refused
  } cases[] = {
      // Code size 1: the decoder's table is full from the start, so a second code needs a clear.
      {"code size 1, a second code fills the table", image(2, std::string("\x01\x01\x00\0", 4)),
       {}},
      {"code size 1, a clear code before the second code",
       image(2, std::string("\x01\x01\x08\0", 4)), {grey, grey}},
      // Code size 3, literals up to 7: codes 0 and 5, then 0 and 3.
      {"a literal beyond the global table", image(2, std::string("\x03\x01\x50\0", 4)), {}},
      {"the last colour of the global table", image(2, std::string("\x03\x01\x30\0", 4)),
       {grey, grey}},
      {"a literal beyond the table after a clear code",
       image(3, std::string("\x03\x02\x00\x58\0", 5)), {}},
      {"the transparent colour beyond the table",
       GifHeader(2, 1, transparent('\x05') + GifImage(2, 1, std::string("\0\x03\x01\x50\0", 5))),
       {grey, pink}},
      {"a colour beyond the table, another one transparent",
       GifHeader(2, 1, transparent('\x06') + GifImage(2, 1, std::string("\0\x03\x01\x50\0", 5))),
       {}},
      // A local table of two colours, code size 2: codes 0 and 3, then 0 and 1.
      {"a literal beyond the local table, inside the global one",
       GifHeader(2, 1, GifImage(2, 1, localTable + std::string("\x02\x01\x18\0", 4))), {}},
      {"the last colour of the local table",
       GifHeader(2, 1, GifImage(2, 1, localTable + std::string("\x02\x01\x08\0", 4))),
       {grey, grey}},
      {"no colour table at all",
       std::string("GIF89a\x02\0\x01\0\0\0\0", 13) +
           GifImage(2, 1, std::string("\0\x02\x01\x08\0", 5)),
       {}},
      {"a local table cut short", GifHeader(2, 1, GifImage(2, 1, "\x80\x7F\x7F\x7F")), {}},
      {"a code size of zero", image(2, std::string("\0\x01\x00\0", 4)), {}},
  };
  ScratchFolder folder;
  ImageControl control;
  for (const auto& picture : cases) {
    SCOPED_TRACE(picture.name);
    // An empty expected pixel list marks a picture that must be refused.
    const bool sound = !picture.pixels.empty();
    const auto* data = reinterpret_cast<const std::uint8_t*>(picture.picture.data());
    EXPECT_EQ(CheckPicture(std::span(data, picture.picture.size()), PictureKind::kGif).has_value(),
              sound);
    WriteFileBytes(folder / "case.gif", picture.picture);
    const std::int32_t loaded =
        control.LoadImageFile(folder / "case.gif", control.GetImageFormat("gif"));
    EXPECT_EQ(loaded, sound ? 1 : 0);
    // Pixels are compared only when the picture is sound and actually loaded, so a failed load is
    // not followed by a save of a stale picture.
    if (sound && loaded == 1) {
      ASSERT_EQ(control.SaveImageFile(folder / "case.bmp", control.GetImageFormat("bmp")), 1);
      EXPECT_EQ(BmpPixels(ReadFileBytes(folder / "case.bmp")), picture.pixels);
    }
  }
}

// PNG chunks walked by their lengths: libpng reads a chunk through to pass over it, so a length
// that runs past the end would cost a read for every byte it claims.
TEST(PngStructureChecks, RefuseChunksThatRunPastTheEnd) {
  // Writes the length and type, then present data bytes plus four checksum bytes, so the stated
  // length may claim more than is there.
  const auto chunk = [](std::uint32_t length, const char* type, std::size_t present) {
    std::string bytes;
    PutBe(bytes, length, 4);
    bytes += type;
    bytes.append(present + 4, '\x11');  // data and check sum
    return bytes;
  };
  // The signature and a header chunk with a 13-byte body and a placeholder checksum.
  const std::string header = "\x89PNG\r\n\x1A\n" + chunk(13, "IHDR", 0).substr(0, 8) +
                             std::string("\0\0\0\x05\0\0\0\x03\x08\x02\0\0\0", 13) +
                             "CRC!";
  const std::string end = chunk(0, "IEND", 0);
  // A file is sound when its chunks reach an IEND whose stated length fits the bytes; bytes after
  // IEND are allowed. A length that overruns, a missing IEND and a cut IEND are all refused.
  const struct {
    const char* name;
    std::string picture;
    bool sound;
  } cases[] = {
      {"chunks up to the end chunk", header + chunk(3, "tEXt", 3) + chunk(5, "IDAT", 5) + end,
       true},
      {"bytes after the end chunk", header + chunk(5, "IDAT", 5) + end + "trailing", true},
      {"a length that runs past the end", header + chunk(0x00FFFFFF, "tEXt", 3) + end, false},
      {"a length beyond what libpng allows", header + chunk(0x80000000, "tEXt", 3) + end, false},
      {"an end chunk one byte longer than the bytes",
       header + chunk(5, "IDAT", 5) + chunk(1, "IEND", 0), false},
      {"no end chunk", header + chunk(5, "IDAT", 5), false},
      {"the end chunk cut", header + chunk(5, "IDAT", 5) + end.substr(0, 10), false},
  };
  for (const auto& picture : cases) {
    SCOPED_TRACE(picture.name);
    const auto* data = reinterpret_cast<const std::uint8_t*>(picture.picture.data());
    EXPECT_EQ(CheckPicture(std::span(data, picture.picture.size()), PictureKind::kPng).has_value(),
              picture.sound);
  }
}

// The search that passes over the bytes between a GIF's blocks is shared by frames that overlap:
// a flood of GIF signatures costs work in proportion to its size, not to its size squared.
TEST(PictureByteFrames, OverlappingFramesShareTheSearchForBlocks) {
  std::string flood;
  // 33334 copies of the six-byte signature: 200004 bytes.
  while (flood.size() < 200000) {
    flood += "GIF89a";
  }
  const auto* data = reinterpret_cast<const std::uint8_t*>(flood.data());
  PictureBytes bytes(std::span(data, flood.size()));
  for (std::size_t start = 0; start + 6 <= flood.size(); start += 6) {
    // Each frame starts at a signature and reaches far past the end, so the frames overlap.
    // Searched separately, each would scan the whole rest of the flood.
    bytes.SetFrame(start, 655360);
    ASSERT_FALSE(ReadPictureHeader(bytes, PictureKind::kGif).has_value());
  }
  // Under 4 units of work per flood byte keeps the total linear.
  EXPECT_LT(bytes.Work(), 4 * flood.size());

  // The search still finds what each frame holds, and nothing past a frame's end.
  const std::string blocks = "xx,yy;z";
  PictureBytes small(
      std::span(reinterpret_cast<const std::uint8_t*>(blocks.data()), blocks.size()));
  // In "xx,yy;z", ',' is at 2 and ';' at 5. FindAny returns an offset from the frame's start, so a
  // frame at 0 gives 2 and a frame at 1 gives 1.
  small.SetFrame(0, 7);
  EXPECT_EQ(small.FindAny(0, {',', ';'}), 2u);
  small.SetFrame(1, 6);
  EXPECT_EQ(small.FindAny(0, {',', ';'}), 1u);
  // A frame at 3 of length 2 covers only "yy", so nothing is found. Length 4 reaches ';' at
  // absolute 5, which is relative 2.
  small.SetFrame(3, 2);
  EXPECT_EQ(small.FindAny(0, {',', ';'}), std::nullopt);
  small.SetFrame(3, 4);
  EXPECT_EQ(small.FindAny(0, {',', ';'}), 2u);
  // Capping the work at what is already spent makes the next read fail: At(0) gives nullopt and
  // WorkCapReached turns true.
  small.CapWork(small.Work());
  small.SetFrame(0, 7);
  EXPECT_EQ(small.At(0), std::nullopt);
  EXPECT_TRUE(small.WorkCapReached());
}

}  // namespace
}  // namespace wexolt::platform
