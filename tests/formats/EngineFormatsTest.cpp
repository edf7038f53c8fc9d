// The format table against the real engine: every extension it offers opens, every save row
// saves, and every JPEG quality the dialog can set gives a valid JPEG.
#include "FormatsTestSupport.h"

#include "support/EngineSupport.h"

#include "Customization/ExtensionFormatHelper.h"
#include "GlimraCore/Settings.h"
#include "Platform/Formats/IFormatCodec.h"
#include "UI/SaveOptions/Jpeg.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QSlider>

using Zentor::Conf::IFormatCodecVideo;
using Zentor::Conf::IFormatFile;
using Zentor::Core::Property;
using Zentor::Glimra::ExtensionFormatHelper;
using Zentor::Glimra::GlimraCorePtr;
using Zentor::Glimra::IGlimraCore;
using Zentor::Proc::DataVideoPtr;
namespace Settings = Zentor::Glimra::Settings;

namespace {

// Writes a 24×16 colour ramp to disk in a given format, opens it in a real engine and saves it
// back through the extension table, which checks the table's open and save paths together. Each
// Open builds a fresh engine in its own session folder and attaches the shared CoreHandler, so
// every Save's reported errors collect in core.errors. CodecOf is the common check: it reopens a
// file and returns the codec the engine picked, or an empty string if the file did not open. The
// test body's Save mirrors the program's own order: engine defaults, then the file name, then the
// table row and the options.
constexpr uint32_t WIDTH = 24;
constexpr uint32_t HEIGHT = 16;

// A colour ramp, so lossy and 1-bit formats have something to keep.
DataVideoPtr Picture() {
  DataVideoPtr frame = Zentor::Proc::DataVideoFF::Create(AV_PIX_FMT_RGB24, WIDTH, HEIGHT);
  for (uint32_t y = 0; y < HEIGHT; ++y) {
    uint8_t* row = frame->GetPicture().data[0] + ptrdiff_t(y) * frame->GetPicture().linesize[0];
    for (uint32_t x = 0; x < WIDTH; ++x) {
      // Each channel stays inside a byte: red reaches 23·10 = 230, green 15·15 = 225, and blue
      // falls no lower than 255 − 230 = 25.
      row[3 * x] = uint8_t(x * 10);
      row[3 * x + 1] = uint8_t(y * 15);
      row[3 * x + 2] = uint8_t(255 - x * 10);
    }
  }
  return frame;
}

class EngineFormats : public FormatsTest::FreshSettings {
 protected:
  // Each fresh engine first looks for a session to restore and warns that there is none.
  void SetUp() override {
    FreshSettings::SetUp();
    // Every new engine logs a warning about a missing session, so only errors are shown while the
    // fixture is alive.
    FLAGS_minloglevel = google::GLOG_ERROR;
  }
  void TearDown() override {
    // level was read when the fixture was built, before SetUp changed the flag, so this puts back
    // the caller's log level.
    FLAGS_minloglevel = level;
    FreshSettings::TearDown();
  }

  // An engine on the file with a session of its own; null when the file does not open.
  GlimraCorePtr Open(const std::string& path) {
    // The counter gives each engine its own folder ("session1", "session2", …), so no engine ever
    // finds another engine's session.
    const std::string session = folder.File("session" + std::to_string(++sessions));
    boost::filesystem::create_directories(session);
    try {
      GlimraCorePtr engine = IGlimraCore::Create(TestSupport::MakeInitializer(session + "/", path, &statistics));
      engine->RegisterCoreEventHandler(&core);
      return engine;
    } catch (...) {
      // A throw becomes a non-fatal failure plus a null engine, so one bad file does not end the
      // whole loop in the table test.
      ADD_FAILURE() << path << " does not open: " << boost::current_exception_diagnostic_information();
    }
    return GlimraCorePtr();
  }

  // The codec the engine reads the file with; empty when it does not open.
  std::string CodecOf(const std::string& path) {
    const GlimraCorePtr engine = Open(path);
    if (!engine || !engine->GetFormatCodec()) return std::string();
    // A width check shows the picture really decoded, not just that some codec was reported.
    EXPECT_EQ(engine->GetVideo()->GetWidth(), WIDTH) << path;
    return engine->GetFormatCodec()->GetCodecId();
  }

  // Saves the engine's picture as the program does: the table completes the engine's settings.
  void Save(const GlimraCorePtr& engine, const std::string& path, const std::string& extension,
            const Property& options) {
    Property settings = engine->GetDefaultSaveSettings();
    settings.SetChildT(IFormatFile::TAG_FILENAME, path);
    ExtensionFormatHelper::SetSaveSettings(extension, settings, options);
    engine->Save(settings);
  }

  TestSupport::TempFolder folder{"formats"};
  TestSupport::NoStatistics statistics;
  TestSupport::CoreHandler core;
  int sessions = 0;
  const int level = FLAGS_minloglevel;
};

}  // namespace

