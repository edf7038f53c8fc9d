/*
 * Opens a picture held in a file or in memory through FFmpeg's demuxers and hands out its streams
 * as raw packet sources. OpenSource wraps the bytes in a ByteSource, and MediaSource feeds it to
 * FFmpeg through a custom AVIOContext whose callbacks forward reads and seeks to that source. When
 * FFmpeg's content probe finds no single-picture demuxer, the code's own checks for JPEG, XBM,
 * Netpbm and Targa pick the demuxer or force the codec. Each StreamRaw holds a reference to its
 * MediaSource and reads through it by stream index, so the shared demuxer stays alive and its
 * reads are serialized by one mutex.
 */
#include "Platform/ServiceClient/ClientAPI.h"

#include "Platform/Codecs/FFInternal.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/mem.h>
}

#include <glog/logging.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <string>

namespace Zentor {
namespace ClientAPI {

IMediaSource::~IMediaSource() = default;

namespace {

using Proc::DecoderException;

// Where the bytes come from: a file or a blob in memory.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual int Read(uint8_t* buffer, int size) = 0;
  virtual int64_t Seek(int64_t offset, int whence) = 0;
  virtual int64_t Size() const = 0;
};

class FileSource : public ByteSource {
 public:
  // The size is found by seeking to the end; if that seek fails, size_ stays -1 and the
  // constructor throws below.
  explicit FileSource(const std::string& path) : file_(std::fopen(path.c_str(), "rb")) {
    if (!file_) ZENTOR_THROW_DESC(Core::FileException, "Cannot open file: " + path);
    if (std::fseek(file_, 0, SEEK_END) == 0) size_ = std::ftell(file_);
    std::fseek(file_, 0, SEEK_SET);
    if (size_ < 0) {
      // A constructor that throws gets no destructor call, so the file is closed here before
      // throwing.
      std::fclose(file_);
      ZENTOR_THROW_DESC(Core::FileException, "Cannot read file: " + path);
    }
  }
  ~FileSource() override { std::fclose(file_); }
  int Read(uint8_t* buffer, int size) override {
    const size_t got = std::fread(buffer, 1, static_cast<size_t>(size), file_);
    // FFmpeg expects a negative code rather than 0 when nothing is read: a stream error gives
    // AVERROR(EIO) and the end of the file gives AVERROR_EOF.
    if (got == 0) return std::ferror(file_) ? AVERROR(EIO) : AVERROR_EOF;
    return static_cast<int>(got);
  }
  int64_t Seek(int64_t offset, int whence) override {
    // Gives the new position, or -1 when fseek fails.
    if (std::fseek(file_, static_cast<long>(offset), whence) != 0) return -1;
    return std::ftell(file_);
  }
  int64_t Size() const override { return size_; }

 private:
  std::FILE* file_;
  int64_t size_ = -1;
};

class MemorySource : public ByteSource {
 public:
  explicit MemorySource(BlobPtr blob) : blob_(std::move(blob)) {}
  int Read(uint8_t* buffer, int size) override {
    // With a 100-byte blob, pos_ at 90 and size 64, 10 bytes are copied and pos_ becomes 100; the
    // next call gives AVERROR_EOF.
    const int64_t left = Size() - pos_;
    if (left <= 0) return AVERROR_EOF;
    const int n = static_cast<int>(std::min<int64_t>(left, size));
    std::memcpy(buffer, blob_->Data() + pos_, static_cast<size_t>(n));
    pos_ += n;
    return n;
  }
  int64_t Seek(int64_t offset, int whence) override {
    int64_t target = offset;
    if (whence == SEEK_CUR) target += pos_;
    if (whence == SEEK_END) target += Size();
    // A target before the start or past the end is refused, leaving pos_ unchanged; the end itself
    // is allowed.
    if (target < 0 || target > Size()) return -1;
    pos_ = target;
    return pos_;
  }
  // A null blob counts as empty, so MediaSource rejects it as an empty file, and Read never
  // dereferences it.
  int64_t Size() const override { return blob_ ? static_cast<int64_t>(blob_->Size()) : 0; }

