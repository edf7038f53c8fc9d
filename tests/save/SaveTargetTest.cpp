// Saving when the disk fills up at any point, and targets that are links, special or read-only files.
#include "SaveTestSupport.h"

#include "Platform/FileIo/DataFile.h"
#include "support/FileAccessSupport.h"

#include <sys/stat.h>
#include <unistd.h>

using namespace SaveTest;

namespace {

using TestSupport::FileSizeLimit;

// A small JPEG with EXIF values, so that a save writes metadata and a thumbnail.
std::string PhotoWithExif(const TempFolder& folder) {
  const std::string path = folder.File("photo.jpg");
  WriteImage(path, Filled(AV_PIX_FMT_RGB24, 64, 48, {30, 160, 90}), IFormatCodecVideo::CODEC_ID_MJPEG);
  // Replace settings name full EXIF keys and their new text values; written through a metadata
  // object opened on the same path, they go into the JPEG written just above.
  Property settings(IImageMetadata::SAVE_SETTINGS);
  settings.SetChildT(IFormatFile::TAG_FILENAME, path);
  Property& replace = settings.SetChild(IImageMetadata::REPLACE_SETTINGS);
  replace.SetChildT("Exif.Image.Artist", std::string("Someone"));
  replace.SetChildT("Exif.Image.XResolution", std::string("300/1"));
  Zentor::Proc::ImageMetadata::Create(path, nullptr)->Write(settings, nullptr);
  return path;
}

// The description of error i.
std::string DescriptionOf(const CoreHandler& core, size_t i) {
  // Only a Zentor::Exception gives a description; if Rethrow returns without throwing, the result
  // is empty and the callers' searches for the file name then fail.
  try {
    core.Rethrow(i);
  } catch (const Zentor::Exception& e) {
    return Zentor::GetDescription(e);
  }
  return std::string();
}

// Every limit from nothing to the whole file: each save either fails with a message naming the
// user's file (never the temporary beside it) and leaves the old file and the folder exactly as
// they were, or succeeds with the complete file.
TEST(FullDisk, SaveNeverReportsSuccessWithADamagedFile) {
  TempFolder folder;
  Engine engine(folder, PhotoWithExif(folder));
  struct Format {
    const char* codec;
    const char* extension;
  };
  // Four encoder formats plus a mask save, marked by a null codec, which goes through SaveMask
  // instead of Save.
  for (const Format& format : {Format{IFormatCodecVideo::CODEC_ID_MJPEG, "jpg"}, Format{IFormatCodecVideo::CODEC_ID_PNG, "png"},
                               Format{IFormatCodecVideo::CODEC_ID_TIFF, "tif"}, Format{IFormatCodecVideo::CODEC_ID_BMP, "bmp"},
                               Format{nullptr, "pgm"}}) {
    SCOPED_TRACE(format.extension);
    const bool mask = format.codec == nullptr;
    if (mask) {
      // SaveMask needs a selection to write; a grey 64 x 48 mask the size of the photo is set just
      // before the mask round.
      DataVideoPtr selection = Filled(AV_PIX_FMT_GRAY8, 64, 48, {200});
      engine->SetMask(selection);
    }
    const auto save = [&](const std::string& path) {
      if (mask) {
        engine->SaveMask(path);
      } else {
        engine->Save(SaveSettings(path, format.codec, format.extension));
      }
    };
    const std::string reference = folder.File(std::string("reference.") + format.extension);
    // Errors accumulate in engine.core.errors across the rounds, so each check compares counts
    // taken before the save rather than testing for emptiness.
    const size_t earlier = engine.core.errors.size();
    save(reference);
    ASSERT_EQ(engine.core.errors.size(), earlier);
    // The unlimited save gives the bytes of a complete file, which each later successful save must
    // match exactly.
    const std::string complete = ReadFile(reference);

    const std::string target = folder.File(std::string("target.") + format.extension);
    const std::string original = "the user's earlier file";
    WriteFile(target, original);
    // Taken after the target exists, so a failed save must leave exactly this listing, with no
    // temporary file left behind.
    const std::vector<std::string> names = folder.Names();
    size_t failures = 0;
    // For example, a 5000-byte file gives a step of 200 and limits 0, 200, …, 5200: 27 saves, the
    // last one past the file's size.
    const size_t step = std::max<size_t>(1, complete.size() / 25);
    for (size_t limit = 0; limit <= complete.size() + step; limit += step) {
      const size_t before = engine.core.errors.size();
      {
        // The limit lasts only for the save in this block, so the reads and rewrites below run
        // without it.
        FileSizeLimit full(limit);
        save(target);
      }
      if (engine.core.errors.size() > before) {
        ++failures;
        ASSERT_TRUE(ReadFile(target) == original) << "limit " << limit;
        ASSERT_EQ(folder.Names(), names) << limit;
        const std::string text = DescriptionOf(engine.core, before);
        // The message must quote the target's full path in double quotes.
        ASSERT_NE(text.find("\"" + target + "\""), std::string::npos) << text;
        ASSERT_EQ(text.find(".tmp"), std::string::npos) << text;
      } else {
        ASSERT_TRUE(ReadFile(target) == complete) << "limit " << limit;
        // The target gets its earlier content back, so each limit starts from the same file.
        WriteFile(target, original);
      }
    }
    EXPECT_GT(failures, 2u);
    // The loop runs complete.size() / step + 2 times, so fewer failures than that means at least
    // one of the largest limits let the save through.
    EXPECT_LT(failures, complete.size() / step + 2) << "the largest limits succeed";
  }
}

TEST(FullDisk, SessionSaveKeepsThePreviousSessionFile) {
  TempFolder folder;
  Engine engine(folder, PhotoWithExif(folder));
  // The session file lies in a folder named after Engine::count.
  const std::string session = folder.File("session-" + std::to_string(Engine::count) + "/last.json");
  engine->SaveSession();
  const std::string previous = ReadFile(session);
  size_t failures = 0;
  // Limits climb in 97-byte steps up to the size of the session file already on disk.
  for (rlim_t limit = 0; limit <= previous.size(); limit += 97) {
    try {
      FileSizeLimit full(limit);
      engine->SaveSession();
    } catch (const Zentor::Exception&) {
      ++failures;
    }
    // Whether or not the save failed, the session file must keep its previous content unchanged.
    ASSERT_TRUE(ReadFile(session) == previous) << "limit " << limit;
  }
  EXPECT_GT(failures, 0u);
}

class Targets : public ::testing::Test {
 protected:
  // Members are built in declaration order, so folder exists before engine's initializer uses it.
  Targets() : engine(folder, PhotoWithExif(folder)) {}

