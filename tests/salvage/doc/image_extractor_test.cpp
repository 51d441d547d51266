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
#include <string>
#include <vector>

#include "platform/file.h"
#include "platform/file_system.h"
#include "platform/image_control.h"
#include "platform/picture_header.h"
#include "support/bmp_fixture.h"
#include "support/private_temp_scope.h"
#include "support/recording_reports.h"
#include "support/scratch_folder.h"

namespace wexolt {
namespace {

using platform::Argument;
using platform::AutomationError;
using platform::DispId;
using platform::Variant;
using testing::MakeBmp;
using testing::PrivateTempScope;
using testing::ReadFileBytes;
using testing::RecordingProgressBar;
using testing::RecordingStatusWindow;
using testing::ScratchFolder;
using testing::WriteFileBytes;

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
testing::Rgb CarverPixelAt(int x, int y) {
  return {0x64, static_cast<std::uint8_t>(30 * y), static_cast<std::uint8_t>(20 * x)};
}

// Runs the carver over a source, the way the per-file driver does.
class CarverRun : public ::testing::Test {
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
    EXPECT_EQ(MatchPictureSignature(bytes), signature.extension);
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

// One signature in a source of zeros: found or not, and carved from its first byte on.
TEST_F(CarverRun, TestsEveryPositionButTheLastTenOfEachBlockAndCarvesAtMost640KiB) {
  const struct {
    const char* name;
    std::size_t length;
    std::size_t offset;
    std::string signature;
    std::optional<std::size_t> carved;
  } cases[] = {
      {"JFIF in the last ten of a block", 200000, 65530, kJfif, std::nullopt},
      {"JFIF just before them", 200000, 65525, kJfif, 200000 - 65525},
      {"last position of a block", 200000, 65535, "BM", std::nullopt},
      {"spanning two blocks", 200000, 131071, "GIF", std::nullopt},
      {"a last block of ten bytes", 65546, 65536, "BM", std::nullopt},
      {"last tested position of a last block", 70000, 69989, "GIF", 11},
      {"first untested position of a last block", 70000, 69990, "GIF", std::nullopt},
      {"100,000 bytes before the end", 1000000, 900000, kPng, 100000},
      {"1,000,000 bytes before the end", 1000100, 100, std::string("MM\0*", 4), 655360},
      {"655,361 bytes before the end", 700000, 700000 - 655361, "II*", 655360},
      {"a source of ten bytes", 10, 0, "BM", std::nullopt},
      {"a source of eleven bytes", 11, 0, "BM", 11},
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
  const std::string nested = "BM" + std::string("GIF89a") + kPng + Junk(500);
  const std::string source = Zeros(1000) + nested + std::string("II*\0", 4) + Junk(300);
  FakeImageControl control;
  Extract(source, &control);

  EXPECT_EQ(StoredNames(),
            (std::vector<std::string>{"Image0.bmp", "Image1.Gif", "Image2.Png", "Image3.Tif"}));
  EXPECT_EQ(Stored("Image0.bmp"), source.substr(1000));
  EXPECT_EQ(Stored("Image1.Gif"), source.substr(1002));
  EXPECT_EQ(Stored("Image2.Png"), source.substr(1008));
  EXPECT_EQ(Stored("Image3.Tif"), source.substr(1000 + nested.size()));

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
  const std::string source = Zeros(100) + "BM" + Zeros(100) + "GIF" + Zeros(100);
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
      EXPECT_EQ(Stored("Image0.Gif"), source.substr(202));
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

}  // namespace
}  // namespace wexolt
