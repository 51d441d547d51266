#include "salvage/doc/image_extractor.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file.h"
#include "platform/file_system.h"
#include "platform/image/image_control.h"
#include "platform/image/picture_header.h"
#include "platform/write_budget.h"
#include "salvage/doc/carved_formats.h"
#include "salvage/doc/carving_budget.h"
#include "support/bmp_fixture.h"
#include "support/png_fixture.h"
#include "support/private_temp_scope.h"
#include "support/recording_reports.h"
#include "support/scratch_folder.h"

namespace wexolt {
namespace {

using platform::Argument;
using platform::AutomationError;
using platform::DispId;
using platform::Variant;
using test_support::MakeBmp;
using test_support::PrivateTempScope;
using test_support::ReadFileBytes;
using test_support::RecordingProgressBar;
using test_support::RecordingStatusWindow;
using test_support::ScratchFolder;
using test_support::WriteFileBytes;

// The extension of the first carved format whose signature starts at the bytes; empty for none.
std::string_view MatchedExtension(const std::uint8_t* bytes) {
  const CarvedFormat* format = MatchCarvedFormat(bytes);
  return format != nullptr ? format->extension : std::string_view();
}

const std::string kPng("\x89PNG\r\n\x1A\n", 8);
const std::string kJfif("\xFF\xD8\xFF\xE0\x00\x10JFIF\0", 11);

// What a fake control does when the carver asks it to load a carved file.
enum class Load { kFails, kLoads, kRaises, kAnswersText };

// A control that records every call and answers as the test scripts it. A save writes the
// scripted bytes, or gives 0 when there are none.
class FakeImageControl final : public platform::Dispatch {
 public:
  struct Call {
    DispId id;
    std::string text;
    std::int32_t format = 0;
    friend bool operator==(const Call&, const Call&) = default;
  };

  static std::int32_t CodeOf(const std::string& extension) {
    static const std::map<std::string, std::int32_t> codes = {
        {"bmp", 11}, {"Jpg", 12}, {"Tif", 13}, {"Png", 14}, {"Gif", 15}, {"jpg", 99}};
    return codes.at(extension);
  }

  Variant Invoke(DispId id, platform::InvokeKind, platform::ResultType,
                 std::span<const Argument> arguments) override {
    const std::string text = arguments[0].value.Text();
    calls.push_back({id, text, arguments.size() > 1 ? arguments[1].value.Integer() : 0});
    if (id == platform::image_dispid::kGetImageFormat) {
      if (raiseOnFormat) {
        throw AutomationError(platform::kDispException, "no formats today");
      }
      return Variant::I4(CodeOf(text));
    }
    if (id == platform::image_dispid::kLoadImageFile) {
      carved.push_back(ReadFileBytes(text));
      const Load load = carved.size() <= loads.size() ? loads[carved.size() - 1] : otherLoads;
      if (load == Load::kRaises) {
        throw AutomationError(platform::kDispException, "cannot load");
      }
      if (load == Load::kAnswersText) {
        return Variant::Bstr("1");
      }
      return Variant::I4(load == Load::kLoads ? 7 : 0);
    }
    if (!savedBytes) {
      return Variant::I4(0);
    }
    WriteFileBytes(text, *savedBytes);
    return Variant::I4(1);
  }

