// Saving the current picture: encoding settings, the encoder and its fallback, the thumbnail and
// the file with its metadata.
#include "Core/Interfaces/Exception.h"
#include "Core/Interfaces/Property.h"
#include "GlimraCore/GlimraCore.h"
#include "GlimraCore/GlimraExceptions.h"
#include "GlimraCore/Helpers/FormatHelpers.h"
#include "GlimraCore/Helpers/IOHelperSave.h"
#include "GlimraCore/Settings.h"
#include "Platform/Codecs/CodecFactory.h"
#include "Platform/ComponentHub/CoreManager.h"
#include "Platform/DataAccess/DataHelper.h"
#include "Platform/FileIo/DataFile.h"
#include "Proc/Interfaces/IEffectVideoIO.h"
#include "Proc/Interfaces/IResize.h"
#include "Proc/Interfaces/StreamOneFrame.h"

#include <glog/logging.h>

#include <algorithm>

namespace Zentor {
namespace Glimra {

using Conf::FormatCodecVideoPtr;
using Conf::IFormatCodec;
using Conf::IFormatCodecVideo;
using Conf::IFormatFile;
using Helpers::IOHelperSave;
using Proc::DataVideoPtr;
using Proc::IImageMetadata;

namespace {

// One warning for an encode attempt that failed.
void LogEncodeFailure(const Zentor::Exception& e) { LOG(WARNING) << GetDescription(e, "Unknown io error"); }

}  // namespace

// Settings remembered from an earlier save are returned as they are. Otherwise a fresh set is
// built: the current file name, the codec id of the loaded picture (CODEC_ID_NONE when there is
// none) and all six metadata flags set to true.
Core::Property GlimraCore::GetDefaultSaveSettings() const {
  if (!Core::IsEmptyProperty(saveSettings)) return saveSettings;
  Core::Property settings(IImageMetadata::SAVE_SETTINGS);
  settings.SetChildT(IFormatFile::TAG_FILENAME, filePath);
  settings.SetChildT(IFormatCodec::TAG_CODEC_ID,
                     formatCodec ? formatCodec->GetCodecId() : std::string(IFormatCodec::CODEC_ID_NONE));
  for (const char* flag :
       {IImageMetadata::SAVE_EXIF, IImageMetadata::SAVE_IPTC, IImageMetadata::SAVE_COMMENT, IImageMetadata::SAVE_XMP,
        IImageMetadata::SAVE_THUMBNAIL, IImageMetadata::UPDATE_THUMBNAIL}) {
    settings.SetChildT(flag, true);
  }
  return settings;
}

// The three steps run in order, each reading and rewriting the codec's tree. The codec id's
// defaults come first, then the common keys, then the encoder keys.
FormatCodecVideoPtr GlimraCore::GetEncodingSettings(const Core::Property& settings) const {
  FormatCodecVideoPtr codec = GetEncodingSettingsCreateFormatCodec(settings);
  GetEncodingSettingsSetCommon(codec, settings);
  GetEncodingSettingsSetEncode(codec, settings);
  return codec;
}

// Defaults come from the data helper for the requested codec id. The id is then written back into
// the tree, so the codec carries the requested id whatever the helper's settings held.
FormatCodecVideoPtr GlimraCore::GetEncodingSettingsCreateFormatCodec(const Core::Property& settings) const {
  FormatCodecVideoPtr codec = IFormatCodecVideo::Create();
  const std::string codecId = Core::GetValue<std::string>(settings[IFormatCodec::TAG_CODEC_ID]);
  {
    const Core::DataHelperPtr helper = Core::CreateDataHelper(Conf::IPreset::KEY_FILTER_VIDEO_CODEC, codecId);
    codec->SetSettings(helper->GetSettings());
  }
  Core::Property tree = codec->GetSettings();
  tree.SetChildT(IFormatCodec::TAG_CODEC_ID, codecId);
  codec->SetSettings(tree);
  return codec;
}

void GlimraCore::GetEncodingSettingsSetCommon(const FormatCodecVideoPtr& codec, const Core::Property& settings) const {
  Core::Property tree = codec->GetSettings();
  // These fixed values are set before the common block is copied in, so the copy from
  // FORMAT_SAVE_SETTINGS_COMMON comes last.
  tree.SetChildT(IFormatCodecVideo::TAG_MAX_I_FRAME_INTERVAL, 25LL);
  tree.SetChildT(IFormatCodecVideo::TAG_MAX_B_FRAME_SEQUENCE, 0LL);
  tree.SetChildT(IFormatCodec::TAG_GLOBAL_HEADER, false);
  const auto common = settings.FindChild(Settings::FORMAT_SAVE_SETTINGS_COMMON);
  if (common != settings.end()) IOHelperSave::CopyChildren(tree, *common);
  codec->SetSettings(tree);
}

void GlimraCore::GetEncodingSettingsSetEncode(const FormatCodecVideoPtr& codec, const Core::Property& settings) const {
  Core::Property encoder = codec->GetEncoderSettings();
  // Encoder settings are written back only when something was added. With neither an encode block
  // nor a resolution, the codec keeps the encoder settings its defaults gave it.
  bool changed = false;
  const auto encode = settings.FindChild(Settings::FORMAT_SAVE_SETTINGS_ENCODE);
  if (encode != settings.end()) {
    changed = true;
    IOHelperSave::CopyChildren(encoder, *encode);
  }
  int32_t dpi = 0;
  // The resolution comes from the undo store's settings and is written as text under TAG_DPI.
  if (IOHelperSave::GetResolution(undoStore->GetSettings(), dpi)) {
    encoder.SetChildT(IFormatCodecVideo::TAG_DPI, IOHelperSave::ResolutionText(dpi));
    changed = true;
  }
  if (changed) codec->SetEncoderSettings(encoder);
}

// Every failure, the refusal during a run included, reaches the core handlers instead of the
// caller.
void GlimraCore::Save(const Core::Property& settings) {
  try {
    // Refused like any failure: the user asked for the file and must hear that it was not written.
    ThrowIfRunUnderWay("Save");
    SaveImpl(settings);
  } catch (...) {
    RaiseToCoreHandlers();
  }
}

void GlimraCore::SaveImpl(const Core::Property& settings) {
  // Kept first: the next save dialog offers these settings even when this save fails.
  saveSettings = settings;
  // Later steps read this local copy, not the member, which this call has just set.
  const Core::Property save = saveSettings;
  const std::string path = Core::GetValue<std::string>(save[IFormatFile::TAG_FILENAME]);
  // A target that cannot be replaced is refused before any encoding.
  IOHelperSave::CheckTarget(path);

  // Everything that can fail for reasons of the picture happens before the user's file is touched.
  const DataVideoPtr frame = undoStore->GetVideo();
  if (!frame) ZENTOR_THROW_DESC(IOException, "There is no picture to save");
  // The picture is encoded into memory first. A failure here leaves the user's file untouched.
  const BlobPtr bytes = Save(frame, save);

  const Core::Property info = undoStore->GetSettings();
  int32_t dpi = 0;
  // A resolution from the store is patched into the encoded bytes by the format helper of the
  // codec id. The id stays empty when the settings lack one.
  if (IOHelperSave::GetResolution(info, dpi)) {
    std::string codecId;
    Core::GetValue(codecId, save, IFormatCodec::TAG_CODEC_ID);
    Helpers::FormatHelper::Create(codecId, bytes)->SetResolution(double(dpi));
  }

  // The thumbnail is prepared before the write, so an encoding failure there also stops the save
  // before the file is touched.
  const BlobPtr thumbnail = PrepareThumbnail(save);

  Core::Property metadataSettings = save;
  // Replace settings kept in the store's settings travel with the metadata settings handed to the
  // metadata writer.
  const auto replace = info.FindChild(IImageMetadata::REPLACE_SETTINGS);
  if (replace != info.end()) metadataSettings.SetChild(IImageMetadata::REPLACE_SETTINGS).CopyDataFrom(*replace);

  // The metadata goes into the temporary file, which replaces the user's file only when complete.
  IOHelperSave::WriteFileReplacing(path, *bytes, [this, &metadataSettings, &thumbnail](const std::string& tempPath) {
    // Without metadata, the encoded bytes are written as they are. Otherwise the metadata is
    // written into the temporary file, whose path replaces the file name.
    if (!metadata) return;
    metadataSettings.SetChildT(IFormatFile::TAG_FILENAME, tempPath);
    metadata->Write(metadataSettings, thumbnail);
  });

  // The counter and the saved mark change only after the file was written without an exception.
  ++effectCount;
  undoStore->SetSaved(true);
}

// Two routes are tried in turn: the codec framework's encoder, then the video IO effect's writer.
// Only Zentor exceptions are caught and logged as a failed attempt; any other exception leaves the
// method. The last line throws when neither route gave bytes.
BlobPtr GlimraCore::Save(const DataVideoPtr& frame, const Core::Property& settings) const {
  if (!frame) ZENTOR_THROW_DESC(IOException, "There is no picture to save");
  BlobPtr result;

  // Duration and timestamp are set on the view given to the one-frame stream, not on frame.
  DataVideoPtr copy = frame->CreateView();
  copy->SetDuration(Proc::IDataVideo::DEFAULT_DURATION);
  copy->SetTimestamp(Proc::IDataVideo::DEFAULT_TIMESTAMP);
  const Proc::StreamVideoPtr stream(new Proc::StreamOneFrameVideo(copy));
  const Proc::FilterApplyEffectsVideoPtr filter =
      Core::GetFilterFactory()->CreateApplyEffectsVideo(stream, Proc::ImplNames::DEFAULT);
  // An effects block in the settings, such as the resize PrepareThumbnail adds, is applied by the
  // filter before encoding.
  const auto filterSettings = settings.FindChild(Proc::IFilterApplyEffectsVideo::CLASS_ID);
  if (filterSettings != settings.end()) filter->Initialize(*filterSettings);

  try {
    const FormatCodecVideoPtr codec = GetEncodingSettings(settings);
    const Proc::StreamRawPtr encoder = Core::GetCodecFactory()->CreateEncoder(filter, codec->GetSettings());
    // A missing encoder and an empty packet are thrown here, so they count as failures like any
    // exception and lead to the fallback.
    if (!encoder) ZENTOR_THROW_DESC(Proc::EncoderException, "No encoder for the save settings");
    result = encoder->ReadPacket();
    if (!result || result->Size() == 0) ZENTOR_THROW_DESC(Proc::EncoderException, "The encoder gave no data");
  } catch (const Zentor::Exception& e) {
    result.reset();
    LogEncodeFailure(e);
  }

  if (!result) {
    try {
      // The fallback gets only the write operation and the file extension from the settings. It
      // reads its picture from the same filter, so the effects still apply.
      Core::Property writeSettings(Proc::IEffectVideoIO::CLASS_ID);
      writeSettings.SetChildT(Proc::IEffectVideoIO::OPERATION, std::string(Proc::IEffectVideoIO::WRITE));
      writeSettings.SetChildT(IFormatFile::TAG_FILE_EXTENSION,
                              Core::GetValue<std::string>(settings[IFormatFile::TAG_FILE_EXTENSION]));
      DataVideoPtr picture = filter->Read();
      const boost::intrusive_ptr<Proc::IEffectVideoIO> writer =
          Core::CoreManager::Instance().GetEffectFactory()->CreateOneInput<Proc::IEffectVideoIO>(
              Proc::IEffectVideoIO::CLASS_ID, Proc::ImplNames::DEFAULT);
      writer->SetSettings(writeSettings);
      writer->Process(picture);
      writer->SwapData(result);
      // An empty blob is dropped, so it ends in the final exception rather than in an empty file.
      if (result && result->Size() == 0) result.reset();
    } catch (const Zentor::Exception& e) {
      result.reset();
      LogEncodeFailure(e);
    }
  }

  if (!result) ZENTOR_THROW_DESC(IOException, "The picture cannot be encoded in the chosen format");
  return result;
}

BlobPtr GlimraCore::PrepareThumbnail(const Core::Property& settings) const {
  // A missing SAVE_THUMBNAIL flag counts as true. When it is false, no thumbnail goes with the
  // file.
  if (!IOHelperSave::GetFlag(settings, IImageMetadata::SAVE_THUMBNAIL, true)) return BlobPtr();
  const BlobPtr old = metadata ? metadata->GetThumbnail() : BlobPtr();
  // The existing thumbnail is reused only when UPDATE_THUMBNAIL is explicitly false. Otherwise a
  // new one is encoded from the current picture.
  if (old && !IOHelperSave::GetFlag(settings, IImageMetadata::UPDATE_THUMBNAIL, true)) return old;

  const DataVideoPtr frame = undoStore->GetVideo();
  if (!frame) ZENTOR_THROW_DESC(IOException, "There is no picture to save");

  // The thumbnail settings start as a copy of the save settings, so their common and encode blocks
  // reach the thumbnail encode too. The codec is forced to MJPEG, and a resize effect is added.
  Core::Property thumbnail = settings;
  thumbnail.SetChildT(IFormatCodec::TAG_CODEC_ID, std::string(IFormatCodecVideo::CODEC_ID_MJPEG));
  Core::Property& effects =
      thumbnail.SetChild(Proc::IFilterApplyEffectsVideo::CLASS_ID).SetChild(Proc::IFilterApplyEffectsVideo::EFFECTS);

  Proc::SettingsResizer resizer;
  // ThumbnailSize fits the picture's width and height within MAX_THUMBNAIL_SIZE. The aspect values
  // are copied so that the resize keeps the picture's pixel aspect.
  IOHelperSave::ThumbnailSize(frame->GetWidth(), frame->GetHeight(), MAX_THUMBNAIL_SIZE, resizer.width, resizer.height);
  resizer.aspectX = frame->GetAspectX();
  resizer.aspectY = frame->GetAspectY();
  effects.SetChild(Proc::IResize::CLASS_ID).CopyDataFrom(Proc::IResize::Settings2Property(resizer));

  thumbnail.SetChildT(IFormatFile::TAG_FILENAME, std::string());
  // The jpg extension is what the fallback writer in Save would use if the MJPEG encoder fails.
  thumbnail.SetChildT(IFormatFile::TAG_FILE_EXTENSION, std::string("jpg"));
  return Save(frame, thumbnail);
}

}  // namespace Glimra
}  // namespace Zentor