  // Saves and expects a refusal whose text names the file, with the target untouched.
  void ExpectRefused(const std::string& path, const char* codec, const char* extension, const std::string& why) {
    const size_t before = engine.core.errors.size();
    engine->Save(SaveSettings(path, codec, extension));
    // Exactly one new error per refused save.
    ASSERT_EQ(engine.core.errors.size(), before + 1);
    try {
      engine.core.Rethrow(before);
    } catch (const Zentor::Core::FileException& e) {
      const std::string text = Zentor::GetDescription(e);
      EXPECT_NE(text.find(path), std::string::npos) << text;
      EXPECT_NE(text.find(why), std::string::npos) << text;
    } catch (...) {
      ADD_FAILURE() << "not a file error";
    }
  }

  TempFolder folder;
  Engine engine;
};

TEST_F(Targets, SymbolicLinkStillPointsToTheSavedPicture) {
  boost::filesystem::create_directories(folder.File("real"));
  const std::string real = folder.File("real/picture.png");
  WriteFile(real, "old");
  const std::string link = folder.File("link.png");
  // The link's target is relative, so it is resolved from the link's own folder.
  boost::filesystem::create_symlink("real/picture.png", link);
  engine->Save(SaveSettings(link, IFormatCodecVideo::CODEC_ID_PNG, "png"));
  ASSERT_TRUE(engine.core.errors.empty());
  EXPECT_TRUE(boost::filesystem::is_symlink(link));
  ASSERT_TRUE(Decode(real));
  // 64 is the width of the photo from PhotoWithExif, so the new picture went through the link into
  // the real file.
  EXPECT_EQ(Decode(real)->GetWidth(), 64u);
}

TEST_F(Targets, SpecialAndHardLinkedFilesAreRefused) {
  const std::string fifo = folder.File("fifo.png");
  // A named pipe: the save must refuse it and leave it a pipe.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  ExpectRefused(fifo, IFormatCodecVideo::CODEC_ID_PNG, "png", "not a regular file");
  EXPECT_TRUE(boost::filesystem::is_other(fifo));

  const std::string linked = folder.File("linked.png");
  WriteFile(linked, "shared");
  // A second name gives the file two links; the save is refused and the other name keeps its
  // content.
  boost::filesystem::create_hard_link(linked, folder.File("other-name.png"));
  ExpectRefused(linked, IFormatCodecVideo::CODEC_ID_PNG, "png", "hard links");
  EXPECT_EQ(boost::filesystem::hard_link_count(linked), 2u);
  EXPECT_EQ(ReadFile(folder.File("other-name.png")), "shared");
}

// A name without a file name writes nothing, not even a hidden file: it is refused naming what was asked.
TEST_F(Targets, NamesWithoutAFileNameAreRefused) {
  const std::vector<std::string> names = folder.Names();
  // An empty name, the folder itself and a name that is only an extension are each refused.
  ExpectRefused("", IFormatCodecVideo::CODEC_ID_PNG, "png", "No file name was given");
  ExpectRefused(folder.Folder(), IFormatCodecVideo::CODEC_ID_PNG, "png", "has no file name");
  ExpectRefused(folder.File(".png"), IFormatCodecVideo::CODEC_ID_PNG, "png", "has no file name");
  DataVideoPtr selection = Filled(AV_PIX_FMT_GRAY8, 64, 48, {200});
  engine->SetMask(selection);
  const size_t before = engine.core.errors.size();
  // A mask save to a name that is only an extension is refused too, and the listing check below
  // covers both save paths.
  engine->SaveMask(folder.File(".pgm"));
  EXPECT_EQ(engine.core.errors.size(), before + 1);
  EXPECT_EQ(folder.Names(), names);
}

TEST_F(Targets, ReadOnlyFileIsRefusedInEveryFormat) {
  struct Format {
    const char* codec;
    const char* extension;
  };
  const Format formats[] = {
      {IFormatCodecVideo::CODEC_ID_BMP, "bmp"}, {IFormatCodecVideo::CODEC_ID_DPX, "dpx"},
      {IFormatCodecVideo::CODEC_ID_MJPEG, "jpg"}, {IFormatCodecVideo::CODEC_ID_PBM, "pbm"},
      {IFormatCodecVideo::CODEC_ID_PCX, "pcx"}, {IFormatCodecVideo::CODEC_ID_PGM, "pgm"},
      {IFormatCodecVideo::CODEC_ID_PNG, "png"}, {IFormatCodecVideo::CODEC_ID_PPM, "ppm"},
      {IFormatCodecVideo::CODEC_ID_TARGA, "tga"}, {IFormatCodecVideo::CODEC_ID_TIFF, "tif"},
      {IFormatCodecVideo::CODEC_ID_XBM, "xbm"}};
  for (const Format& format : formats) {
    SCOPED_TRACE(format.extension);
    const std::string path = folder.File(std::string("locked.") + format.extension);
    WriteFile(path, "keep me");
    ::chmod(path.c_str(), 0444);
    ExpectRefused(path, format.codec, format.extension, "read-only");
    EXPECT_EQ(ReadFile(path), "keep me");
  }
}

}  // namespace