 private:
  BlobPtr blob_;
  int64_t pos_ = 0;
};

int ReadCallback(void* opaque, uint8_t* buffer, int size) { return static_cast<ByteSource*>(opaque)->Read(buffer, size); }

int64_t SeekCallback(void* opaque, int64_t offset, int whence) {
  auto* source = static_cast<ByteSource*>(opaque);
  // AVSEEK_SIZE asks for the total size without moving. AVSEEK_FORCE is masked off so that Seek
  // sees a plain SEEK_SET, SEEK_CUR or SEEK_END.
  if (whence & AVSEEK_SIZE) return source->Size();
  return source->Seek(offset, whence & ~AVSEEK_FORCE);
}

// Demuxers of single-picture formats we accept when probing by content.
bool IsImageDemuxer(const AVInputFormat* format) {
  // FFmpeg names demuxers such as gif and gif_pipe separately, so both spellings are listed. A
  // failed probe leaves format null, which counts as no match.
  static const std::set<std::string> names = {"bmp_pipe", "dpx_pipe", "gif", "gif_pipe", "j2k_pipe",
                                              "jpeg_pipe", "pbm_pipe", "pcx_pipe", "pgm_pipe", "png_pipe",
                                              "ppm_pipe", "tiff_pipe", "xbm_pipe"};
  return format && names.count(format->name) != 0;
}

// Reads up to `size` bytes from the start of the source; the count read.
int ReadStart(ByteSource& source, uint8_t* head, int size) {
  // The source is rewound both before and after, so each check starts at byte 0. Read may return
  // fewer bytes than asked, hence the loop. A failed first seek reads nothing.
  if (source.Seek(0, SEEK_SET) != 0) return 0;
  int got = 0;
  while (got < size) {
    const int n = source.Read(head + got, size - got);
    if (n <= 0) break;
    got += n;
  }
  source.Seek(0, SEEK_SET);
  return got;
}

// The first `size` bytes of the source; false when it holds fewer.
bool ReadHead(ByteSource& source, uint8_t* head, int size) { return ReadStart(source, head, size) == size; }

// FFmpeg's JPEG probe refuses a file with data after its end marker, such as the previews and videos
// that cameras and phones append; the decoder stops at the end marker.
bool LooksLikeJpeg(ByteSource& source) {
  uint8_t h[3];
  // The start-of-image marker FF D8 must be followed by the FF of the next marker.
  return ReadHead(source, h, 3) && h[0] == 0xFF && h[1] == 0xD8 && h[2] == 0xFF;
}

// An XBM file is C source whose definitions FFmpeg's probe expects at the very start; blanks and
// comments may come before them.
bool LooksLikeXbm(ByteSource& source) {
  // Only the first 4096 bytes are searched, so leading comments that run past them make the file
  // fail.
  uint8_t h[4096];
  const std::string text(reinterpret_cast<const char*>(h), static_cast<size_t>(ReadStart(source, h, sizeof h)));
  size_t i = 0;
  for (;;) {
    i = text.find_first_not_of(" \t\r\n", i);
    if (i == std::string::npos) return false;
    // A block comment with no end, or a line comment with no line break, within the bytes read
    // fails the check.
    if (text.compare(i, 2, "/*") == 0) {
      i = text.find("*/", i + 2);
      if (i == std::string::npos) return false;
      i += 2;
    } else if (text.compare(i, 2, "//") == 0) {
      i = text.find('\n', i);
      if (i == std::string::npos) return false;
    } else {
      // On text shorter than seven characters, compare reports a difference, so a truncated start
      // fails.
      return text.compare(i, 7, "#define") == 0;
    }
  }
}

// TGA has no magic number; its 18-byte header is checked field by field.
bool LooksLikeTarga(ByteSource& source) {
  uint8_t h[18];
  if (!ReadHead(source, h, 18)) return false;
  const int colorMapType = h[1];
  const int imageType = h[2];
  // Width and height are stored low byte first: bytes 0x80 0x02 give 640.
  const int width = h[12] | (h[13] << 8);
  const int height = h[14] | (h[15] << 8);
  const int bpp = h[16];
  const bool mapped = imageType == 1 || imageType == 9;
  const bool known = mapped || imageType == 2 || imageType == 3 || imageType == 10 || imageType == 11;
  // Types 1 and 9 require a colour map; the other accepted types must not flag one above 1.
  if (!known || colorMapType > 1 || (mapped && colorMapType != 1)) return false;
  if (width == 0 || height == 0) return false;
  return bpp == 8 || bpp == 15 || bpp == 16 || bpp == 24 || bpp == 32;
}

// FFmpeg's Netpbm probes expect a line break right after the magic number, while Netpbm allows any
// white space there ("P6 640 480 255"); the codec of such a map, else none.
AVCodecID NetpbmCodec(ByteSource& source) {
  uint8_t h[3];
  // strchr also matches the string's terminating NUL, so a zero third byte is refused separately.
  // "P6 640 480 255" passes with a space after the magic and gives PPM.
  if (!ReadHead(source, h, 3) || h[0] != 'P' || !std::strchr(" \t\r\n\v\f", h[2]) || h[2] == 0) {
    return AV_CODEC_ID_NONE;
  }
  switch (h[1]) {
    case '1':
    case '4':
      return AV_CODEC_ID_PBM;
    case '2':
    case '5':
      return AV_CODEC_ID_PGM;
    case '3':
    case '6':
      return AV_CODEC_ID_PPM;
    default:
      return AV_CODEC_ID_NONE;
  }
}

// The context's current buffer is freed, not the one first passed, because the reader may have
// replaced it.
struct IoDeleter {
  void operator()(AVIOContext* io) const {
    av_freep(&io->buffer);
    avio_context_free(&io);
  }
};
struct FormatDeleter {
  // With AVFMT_FLAG_CUSTOM_IO set, closing the input leaves the AVIOContext open, and io_ frees it
  // separately.
  void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};

class MediaSource;

// Most of IStreamRaw is empty here. Only ReadPacket, GetFormatCodec and GetCodecParameters do
// work, and they forward to the shared MediaSource by index.
class StreamRaw : public RefCounted<Proc::IStreamRaw>, public Proc::FF::IStreamRawParameters {
 public:
  StreamRaw(boost::intrusive_ptr<MediaSource> source, int index);

