// Selection mask files: the mask as a raw PGM, written and read through the codec framework.
#include "Core/Interfaces/Exception.h"
#include "Core/Interfaces/Property.h"
#include "GlimraCore/GlimraCore.h"
#include "GlimraCore/GlimraExceptions.h"
#include "GlimraCore/Helpers/IOHelperSave.h"
#include "Platform/Codecs/CodecFactory.h"
#include "Platform/ComponentHub/CoreManager.h"
#include "Platform/FileIo/DataFile.h"

#include <boost/exception/errinfo_file_name.hpp>

namespace Zentor {
namespace Glimra {

using Proc::DataVideoPtr;

namespace {

// With the file's name, so that the program can say which file in the user's language.
[[noreturn]] void ThrowNotAPicture(const std::string& path) {
  ZENTOR_THROW(IOException() << TagDescription("\"" + path + "\" is not a picture") << boost::errinfo_file_name(path));
}

// Whether the decoder found a picture of another size than frame's.
bool OtherSize(const Proc::StreamVideoPtr& decoder, const Proc::IDataVideo& frame) {
  const Core::Property found = decoder->GetFormatCodec()->GetSettings();
  const char* const width = Conf::IFormatCodecVideo::TAG_WIDTH;
  const char* const height = Conf::IFormatCodecVideo::TAG_HEIGHT;
  return found.ChildExists(width) && found.ChildExists(height) &&
         (Core::GetValue<long long>(found[width]) != frame.GetWidth() ||
          Core::GetValue<long long>(found[height]) != frame.GetHeight());
}

}  // namespace

void GlimraCore::SaveMask(const Core::ioPath& path) {
  try {
    ThrowIfRunUnderWay("SaveMask");
    const DataVideoPtr mask = undoStore->GetMask();
    // A mask whose strokes were all erased selects nothing either.
    if (!mask || undoStore->GetMaskInfo().IsEmpty()) {
      ZENTOR_THROW(TooSmallSelectionException() << TagLevelID(LEVEL_ALERT));
    }
    Helpers::IOHelperSave::CheckTarget(path);
    Core::Property settings(Proc::IImageMetadata::SAVE_SETTINGS);
    settings.SetChildT(Conf::IFormatCodec::TAG_CODEC_ID, std::string(Conf::IFormatCodecVideo::CODEC_ID_PGM));
    const BlobPtr bytes = Save(mask, settings);
    // Written beside the target, checked and renamed over it only when complete.
    Helpers::IOHelperSave::WriteFileReplacing(path, *bytes, Helpers::IOHelperSave::FileFinisher());
  } catch (...) {
    RaiseToCoreHandlers();
  }
}

void GlimraCore::LoadMask(const Core::ioPath& path) {
  if (RefusedDuringRun("LoadMask")) return;
  try {
    const DataVideoPtr picture = undoStore->GetVideo();
    Proc::StreamVideoPtr decoder;
    try {
      decoder = Core::GetCodecFactory()->CreateDecoder(GetStreamRaw(path));
    } catch (const Proc::DecoderException&) {
      ThrowNotAPicture(path);
    }
    // A file of another size is refused before its pixels are decoded: a few hundred bytes of
    // run-length data can describe a frame of hundreds of megabytes.
    if (picture) {
      Core::Property size{std::string()};
      size.SetChildT(Conf::IFormatCodecVideo::TAG_WIDTH, static_cast<long long>(picture->GetWidth()));
      size.SetChildT(Conf::IFormatCodecVideo::TAG_HEIGHT, static_cast<long long>(picture->GetHeight()));
      decoder->Initialize(size);
    }
    DataVideoPtr mask;
    try {
      mask = decoder->Read();
    } catch (const Proc::DecoderException&) {
      if (picture && OtherSize(decoder, *picture)) ZENTOR_THROW(IncorrectSizeSelectionException());
      ThrowNotAPicture(path);
    }
    if (!mask || mask->GetWidth() == 0 || mask->GetHeight() == 0) ThrowNotAPicture(path);

    // In grey now, so that an empty file can be told from a selection.
    const Proc::OneInputEffectPtr converter = Core::CoreManager::Instance().GetEffectFactory()->CreateOneInputVideo(
        Proc::IColorSpaceConverter::CLASS_ID, Proc::ImplNames::DEFAULT);
    converter->SetSettings(Proc::IColorSpaceConverter::MakeSettings({AV_PIX_FMT_GRAY8}));
    converter->Process(mask);

    // A file that selects nothing clears the selection, as the file says.
    if (picture && mask->GetWidth() == picture->GetWidth() && mask->GetHeight() == picture->GetHeight() &&
        Helpers::IOHelperSave::IsBlankMask(*mask)) {
      // As for any loaded selection: a stroke still open would bring the old one back on release.
      EndOpenStroke();
      undoStore->ResetMask();
      return;
    }
    // The decoded frame is ours alone: the store keeps it without a copy.
    SetMaskImpl(mask, false);
  } catch (...) {
    RaiseToCoreHandlers();
  }
}

}  // namespace Glimra
}  // namespace Zentor