  std::vector<Call> calls;
  // The content of each carved file the control was asked to load.
  std::vector<std::string> carved;
  // What the loads do, in order; later ones do as otherLoads says.
  std::vector<Load> loads;
  Load otherLoads = Load::kLoads;
  std::optional<std::string> savedBytes;
  bool raiseOnFormat = false;
};

std::string Zeros(std::size_t count) { return std::string(count, '\0'); }

// Lower-case words with no byte that starts a signature, and no comma (a GIF image separator).
std::string Junk(std::size_t count) {
  static const std::string words = "the quick brown fox jumps over the lazy dog ";
  std::string bytes;
  while (bytes.size() < count) {
    bytes += words;
  }
  bytes.resize(count);
  return bytes;
}

// Pixels whose encodings hold none of the signatures the carver looks for.
test_support::Rgb CarverPixelAt(int x, int y) {
  return {0x64, static_cast<std::uint8_t>(30 * y), static_cast<std::uint8_t>(20 * x)};
}

std::string Bytes(std::initializer_list<int> values) {
  std::string bytes;
  for (const int value : values) {
    bytes += static_cast<char>(value);
  }
  return bytes;
}

// The smallest pictures of each kind whose headers pass the checks the control runs before
// decoding; the carver passes over any hit that does not.
std::string SoundBmp() { return MakeBmp(1, 1, CarverPixelAt); }

std::string SoundJpeg() {
  return kJfif + Bytes({1, 1, 0, 0, 1, 0, 1, 0, 0}) +
         Bytes({0xFF, 0xC0, 0, 11, 8, 0, 1, 0, 1, 1, 1, 0x11, 0, 0xFF, 0xD9});
}

std::string SoundTiff(bool bigEndian) {
  const auto field = [bigEndian](int value, int size) {
    std::string bytes;
    for (int i = 0; i < size; ++i) {
      const int shift = 8 * (bigEndian ? size - 1 - i : i);
      bytes += static_cast<char>((value >> shift) & 0xFF);
    }
    return bytes;
  };
  std::string bytes = bigEndian ? std::string("MM\0*", 4) : std::string("II*\0", 4);
  bytes += field(8, 4) + field(2, 2);
  for (const int tag : {256, 257}) {
    bytes += field(tag, 2) + field(3, 2) + field(1, 4) + field(1, 2) + field(0, 2);
  }
  return bytes + field(0, 4);
}

// A PNG header whose chunks run up to the end chunk.
std::string SoundPng() {
  return kPng + Bytes({0, 0, 0, 13}) + "IHDR" + Bytes({0, 0, 0, 1, 0, 0, 0, 1, 8, 2, 0, 0, 0}) +
         Bytes({0x90, 0x77, 0x53, 0xDE}) + Bytes({0, 0, 0, 0}) + "IEND" +
         Bytes({0xAE, 0x42, 0x60, 0x82});
}

// A 1 x 1 GIF of two colours; what it carries in a comment comes before its image.
std::string SoundGif(const std::string& comment = "") {
  std::string bytes = "GIF89a" + Bytes({1, 0, 1, 0, 0x80, 0, 0, 0, 0, 0, 255, 255, 255});
  if (!comment.empty()) {
    bytes += Bytes({0x21, 0xFE, static_cast<int>(comment.size())}) + comment + Bytes({0});
  }
  return bytes + Bytes({0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44, 0x01, 0, 0x3B});
}

// A 24-bit BMP one row high whose pixels are the payload's bytes.
std::string BmpHolding(const std::string& payload) {
  const int width = static_cast<int>((payload.size() + 2) / 3);
  std::string bmp = MakeBmp(width, 1, CarverPixelAt);
  bmp.replace(54, payload.size(), payload);
  return bmp;
}

// Runs the carver over a source, the way the per-file driver does.
class CarverRun : public testing::Test {
 protected:
  void Extract(const std::string& sourceBytes, platform::Dispatch* control = nullptr) {
    WriteFileBytes(SourcePath(), sourceBytes);
    ExtractFrom(SourcePath(), control);
  }

  void ExtractFrom(const std::string& sourcePath, platform::Dispatch* control) {
    CAxImage image;
    if (control != nullptr) {
      image.AttachDispatch(
          std::shared_ptr<platform::Dispatch>(control, [](platform::Dispatch*) {}));
    }
    status.SetText("Please wait...");
    CImageExtractor extractor;
    extractor.ExtractImages(sourcePath, output.Path(), &status, &progress, &image);
    tempFolderOfRun = extractor.tempFolder;
  }

  std::string SourcePath() const { return input / "damaged.doc"; }
  std::string PicturesFolder() const { return output / "pictures/"; }

  // The names in the pictures folder, in name order.
  std::vector<std::string> StoredNames() const {
    std::vector<std::string> names;
    for (const platform::FolderEntry& entry : platform::ListFolder(PicturesFolder())) {
      names.push_back(entry.name);
    }
    return names;
  }

  std::string Stored(const std::string& name) const {
    return ReadFileBytes(PicturesFolder() + name);
  }