  void Initialize(const Core::Property&) override {}
  Core::Property GetSettings() const override { return Core::Property(std::string()); }
  int64_t GetDuration() const override { return 0; }
  int64_t GetPosition() const override { return 0; }
  Proc::DataPtr ReadStream() override { return nullptr; }
  void RequestSeek(int64_t, Proc::IStream*) override {}
  void DoSeek() override {}
  bool GetSeekResult() const override { return false; }
  Core::Property GetStatistic() const override { return Core::Property(std::string()); }
  // Only records the call; ReadPacket does not check the flag.
  void Terminate() override { terminated_ = true; }
  bool IsTerminated() const override { return terminated_; }
  void ReleaseInternalData() override {}

  BlobPtr ReadPacket() override;
  Conf::FormatCodecVideoPtr GetFormatCodec() override;
  const AVCodecParameters* GetCodecParameters() const override;

 private:
  boost::intrusive_ptr<MediaSource> source_;
  int index_;
  bool terminated_ = false;
};

class MediaSource : public RefCounted<IMediaSource> {
 public:
  explicit MediaSource(std::unique_ptr<ByteSource> bytes) : bytes_(std::move(bytes)) {
    Proc::FF::InitLogging();
    // An empty source is rejected before any FFmpeg context is made.
    if (bytes_->Size() == 0) ZENTOR_THROW_DESC(DecoderException, "The file is empty");

    const int bufferSize = 64 * 1024;
    auto* buffer = static_cast<uint8_t*>(av_malloc(bufferSize));
    if (!buffer) ZENTOR_THROW_DESC(Core::MemoryException, "Out of memory");
    // The write flag is 0 and no write callback is given, so the context only reads.
    io_.reset(avio_alloc_context(buffer, bufferSize, 0, bytes_.get(), &ReadCallback, nullptr, &SeekCallback));
    if (!io_) {
      av_free(buffer);
      ZENTOR_THROW_DESC(Core::MemoryException, "Out of memory");
    }

    const AVInputFormat* format = nullptr;
    // Content only: no file name is given, so no demuxer is chosen by extension.
    const int probed = av_probe_input_buffer2(io_.get(), &format, nullptr, nullptr, 0, 0);
    // The codec of a picture that only the generic demuxer takes.
    AVCodecID forced = AV_CODEC_ID_NONE;
    // The fallback checks run in order and the first match wins. Targa comes last because it has
    // no magic number and is judged only by plausible header fields.
    if (probed < 0 || !IsImageDemuxer(format)) {
      const bool jpeg = LooksLikeJpeg(*bytes_);
      const bool xbm = !jpeg && LooksLikeXbm(*bytes_);
      if (!jpeg && !xbm) forced = NetpbmCodec(*bytes_);
      if (!jpeg && !xbm && forced == AV_CODEC_ID_NONE && LooksLikeTarga(*bytes_)) forced = AV_CODEC_ID_TARGA;
      if (!jpeg && !xbm && forced == AV_CODEC_ID_NONE) ZENTOR_THROW_DESC(DecoderException, "Unknown image format");
      // The probe left bytes in the buffer; start again from a fresh context.
      buffer = static_cast<uint8_t*>(av_malloc(bufferSize));
      if (!buffer) ZENTOR_THROW_DESC(Core::MemoryException, "Out of memory");
      bytes_->Seek(0, SEEK_SET);
      io_.reset(avio_alloc_context(buffer, bufferSize, 0, bytes_.get(), &ReadCallback, nullptr, &SeekCallback));
      if (!io_) {
        av_free(buffer);
        ZENTOR_THROW_DESC(Core::MemoryException, "Out of memory");
      }
      // A JPEG or XBM goes to its own demuxer. A Netpbm or Targa file goes to the generic
      // image2pipe demuxer with its codec forced.
      format = av_find_input_format(jpeg ? "jpeg_pipe" : xbm ? "xbm_pipe" : "image2pipe");
    }

    AVFormatContext* context = avformat_alloc_context();
    if (!context) ZENTOR_THROW_DESC(Core::MemoryException, "Out of memory");
    context->pb = io_.get();
    // One packet per picture file: no parsers splitting the bytes.
    context->flags |= AVFMT_FLAG_CUSTOM_IO | AVFMT_FLAG_NOPARSE | AVFMT_FLAG_NOFILLIN;
    if (forced != AV_CODEC_ID_NONE) context->video_codec_id = forced;
    // On failure avformat_open_input frees the context.
    const int opened = avformat_open_input(&context, nullptr, format, nullptr);
    // Throwing here still destroys io_ and bytes_, since those members are already constructed.
    if (opened < 0) ZENTOR_THROW_DESC(DecoderException, "Cannot open the image: " + Proc::FF::ErrorText(opened));
    context_.reset(context);
    if (forced != AV_CODEC_ID_NONE) {
      // The forced codec is written into every stream's parameters as well, because the decoder
      // chosen later reads it from there.
      for (unsigned i = 0; i < context_->nb_streams; ++i) context_->streams[i]->codecpar->codec_id = forced;
    }
  }

