/*
 * Turns picture files or encoded bytes into frames, and frames into encoded bytes, as one effect
 * whose operation setting picks a read or a write strategy. SetSettings builds the strategy, and
 * AllocateDstFrame runs it with the stored settings and the member blob. SwapData lets a caller
 * put bytes in before a read and take the encoded bytes out after a write. A read also records the
 * decoded size and pixel aspect, which UpdateFormatCodec passes on; these are zero until a read
 * succeeds.
 */
#include "Proc/Effects/Kelvra/VideoIO.h"

#include "Platform/FileIo/DataFile.h"
#include "Proc/Interfaces/IColorSpaceConverter.h"

#include <glog/logging.h>

#include <memory>
#include <utility>

namespace Zentor {
namespace Proc {
namespace OpenCV {
namespace {

// An empty result makes a read fall back to the blob's bytes, and makes a write leave its bytes in
// the blob only.
std::string FileName(const Core::Property& settings) {
  std::string path;
  Core::GetValue(path, settings, Conf::IFormatFile::TAG_FILENAME);
  return path;
}

// The file a write replaces: the one a link points to, so that the link stays. The new file takes
// the old one's place, so a special, hard-linked or read-only file is refused.
std::string WriteTarget(const std::string& path) {
  const std::string target = Core::ResolveLinks(path);
  Core::CheckWritableTarget(target);
  return target;
}

}  // namespace

class VideoIO::ImplRead : public VideoIO::Impl {
 public:
  const char* GetOperation() const override { return IEffectVideoIO::READ; }

  // A file name wins over bytes: when both are given, the blob is not read. A failed decode gives
  // null, but a header declaring more than a frame may hold raises Core::MemoryException.
  DataVideoPtr Process(const DataVideoPtr&, const Core::Property& settings, BlobPtr& blob) const override {
    const std::string path = FileName(settings);
    DataVideoPtr frame;
    if (!path.empty()) {
      frame = Utils::Decode(path);
    } else if (blob) {
      frame = Utils::Decode(blob->Data(), blob->Size());
    } else {
      LOG(WARNING) << "Nothing to decode: neither a file name nor bytes were given";
    }
    // Only a decoded frame updates the recorded size and aspect; a null result keeps those of the
    // previous read.
    if (frame) {
      width_ = frame->GetWidth();
      height_ = frame->GetHeight();
      aspectX_ = frame->GetAspectX();
      aspectY_ = frame->GetAspectY();
    }
    return frame;
  }

  void UpdateFormatCodec(Conf::IFormatCodecVideo& codec) override {
    Core::Property settings = codec.GetSettings();
    settings.SetChildT(Conf::IFormatCodec::TAG_CODEC_ID, std::string(Conf::IFormatCodec::CODEC_ID_NONE));
    codec.SetSettings(settings);
    codec.InitByPixelAspect(width_, height_, aspectX_, aspectY_);
  }

 private:
  // Mutable because Process is const; UpdateFormatCodec reads these afterwards.
  mutable uint32_t width_ = 0;
  mutable uint32_t height_ = 0;
  mutable uint32_t aspectX_ = 0;
  mutable uint32_t aspectY_ = 0;
};

class VideoIO::ImplWrite : public VideoIO::Impl {
 public:
  explicit ImplWrite(IEffectFactory& factory)
      : converter_(factory.CreateOneInputVideo(IColorSpaceConverter::CLASS_ID, ImplNames::DEFAULT)) {
    // The formats listed are exactly those Utils::Encode takes.
    converter_->SetSettings(
        IColorSpaceConverter::MakeSettings({AV_PIX_FMT_GRAY8, AV_PIX_FMT_BGR24, AV_PIX_FMT_BGRA, AV_PIX_FMT_BGR0}));
  }

  const char* GetOperation() const override { return IEffectVideoIO::WRITE; }

  DataVideoPtr Process(const DataVideoPtr& source, const Core::Property& settings, BlobPtr& blob) const override {
    if (!source) ZENTOR_THROW_DESC(EffectException, "Effect has no input frame");
    DataVideoPtr frame = source->CreateView();
    converter_->Process(frame);
    // Encoding comes before any file is opened, so an encoder failure leaves the file untouched.
    BlobPtr encoded = Utils::Encode(frame, settings);
    const std::string path = FileName(settings);
    if (!path.empty()) {
      // Written beside the file and renamed over it only when complete: a failed write keeps the old file.
      Core::DataOutputPtr file = Core::DataOutputFile::Create(WriteTarget(path), Core::DataOutputFile::ATOMIC);
      file->Write(encoded->Data(), encoded->Size());
      file->Commit();
    }
    // The blob is set only after the file is committed, so a write that throws leaves the caller's
    // blob as it was.
    blob = encoded;
    return nullptr;
  }

  void UpdateFormatCodec(Conf::IFormatCodecVideo&) override {}

 private:
  OneInputEffectPtr converter_;
};

OneInputEffectPtr VideoIO::Create(IEffectFactory& factory) { return OneInputEffectPtr(new RefCounted<VideoIO>(factory)); }

VideoIO::VideoIO(IEffectFactory& factory) : factory_(&factory), settings_(std::string()) {}

VideoIO::~VideoIO() = default;

Core::Property VideoIO::GetSettings() const { return settings_; }

void VideoIO::SetSettings(const Core::Property& settings) {
  settings_ = Core::Property(std::string());
  // A refused tree leaves no strategy behind: the effect is unconfigured until a good one comes.
  impl_.reset();
  CheckSettings(settings);
  if (!settings.ChildExists(IEffectVideoIO::OPERATION)) ZENTOR_THROW_DESC(EffectException, "Operation required");
  const std::string operation = Core::GetValue<std::string>(settings[IEffectVideoIO::OPERATION]);
  if (operation == IEffectVideoIO::READ) {
    // Each call builds a fresh strategy, so a new read strategy's recorded size starts again at
    // zero.
    impl_.reset(new ImplRead());
  } else if (operation == IEffectVideoIO::WRITE) {
    impl_.reset(new ImplWrite(*factory_));
  } else {
    ZENTOR_THROW_DESC(EffectException, "Unknown operation: " + operation);
  }
  // Assigned only once a strategy exists, so after any refused call GetSettings gives the empty
  // tree.
  settings_ = settings;
}

void VideoIO::UpdateFormatCodec(Conf::IFormatCodecVideo& codec) {
  if (impl_) impl_->UpdateFormatCodec(codec);
}

void VideoIO::SwapData(BlobPtr& blob) { std::swap(blob_, blob); }

DataVideoPtr VideoIO::AllocateDstFrame(const DataVideoPtr& source) {
  // A read consumes the member blob's bytes and a write replaces it with the encoded ones.
  if (!impl_) ZENTOR_THROW_DESC(EffectException, "Effect was not initialized yet");
  return impl_->Process(source, settings_, blob_);
}

// No pixel work is done here; reading and writing happen in AllocateDstFrame.
void VideoIO::Process(const cv::Mat&, cv::Mat&) {}

}  // namespace OpenCV
}  // namespace Proc
}  // namespace Zentor