TEST_F(EngineFormats, EveryOfferedExtensionOpensAndEverySaveRowSaves) {
  const DataVideoPtr picture = Picture();
  const std::string png = folder.File("source.png");
  TestSupport::WriteEncoded(png, picture, TestSupport::CodecPreset(IFormatCodecVideo::CODEC_ID_PNG));
  const GlimraCorePtr source = Open(png);
  ASSERT_TRUE(source);

  int openRows = 0;
  int saveRows = 0;
  for (const auto& row : ExtensionFormatHelper::s_imageFormats) {
    const ExtensionFormatHelper::FormatRecord& format = row.second;
    ++openRows;
    saveRows += format.openOnly ? 0 : 1;
    for (const std::string& extension : format.extensions) {
      SCOPED_TRACE(row.first + " ." + extension);
      ASSERT_TRUE(ExtensionFormatHelper::CanOpenFile(QString::fromStdString("in." + extension)));
      const std::string in = folder.File(row.first + "-in." + extension);
      // The input is made by the support encoder with the row's own codec, not by the engine, so a
      // broken save row cannot hide a broken open row.
      TestSupport::WriteEncoded(in, picture, TestSupport::CodecPreset(format.codecId.c_str()));
      EXPECT_EQ(CodecOf(in), format.codecId);

      if (format.openOnly) {
        // With the flag set, an open-only extension must map to no codec, so the table can never
        // offer it for saving.
        EXPECT_EQ(ExtensionFormatHelper::GetCodecForExtension(extension, true), "");
        continue;
      }
      const std::string out = folder.File(row.first + "-out." + extension);
      // Every save starts from the single PNG-sourced engine, with empty options, so each row's
      // defaults come from the table alone.
      Save(source, out, extension, Property(Settings::FORMAT_SAVE_SETTINGS));
      // The assert stops at the first save that reports an error, since later rows would only
      // repeat the same message.
      ASSERT_TRUE(core.errors.empty());
      EXPECT_EQ(CodecOf(out), format.codecId);
    }
  }
  // Of 13 rows, 11 can save, so exactly 2 are open-only; adding or removing a row means changing
  // these counts.
  EXPECT_EQ(openRows, 13);
  EXPECT_EQ(saveRows, 11);
}

// "pnm" stands for any Netpbm map: Save keeps a colour one in colour, a grey one grey.
TEST_F(EngineFormats, APnmSavedUnderItsOwnNameKeepsItsColours) {
  const DataVideoPtr colour = Picture();
  DataVideoPtr grey = Zentor::Proc::DataVideoFF::Create(AV_PIX_FMT_GRAY8, WIDTH, HEIGHT);
  for (uint32_t y = 0; y < HEIGHT; ++y) {
    uint8_t* row = grey->GetPicture().data[0] + ptrdiff_t(y) * grey->GetPicture().linesize[0];
    for (uint32_t x = 0; x < WIDTH; ++x) row[x] = uint8_t(x * 10 + y);
  }
  struct Case {
    DataVideoPtr frame;
    const char* codec;
    const char* magic;
    uint32_t channels;
  };
  for (const Case& c : {Case{colour, IFormatCodecVideo::CODEC_ID_PPM, "P6", 3},
                        Case{grey, IFormatCodecVideo::CODEC_ID_PGM, "P5", 1}}) {
    SCOPED_TRACE(c.magic);
    // One path serves as input and output, so the save overwrites the very file the engine opened.
    const std::string path = folder.File(std::string(c.codec) + ".pnm");
    TestSupport::WriteEncoded(path, c.frame, TestSupport::CodecPreset(c.codec));
    const GlimraCorePtr engine = Open(path);
    ASSERT_TRUE(engine);
    Save(engine, path, "pnm", Property(Settings::FORMAT_SAVE_SETTINGS));
    ASSERT_TRUE(core.errors.empty());

    const std::string bytes = TestSupport::ReadFile(path);
    const size_t rowBytes = WIDTH * c.channels;
    // The file must be larger than the bare pixels: 24·3·16 = 1152 bytes for colour, 24·1·16 = 384
    // for grey, with the header in front.
    ASSERT_GT(bytes.size(), rowBytes * HEIGHT);
    EXPECT_EQ(bytes.substr(0, 2), c.magic);
    // The pixels are taken to be the last bytes of the file, so whatever comes before them counts
    // as header, whatever its length.
    const size_t pixels = bytes.size() - rowBytes * HEIGHT;
    for (uint32_t y = 0; y < HEIGHT; ++y) {
      const auto* row = c.frame->GetPicture().data[0] + ptrdiff_t(y) * c.frame->GetPicture().linesize[0];
      EXPECT_EQ(bytes.substr(pixels + y * rowBytes, rowBytes),
                std::string(reinterpret_cast<const char*>(row), rowBytes));
    }
  }
}

TEST_F(EngineFormats, EveryJpegSliderPositionSavesAValidJpeg) {
  const std::string png = folder.File("source.png");
  TestSupport::WriteEncoded(png, Picture(), TestSupport::CodecPreset(IFormatCodecVideo::CODEC_ID_PNG));
  const GlimraCorePtr source = Open(png);
  ASSERT_TRUE(source);

  size_t best = 0;
  size_t smallest = 0;
  for (int position = 1; position <= 32; ++position) {
    SCOPED_TRACE(position);
    Property options(Settings::FORMAT_SAVE_SETTINGS);
    {
      // The dialog lives only inside this block; clicking OK writes the slider position into
      // options before the Save below reads them.
      Zentor::Glimra::SaveOptions::Jpeg dialog(options, nullptr, Qt::Dialog);
      dialog.findChild<QSlider*>("sliderQuality")->setValue(position);
      dialog.findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok)->click();
    }
    const std::string out = folder.File("quality" + std::to_string(position) + ".jpg");
    Save(source, out, "jpg", options);
    ASSERT_TRUE(core.errors.empty());
    EXPECT_EQ(CodecOf(out), IFormatCodecVideo::CODEC_ID_MJPEG);
    // Position 1 shows 100% and position 32 the lowest percent, so the first file is the largest
    // and the last the smallest.
    if (position == 1) best = TestSupport::ReadFile(out).size();
    if (position == 32) smallest = TestSupport::ReadFile(out).size();
  }
  // The quality reached the encoder.
  EXPECT_GT(best, smallest);
}