  int GetStreamCount() const override { return static_cast<int>(context_->nb_streams); }

  int GetStreamType(int index) const override {
    if (index < 0 || index >= GetStreamCount()) return STREAM_TYPE_UNKNOWN;
    // Only video streams are reported; every other media type is STREAM_TYPE_UNKNOWN.
    return context_->streams[index]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO ? STREAM_TYPE_VIDEO
                                                                                  : STREAM_TYPE_UNKNOWN;
  }

  Proc::StreamPtr GetStream(int index) override {
    if (index < 0 || index >= GetStreamCount()) ZENTOR_THROW_DESC(DecoderException, "No such stream");
    // The stream holds a reference to this source, so the demuxer outlives every stream handed
    // out.
    return Proc::StreamPtr(new StreamRaw(boost::intrusive_ptr<MediaSource>(this), index));
  }

  // The next packet of stream index, or null at the end.
  BlobPtr ReadPacket(int index) {
    // All streams share one AVFormatContext, and av_read_frame reads the next packet of any
    // stream, so reads are serialized here.
    std::lock_guard<std::mutex> guard(lock_);
    std::unique_ptr<AVPacket, Proc::FF::PacketDeleter> packet(av_packet_alloc());
    if (!packet) ZENTOR_THROW_DESC(Core::MemoryException, "Out of memory");
    for (;;) {
      const int got = av_read_frame(context_.get(), packet.get());
      if (got == AVERROR_EOF) return nullptr;
      if (got < 0) ZENTOR_THROW_DESC(DecoderException, "Cannot read the image: " + Proc::FF::ErrorText(got));
      // Packets of other streams and empty packets are dropped. Those packets are then lost to
      // their own streams.
      if (packet->stream_index == index && packet->size > 0) break;
      av_packet_unref(packet.get());
    }
    // The data is copied into a Blob because the packet is freed when this function returns.
    BlobPtr blob = Blob::Create(static_cast<size_t>(packet->size));
    std::memcpy(blob->Data(), packet->data, static_cast<size_t>(packet->size));
    return blob;
  }