  PrivateTempScope temp;
  ScratchFolder input;
  ScratchFolder output;
  RecordingStatusWindow status;
  RecordingProgressBar progress;
  std::string tempFolderOfRun;
};

TEST(PictureSignatures, MatchInTheirOrderWithTheirExtensionTexts) {
  const struct {
    std::string bytes;
    std::string_view extension;
    int png;
    int gif;
  } cases[] = {
      {"BM", "bmp", 0, 0},
      {kJfif, "Jpg", 0, 0},
      {std::string("\xFF\xD8\xFF\xE0\x7F\x7FJFIF\0", 11), "Jpg", 0, 0},  // any length bytes
      {std::string("\xFF\xD8\xFF\xE1\x00\x10JFIF\0", 11), "", 0, 0},     // not a JFIF segment
      {std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF1", 11), "", 0, 0},      // no zero after JFIF
      {"II*", "Tif", 0, 0},
      {std::string("MM\0*", 4), "Tif", 0, 0},
      {std::string("MM\0+", 4), "", 0, 0},
      {"MM*", "", 0, 0},
      {"II+", "", 0, 0},
      {kPng, "Png", 1, 0},
      {kPng.substr(0, 7) + "\x0B", "", 0, 0},
      {"GIF", "Gif", 0, 1},
      {"GIf", "", 0, 0},
      {"BN", "", 0, 0},
  };
  for (const auto& signature : cases) {
    SCOPED_TRACE(signature.bytes);
    std::string padded = signature.bytes;
    padded.resize(11, '\0');
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(padded.data());
    EXPECT_EQ(MatchedExtension(bytes), signature.extension);
    EXPECT_EQ(IsPngSignature(bytes), signature.png);
    EXPECT_EQ(IsGifSignature(bytes), signature.gif);
  }
}

TEST(PictureProgress, PercentRoundsDownWithoutOverflowAtAnyLength) {
  constexpr std::uint64_t kMax = UINT64_MAX;
  const struct {
    std::uint64_t part, whole;
    int percent;
  } cases[] = {
      {0, 1, 0},
      {65536, 200000, 32},
      {131072, 200000, 65},
      {499 * 65536ull, 500 * 65536ull, 99},  // o x 100 passes 2^31 here
      {1, kMax, 0},
      {kMax / 2 + 1, kMax, 50},
      {kMax - 1, kMax, 99},
      {1'000'000'000'000'000'000ull, 3'000'000'000'000'000'000ull, 33},
  };
  for (const auto& step : cases) {
    EXPECT_EQ(ProgressPercent(step.part, step.whole), step.percent)
        << step.part << " of " << step.whole;
  }
}

// One signature in a source of zeros: found or not, and carved from its first byte up to the
// picture's own end, or up to the end of the source within the carving limit when its format
// cannot tell where it ends.
TEST_F(CarverRun, TestsEveryPositionButTheLastTenOfEachBlockAndCarvesUpToThePicturesEnd) {
  const std::string jpegWithoutEnd = SoundJpeg().substr(0, SoundJpeg().size() - 2);
  const std::size_t beyondTheLimit = kMaxCarvedBytes + 100000;
  const struct {
    const char* name;
    std::size_t length;
    std::size_t offset;
    std::string signature;
    std::optional<std::size_t> carved;
  } cases[] = {
      {"JFIF in the last ten of a block", 200000, 65530, SoundJpeg(), std::nullopt},
      {"JFIF just before them", 200000, 65525, SoundJpeg(), SoundJpeg().size()},
      {"last position of a block", 200000, 65535, SoundBmp(), std::nullopt},
      {"spanning two blocks", 200000, 131071, SoundGif(), std::nullopt},
      {"a last block of ten bytes", 65546, 65536, "BM", std::nullopt},
      {"a picture in a last block", 70000, 69000, SoundGif(), SoundGif().size()},
      {"first untested position of a last block", 70000, 69990, "GIF", std::nullopt},
      {"a PNG 100,000 bytes before the end", 1000000, 900000, SoundPng(), SoundPng().size()},
      {"a TIFF 1,000,000 bytes before the end", 1000100, 100, SoundTiff(true),
       SoundTiff(true).size()},
      {"a JPEG without its end 100,000 bytes before the end", 1000000, 900000, jpegWithoutEnd,
       100000},
      {"a JPEG without its end further from the end than the limit", beyondTheLimit, 100,
       jpegWithoutEnd, kMaxCarvedBytes},
      {"a source of ten bytes", 10, 0, "BM", std::nullopt},
      {"a source that is one picture", 58, 0, SoundBmp(), 58},
      {"a signature whose header cannot decode", 1000, 100, "BM", std::nullopt},
  };
  for (const auto& hit : cases) {
    SCOPED_TRACE(hit.name);
    std::string source = Zeros(hit.length);
    source.replace(hit.offset, hit.signature.size(), hit.signature);
    source.resize(hit.length);
    FakeImageControl control;
    control.otherLoads = Load::kFails;
    Extract(source, &control);
    if (hit.carved) {
      ASSERT_EQ(control.carved.size(), 1u);
      EXPECT_EQ(control.carved[0], source.substr(hit.offset, *hit.carved));
    } else {
      EXPECT_TRUE(control.carved.empty());
    }
    EXPECT_FALSE(platform::PathExists(PicturesFolder())) << "no picture, no folder";
  }
}

TEST_F(CarverRun, StoresTheCarvedBytesOfEveryNestedHitWhenTheControlLoadsButNeverSaves) {
  // A PNG in a GIF's comment, the GIF in a BMP's pixels.
  const std::string nested = BmpHolding(SoundGif(SoundPng()));
  const std::string source = Zeros(1000) + nested + Junk(500) + SoundTiff(false) + Junk(300);
  FakeImageControl control;
  Extract(source, &control);

  EXPECT_EQ(StoredNames(),
            (std::vector<std::string>{"Image0.bmp", "Image1.Gif", "Image2.Png", "Image3.Tif"}));
  // Each carved up to its own end, and no further.
  EXPECT_EQ(Stored("Image0.bmp"), nested);
  EXPECT_EQ(Stored("Image1.Gif"), SoundGif(SoundPng()));
  EXPECT_EQ(Stored("Image2.Png"), SoundPng());
  EXPECT_EQ(Stored("Image3.Tif"), SoundTiff(false));

  // The four calls of one hit, on the carver's own scratch folder in the private folder.
  const std::string privateFolder = temp.PrivateFolder();
  ASSERT_TRUE(tempFolderOfRun.starts_with(privateFolder)) << tempFolderOfRun;
  EXPECT_TRUE(std::regex_match(tempFolderOfRun.substr(privateFolder.size()),
                               std::regex("\\{[0-9A-F-]{36}\\}/")))
      << tempFolderOfRun;
  using Call = FakeImageControl::Call;
  const std::vector<Call> firstHit(control.calls.begin(), control.calls.begin() + 4);
  EXPECT_EQ(firstHit,
            (std::vector<Call>{
                {platform::image_dispid::kGetImageFormat, "bmp", 0},
                {platform::image_dispid::kGetImageFormat, "jpg", 0},
                {platform::image_dispid::kLoadImageFile, tempFolderOfRun + "temppic.bmp", 11},
                {platform::image_dispid::kSaveImageFile, tempFolderOfRun + "temppic2.Jpg", 99}}));
  EXPECT_EQ(control.calls.size(), 16u);
  EXPECT_FALSE(platform::PathExists(tempFolderOfRun)) << "the scratch folder is erased";
}

// Two hits, "BM" and then "GIF"; what the first one gives decides whether the second is Image0.
TEST_F(CarverRun, CountsOnlyWhatItCopiesIntoThePicturesFolder) {
  const std::string source = Zeros(100) + SoundBmp() + Zeros(100) + SoundGif() + Zeros(100);
  const std::size_t gifAt = source.find("GIF");
  // A JPEG that the picture loader accepts, made by the real control.
  platform::ImageControl real;
  WriteFileBytes(input / "tiny.bmp", MakeBmp(1, 1, CarverPixelAt));
  ASSERT_EQ(real.LoadImageFile(input / "tiny.bmp", real.GetImageFormat("bmp")), 1);
  ASSERT_EQ(real.SaveImageFile(input / "tiny.jpg", real.GetImageFormat("jpg")), 1);
  const std::string jpeg = ReadFileBytes(input / "tiny.jpg");

  const struct {
    const char* name;
    std::vector<Load> loads;
    std::optional<std::string> saved;
    bool raiseOnFormat;
    std::vector<std::string> stored;
  } cases[] = {
      {"first refused", {Load::kFails}, std::nullopt, false, {"Image0.Gif"}},
      {"first raises", {Load::kRaises}, std::nullopt, false, {"Image0.Gif"}},
      {"first answers with a text", {Load::kAnswersText}, std::nullopt, false, {"Image0.Gif"}},
      {"both convert", {}, jpeg, false, {"Image0.Jpg", "Image1.Jpg"}},
      {"converted JPEGs rejected", {}, "not a picture", false, {}},
      {"formats raise", {}, jpeg, true, {}},
  };
  for (const auto& outcome : cases) {
    SCOPED_TRACE(outcome.name);
    FakeImageControl control;
    control.loads = outcome.loads;
    control.savedBytes = outcome.saved;
    control.raiseOnFormat = outcome.raiseOnFormat;
    Extract(source, &control);
    EXPECT_EQ(StoredNames(), outcome.stored);
    if (!outcome.stored.empty() && outcome.saved) {
      EXPECT_EQ(Stored("Image0.Jpg"), jpeg);
    }
    if (!outcome.stored.empty() && !outcome.saved) {
      EXPECT_EQ(Stored("Image0.Gif"), source.substr(gifAt, SoundGif().size()));
    }
    platform::RemoveFile(PicturesFolder() + "Image0.Jpg");
    platform::RemoveFile(PicturesFolder() + "Image1.Jpg");
    platform::RemoveFile(PicturesFolder() + "Image0.Gif");
    platform::RemoveFolder(PicturesFolder());
  }
}

TEST_F(CarverRun, AWrapperWithoutAControlStoresNothing) {
  Extract(Zeros(100) + "BM" + Zeros(100) + "GIF" + Zeros(100));
  EXPECT_FALSE(platform::PathExists(PicturesFolder()));
  EXPECT_EQ(status.GetText(), "Extracting images done...\r\n");
}

TEST_F(CarverRun, AppendsAStartLineShowsEachWholeBlockAndEndsWithItsOwnLine) {
  Extract(Zeros(200000));
  EXPECT_EQ(status.Texts(),
            (std::vector<std::string>{"Please wait...", "Please wait...Extracting images...\r\n",
                                      "0\\200000", "65536\\200000", "131072\\200000", "",
                                      "Extracting images done...\r\n"}));
  using Call = RecordingProgressBar::Call;
  EXPECT_EQ(progress.Calls(), (std::vector<Call>{{Call::Kind::kRange, 0, 100},
                                                 {Call::Kind::kPosition, 0, 0},
                                                 {Call::Kind::kPosition, 32, 0},
                                                 {Call::Kind::kPosition, 65, 0},
                                                 {Call::Kind::kPosition, 0, 0}}));
}

TEST_F(CarverRun, FortyWholeBlocksShowTheirPercentages) {
  Extract(Zeros(40 * 65536));
  std::vector<int> expected;
  for (int k = 0; k < 40; ++k) {
    expected.push_back(k * 100 / 40);
  }
  expected.push_back(0);
  EXPECT_EQ(progress.Positions(), expected);
  EXPECT_EQ(expected[1], 2);
  EXPECT_EQ(expected[39], 97);
}

TEST_F(CarverRun, ATinySourceShowsNoBlockAndLeavesNoPicturesFolder) {
  Extract("BMBMBMBMBM");
  EXPECT_EQ(status.Texts(),
            (std::vector<std::string>{"Please wait...", "Please wait...Extracting images...\r\n",
                                      "", "Extracting images done...\r\n"}));
  EXPECT_FALSE(platform::PathExists(PicturesFolder()));
  EXPECT_TRUE(platform::ListFolder(temp.PrivateFolder()).empty());
}

TEST_F(CarverRun, ASourceThatCannotBeOpenedLeavesAnEmptyPicturesFolderAndNoScratch) {
  ExtractFrom(input / "missing.doc", nullptr);
  EXPECT_TRUE(platform::PathExists(PicturesFolder()));
  EXPECT_TRUE(StoredNames().empty());
  EXPECT_EQ(status.Texts(),
            (std::vector<std::string>{"Please wait...", "Please wait...Extracting images...\r\n"}));
  EXPECT_TRUE(platform::ListFolder(temp.PrivateFolder()).empty()) << "removed with the object";
}

TEST(PictureScratchErasing, RemovesReadOnlyFilesSubFoldersAndLinksButNotTheirTargets) {
  ScratchFolder folder;
  const std::string root = folder / "scratch";
  ASSERT_TRUE(platform::CreateFolder(root));
  ASSERT_TRUE(platform::CreateFolder(root + "/sub"));
  WriteFileBytes(root + "/temppic.bmp", "BM");
  WriteFileBytes(root + "/sub/read-only", "x");
  ASSERT_EQ(::chmod((root + "/sub/read-only").c_str(), 0444), 0);
  WriteFileBytes(folder / "outside", "keep me");
  ASSERT_EQ(::symlink((folder / "outside").c_str(), (root + "/link").c_str()), 0);

  EXPECT_NE(EraseFolder(root), 0);
  EXPECT_FALSE(platform::PathExists(root));
  EXPECT_EQ(ReadFileBytes(folder / "outside"), "keep me");
  EXPECT_EQ(EraseFolder(root), 0) << "a folder that is not there";
}

// Real pictures of the five kinds, encoded by the image control, between junk and signatures that
// lead nowhere: each is stored once, as a JPEG of its own size, in file order.
TEST_F(CarverRun, StoresEachRealPictureBetweenJunkAsAJpegInFileOrder) {
  platform::ImageControl real;
  const struct {
    const char* extension;
    int width;
    int height;
  } pictures[] = {{"bmp", 7, 5}, {"jpg", 9, 4}, {"tif", 6, 3}, {"png", 5, 6}, {"gif", 4, 7}};
  const std::string falseSignatures =
      "BM" + Junk(60) + std::string("GIF89a\0\0\0\0", 10) + Junk(40) + kJfif + Junk(80) +
      std::string("II*\0\xFF\xFF\xFF\x7F", 8) + Junk(30) + kPng + Junk(30);
  std::string source = Junk(3000) + falseSignatures;
  for (const auto& picture : pictures) {
    SCOPED_TRACE(picture.extension);
    const std::string bmp = input / "drawn.bmp";
    const std::string encoded = input / (std::string("encoded.") + picture.extension);
    WriteFileBytes(bmp, MakeBmp(picture.width, picture.height, CarverPixelAt));
    ASSERT_EQ(real.LoadImageFile(bmp, real.GetImageFormat("bmp")), 1);
    ASSERT_EQ(real.SaveImageFile(encoded, real.GetImageFormat(picture.extension)), 1);
    source += ReadFileBytes(encoded) + Junk(777) + falseSignatures;
  }
  source += Junk(5000);

  Extract(source, &real);

  ASSERT_EQ(StoredNames(), (std::vector<std::string>{"Image0.Jpg", "Image1.Jpg", "Image2.Jpg",
                                                     "Image3.Jpg", "Image4.Jpg"}));
  for (std::size_t i = 0; i < std::size(pictures); ++i) {
    SCOPED_TRACE(pictures[i].extension);
    platform::File stored;
    ASSERT_TRUE(stored.Open(PicturesFolder() + "Image" + std::to_string(i) + ".Jpg",
                            platform::OpenMode::kRead));
    const std::optional<platform::PictureHeader> header =
        platform::ReadPictureHeader(stored, platform::PictureKind::kJpeg);
    ASSERT_TRUE(header.has_value());
    EXPECT_EQ(header->width, static_cast<std::uint32_t>(pictures[i].width));
    EXPECT_EQ(header->height, static_cast<std::uint32_t>(pictures[i].height));
  }
  EXPECT_TRUE(platform::ListFolder(temp.PrivateFolder()).empty());
}

// The real control, but one that never saves: each picture it loads is stored as carved.
class LoadOnlyControl final : public platform::Dispatch {
 public:
  Variant Invoke(DispId id, platform::InvokeKind kind, platform::ResultType result,
                 std::span<const Argument> arguments) override {
    if (id == platform::image_dispid::kSaveImageFile) {
      return Variant::I4(0);
    }
    return real.Invoke(id, kind, result, arguments);
  }

  platform::ImageControl real;
};

// Pictures of megabytes between junk, far longer than a window and than a carve used to be: each
// is carved whole, up to its own end, and decodes to the pixels it was made of.
TEST_F(CarverRun, CarvesLargePicturesWholeAndTheyDecodeToTheirPixels) {
  const std::string png = test_support::MakePng(820, 820, CarverPixelAt);
  const std::string bmp = MakeBmp(700, 680, CarverPixelAt);
  ASSERT_GT(png.size(), 2'000'000u);
  ASSERT_GT(bmp.size(), 1'400'000u);
  const std::string source = Junk(100000) + png + Junk(300000) + bmp + Junk(700000);
  LoadOnlyControl control;
  Extract(source, &control);

  ASSERT_EQ(StoredNames(), (std::vector<std::string>{"Image0.Png", "Image1.bmp"}));
  EXPECT_TRUE(Stored("Image0.Png") == png);
  EXPECT_TRUE(Stored("Image1.bmp") == bmp);
  // Decoded and written again as BMPs, they give the pixels they were drawn with.
  const struct {
    const char* name;
    const char* extension;
    int width;
    int height;
  } pictures[] = {{"Image0.Png", "png", 820, 820}, {"Image1.bmp", "bmp", 700, 680}};
  for (const auto& picture : pictures) {
    SCOPED_TRACE(picture.name);
    platform::ImageControl& real = control.real;
    ASSERT_EQ(real.LoadImageFile(PicturesFolder() + picture.name,
                                 real.GetImageFormat(picture.extension)),
              1);
    ASSERT_EQ(real.SaveImageFile(input / "decoded.bmp", real.GetImageFormat("bmp")), 1);
    const std::string decoded = ReadFileBytes(input / "decoded.bmp");
    const std::string drawn = MakeBmp(picture.width, picture.height, CarverPixelAt);
    ASSERT_EQ(decoded.size(), drawn.size());
    EXPECT_TRUE(decoded.substr(54) == drawn.substr(54)) << "the pixel data";
  }
  EXPECT_TRUE(platform::ListFolder(temp.PrivateFolder()).empty());
}

// A control that loads nothing and only adds up what it was asked to load; throws at the load
// of the given number, counted from 1.
class CountingControl final : public platform::Dispatch {
 public:
  Variant Invoke(DispId id, platform::InvokeKind, platform::ResultType,
                 std::span<const Argument> arguments) override {
    if (id == platform::image_dispid::kLoadImageFile) {
      if (++loads == throwAtLoad) {
        throw std::runtime_error("out of memory");
      }
      platform::File carved;
      carved.Open(arguments[0].value.Text(), platform::OpenMode::kRead);
      carvedBytes += carved.Length();
    }
    return Variant::I4(id == platform::image_dispid::kGetImageFormat ? 1 : 0);
  }

  int loads = 0;
  int throwAtLoad = 0;
  std::uint64_t carvedBytes = 0;
};

std::string Repeated(const std::string& piece, std::size_t size) {
  std::string bytes;
  while (bytes.size() < size) {
    bytes += piece;
  }
  bytes.resize(size);
  return bytes;
}

// Floods of signatures whose headers cannot decode are passed over without a carve, and take
// little enough work that carving runs to the end of the file.
TEST_F(CarverRun, PassesOverAFloodOfSignaturesWithoutCarving) {
  for (const std::string piece : {"BM", "GIF89a", "GIF87a\x01", "II*\0"}) {
    SCOPED_TRACE(piece);
    CountingControl control;
    Extract(Repeated(piece, 1 << 20), &control);
    EXPECT_EQ(control.loads, 0);
    EXPECT_EQ(status.GetText(), "Extracting images done...\r\n");
  }
}

// Every tiny picture of a flood passes the checks and is carved alone, but is charged as a
// 640 KiB carve: carving stops once the charges reach the carved bytes' share of the input's size,
// and the status says so.
TEST_F(CarverRun, StopsCarvingAFloodOfPicturesAtItsBudget) {
  const std::string source = Repeated(SoundBmp(), 256 << 10);
  CountingControl control;
  Extract(source, &control);
  const CarvingBudget budget(source.size());
  EXPECT_EQ(control.carvedBytes, control.loads * SoundBmp().size());
  EXPECT_EQ(static_cast<std::uint64_t>(control.loads),
            budget.carvedBytes / CarvingBudget::kMinCarveCharge);
  EXPECT_LT(control.loads, static_cast<int>(source.size() / SoundBmp().size()));
  EXPECT_EQ(status.GetText(),
            std::string("Extracting images done...\r\n") + std::string(kCarvingWorkLimitLine));
  EXPECT_TRUE(platform::ListFolder(temp.PrivateFolder()).empty());
}

// Headers that all lead to one long TIFF directory, of the most entries the decoder takes, make
// every check walk it: the checks' work reaches its share of the input's size, and carving stops
// there.
TEST_F(CarverRun, StopsCheckingHeadersThatAllLeadIntoOneLongWalk) {
  constexpr std::uint32_t kDirectoryAt = 96 << 10;
  constexpr std::uint32_t kEntries = 4096;
  std::string source;
  while (source.size() < kDirectoryAt) {
    source += std::string("II*\0", 4);
    test_support::PutLe(source, kDirectoryAt - static_cast<std::uint32_t>(source.size() - 4), 4);
  }
  test_support::PutLe(source, kEntries, 2);
  for (std::uint32_t i = 0; i < kEntries; ++i) {
    source += Bytes({0x2C, 1, 3, 0, 1, 0, 0, 0, 1, 0, 0, 0});
  }
  CountingControl control;
  Extract(source, &control);
  EXPECT_EQ(control.loads, 0);
  EXPECT_EQ(status.GetText(),
            std::string("Extracting images done...\r\n") + std::string(kCarvingWorkLimitLine));
}

// Stored pictures count against the input's write budget; what would pass it is not stored.
TEST_F(CarverRun, StoresNoMoreThanTheWriteBudget) {
  platform::ImageControl real;
  WriteFileBytes(input / "tiny.bmp", SoundBmp());
  ASSERT_EQ(real.LoadImageFile(input / "tiny.bmp", real.GetImageFormat("bmp")), 1);
  ASSERT_EQ(real.SaveImageFile(input / "tiny.jpg", real.GetImageFormat("jpg")), 1);
  const std::string largeJpeg = ReadFileBytes(input / "tiny.jpg") + Junk(3 << 20);

  const std::string source = Repeated(SoundBmp() + Junk(10), 40 * (SoundBmp().size() + 10));
  FakeImageControl control;
  control.savedBytes = largeJpeg;
  Extract(source, &control);

  const std::vector<std::string> stored = StoredNames();
  EXPECT_LE(stored.size() * largeJpeg.size(), platform::WriteBudgetFor(source.size()));
  EXPECT_EQ(stored.size(), platform::WriteBudgetFor(source.size()) / largeJpeg.size());
  EXPECT_EQ(status.GetText(),
            std::string("Extracting images done...\r\n") + std::string(kCarvingOutputLimitLine));
  EXPECT_TRUE(platform::ListFolder(temp.PrivateFolder()).empty());
}

// Nothing of the source stays in the scratch area once the carver has gone, also when the run
// breaks off part way.
TEST_F(CarverRun, LeavesNoScratchBehindWhenARunBreaksOff) {
  const std::string source = Zeros(100) + SoundBmp() + Zeros(100) + SoundGif() + Zeros(100);
  WriteFileBytes(SourcePath(), source);
  CountingControl control;
  control.throwAtLoad = 2;
  CAxImage image;
  image.AttachDispatch(std::shared_ptr<platform::Dispatch>(&control, [](platform::Dispatch*) {}));
  {
    CImageExtractor extractor;
    EXPECT_THROW(extractor.ExtractImages(SourcePath(), output.Path(), &status, &progress, &image),
                 std::runtime_error);
    EXPECT_FALSE(platform::ListFolder(temp.PrivateFolder()).empty()) << "the carved file is there";
  }
  EXPECT_EQ(control.loads, 2);
  EXPECT_TRUE(platform::ListFolder(temp.PrivateFolder()).empty());
}

// The checks before carving change nothing of what is stored: every hit carved and converted
// by the real control, as the plain decode path does it, gives the very same files.
TEST_F(CarverRun, StoresTheSamePicturesAsConvertingEveryHit) {
  platform::ImageControl real;
  std::string source = Junk(500);
  for (const char* extension : {"bmp", "jpg", "tif", "png", "gif"}) {
    const std::string drawn = input / "drawn.bmp";
    const std::string encoded = input / (std::string("encoded.") + extension);
    WriteFileBytes(drawn, MakeBmp(6, 4, CarverPixelAt));
    ASSERT_EQ(real.LoadImageFile(drawn, real.GetImageFormat("bmp")), 1);
    ASSERT_EQ(real.SaveImageFile(encoded, real.GetImageFormat(extension)), 1);
    source += ReadFileBytes(encoded) + Junk(300) + "BMGIF89a" + Junk(20);
  }
  const std::string rle = Bytes({0, 3, 1, 2, 3, 0, 2, 7, 0, 0, 0, 1});
  source += test_support::MakePaletteBmp(3, 2, 8, 1, 256, rle) + Junk(40);
  source += test_support::MakePaletteBmp(1, 1, 8, 1, 256, Bytes({0, 200}) + Junk(200)) + Junk(40);
  source += SoundJpeg() + SoundTiff(true) + SoundPng() + SoundGif(SoundBmp()) + Junk(3000);
  ASSERT_LT(source.size(), kCarveBlockSize);

  // Each tested position, carved and converted one by one.
  std::vector<std::string> expected;
  for (std::size_t p = 0; p + kUntestedBlockTail < source.size(); ++p) {
    const std::string_view extension =
        MatchedExtension(reinterpret_cast<const std::uint8_t*>(source.data() + p));
    if (extension.empty()) {
      continue;
    }
    const std::string carved = input / "carved";
    const std::string converted = input / "converted.jpg";
    WriteFileBytes(carved, source.substr(p));
    if (real.LoadImageFile(carved, real.GetImageFormat(extension)) == 0) {
      continue;
    }
    if (real.SaveImageFile(converted, real.GetImageFormat("jpg")) == 0) {
      expected.push_back(source.substr(p));
    } else if (platform::DecodesAsPicture(converted)) {
      expected.push_back(ReadFileBytes(converted));
    }
  }
  ASSERT_GE(expected.size(), 8u);

  Extract(source, &real);
  std::vector<std::string> stored;
  for (std::size_t i = 0; i < StoredNames().size(); ++i) {
    stored.push_back(Stored("Image" + std::to_string(i) + ".Jpg"));
  }
  EXPECT_EQ(stored.size(), expected.size());
  EXPECT_TRUE(stored == expected);
  EXPECT_EQ(status.GetText(), "Extracting images done...\r\n");
}

}  // namespace
}  // namespace wexolt
