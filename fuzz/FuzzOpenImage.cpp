// libFuzzer target: arbitrary bytes through the media source, the decoder, the plug-in's image read
// effect and the metadata reader/writer. The engine tries the effect where the decoder gives no
// picture or a small one (a preview, perhaps), as every input here is.
#include "FuzzSupport.h"

#include "Platform/Codecs/CodecFactory.h"
#include "Platform/ComponentHub/CoreManager.h"
#include "Platform/ImageTags/ImageMetadata.h"
#include "Platform/ServiceClient/ClientAPI.h"
#include "Proc/Interfaces/IEffectVideoIO.h"

#include <glog/logging.h>

extern "C" {
#include <libavutil/log.h>
}

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <unistd.h>

using namespace Zentor;

namespace {

// Paths sit in shared memory and carry the process id, so parallel fuzzing processes never share a
// file; the suffix keeps one run's input and output apart.
std::string TempPath(const char* suffix) {
  return "/dev/shm/glimra-fuzz-" + std::to_string(::getpid()) + suffix;
}

// Returns false when the file cannot be opened or fewer than size bytes are written; the file is
// closed in both cases.
bool WriteBytes(const std::string& path, const uint8_t* data, size_t size) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(data, 1, size, f) == size;
  std::fclose(f);
  return ok;
}

// The copy is skipped for an empty input, where memcpy with a possibly null source would be
// undefined even at size zero.
BlobPtr Bytes(const uint8_t* data, size_t size) {
  BlobPtr bytes = Blob::Create(size);
  if (size) std::memcpy(bytes->Data(), data, size);
  return bytes;
}

// Only the first video stream is decoded, and only its first frame; exceptions of the engine's
// type count as rejected input, while the two aborts turn into crash reports for the fuzzer.
void Decode(const uint8_t* data, size_t size) {
  BlobPtr bytes = Bytes(data, size);
  try {
    ClientAPI::MediaSourcePtr source = ClientAPI::OpenSource(bytes);
    for (int i = 0; i < source->GetStreamCount(); ++i) {
      if (source->GetStreamType(i) != ClientAPI::IMediaSource::STREAM_TYPE_VIDEO) continue;
      Proc::StreamRawPtr raw(dynamic_cast<Proc::IStreamRaw*>(source->GetStream(i).get()));
      if (!raw) std::abort();
      Proc::StreamVideoPtr decoder = Core::GetCodecFactory()->CreateDecoder(raw);
      Proc::DataVideoPtr frame = decoder->Read();
      Conf::FormatCodecVideoPtr codec = decoder->GetFormatCodec();
      // A null frame is an accepted outcome; a frame that exists with a zero width or height is
      // not.
      if (frame && (frame->GetWidth() == 0 || frame->GetHeight() == 0)) std::abort();
      break;
    }
  } catch (const Zentor::Exception&) {
    // Bad input is reported as an exception: expected.
  }
}

// SwapData hands the blob to the read effect, and Process reads from it; a failed dynamic_cast of
// the reference throws std::bad_cast, which this catch does not take, so it reaches the terminate
// handler.
void DecodeViaPlugIn(const uint8_t* data, size_t size) {
  try {
    Core::Property settings(Proc::IEffectVideoIO::CLASS_ID);
    settings.SetChildT(Proc::IEffectVideoIO::OPERATION, std::string(Proc::IEffectVideoIO::READ));
    Proc::OneInputEffectPtr reader = Core::CoreManager::Instance().GetEffectFactory()->CreateOneInputVideo(
        Proc::IEffectVideoIO::CLASS_ID, Proc::ImplNames::DEFAULT);
    reader->SetSettings(settings);
    BlobPtr bytes = Bytes(data, size);
    dynamic_cast<Proc::IEffectVideoIO&>(*reader).SwapData(bytes);
    Proc::DataVideoPtr frame;
    reader->Process(frame);
  } catch (const Zentor::Exception&) {
  }
}

// The input is written twice: read from the first file, rebuilt from its metadata alone, then
// written into the second. Only the write is guarded, so an exception from the reads or an abort
// leaves both files behind.
void Metadata(const uint8_t* data, size_t size) {
  const std::string in = TempPath(".img");
  const std::string out = TempPath(".out");
  if (!WriteBytes(in, data, size) || !WriteBytes(out, data, size)) return;
  Proc::ImageMetadataPtr metadata = Proc::ImageMetadata::Create(in, nullptr);
  if (!metadata) std::abort();
  metadata->GetThumbnail();
  Proc::ImageMetadataPtr restored = Proc::ImageMetadata::Create(metadata->GetMetadata());
  if (!restored) std::abort();
  Core::Property settings(Proc::IImageMetadata::SAVE_SETTINGS);
  settings.SetChildT(Conf::IFormatFile::TAG_FILENAME, out);
  try {
    restored->Write(settings, restored->GetThumbnail());
  } catch (const Zentor::Exception&) {
  }
  std::remove(in.c_str());
  std::remove(out.c_str());
}

}  // namespace

// Runs once before any input: silences glog and libav, sends uncaught exceptions to the handler
// that saves the input, and keeps any plug-in path already in the environment, since setenv's last
// argument is 0.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FLAGS_minloglevel = 3;  // quiet: every input logs warnings
  std::set_terminate(&FuzzSupport::SaveInputAndAbort);
  av_log_set_level(AV_LOG_QUIET);
  ::setenv("ZENTOR_PLUGIN_PATH", GLIMRA_FUZZ_PLUGIN_DIR, 0);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The input is recorded first so that the terminate handler can save whichever input was
  // running; the three paths then see the same bytes, and the return is always 0.
  FuzzSupport::SetInput(data, size);
  Decode(data, size);
  DecodeViaPlugIn(data, size);
  Metadata(data, size);
  return 0;
}