  // There is no bounds check here; StreamRaw only calls it with an index already checked by
  // GetStream.
  const AVCodecParameters* GetParameters(int index) const { return context_->streams[index]->codecpar; }

 private:
  std::unique_ptr<ByteSource> bytes_;
  // Declared in this order so that the demuxer goes before its reader and the reader before the bytes.
  std::unique_ptr<AVIOContext, IoDeleter> io_;
  std::unique_ptr<AVFormatContext, FormatDeleter> context_;
  std::mutex lock_;
};

StreamRaw::StreamRaw(boost::intrusive_ptr<MediaSource> source, int index) : source_(std::move(source)), index_(index) {}

BlobPtr StreamRaw::ReadPacket() { return source_->ReadPacket(index_); }

const AVCodecParameters* StreamRaw::GetCodecParameters() const { return source_->GetParameters(index_); }

// The codec id is mapped from FFmpeg's. The picture size is set only when both sides are positive.
Conf::FormatCodecVideoPtr StreamRaw::GetFormatCodec() {
  const AVCodecParameters* par = GetCodecParameters();
  Conf::FormatCodecVideoPtr codec = Conf::IFormatCodecVideo::Create();
  Core::Property settings = codec->GetSettings();
  settings.SetChildT(Conf::IFormatCodec::TAG_CODEC_ID, Proc::FF::CodecIdFromAV(par->codec_id));
  codec->SetSettings(settings);
  if (par->width > 0 && par->height > 0) {
    const AVRational sar = par->sample_aspect_ratio;
    // An unknown sample aspect ratio, such as 0/1, falls back to square pixels (1:1).
    const bool validSar = sar.num > 0 && sar.den > 0;
    codec->InitByPixelAspect(static_cast<uint32_t>(par->width), static_cast<uint32_t>(par->height),
                             validSar ? static_cast<uint32_t>(sar.num) : 1u, validSar ? static_cast<uint32_t>(sar.den) : 1u);
  }
  return codec;
}

}  // namespace

MediaSourcePtr OpenSource(const std::string& path) {
  // A file that cannot be opened or measured throws FileException before any FFmpeg work begins.
  return MediaSourcePtr(new MediaSource(std::make_unique<FileSource>(path)));
}

MediaSourcePtr OpenSource(const BlobPtr& bytes) {
  // The blob is shared, not copied, and its bytes are read through MemorySource.
  return MediaSourcePtr(new MediaSource(std::make_unique<MemorySource>(bytes)));
}

}  // namespace ClientAPI
}  // namespace Zentor
