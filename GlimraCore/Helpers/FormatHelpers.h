// Per-codec helpers for what the codecs do not carry: the print resolution of BMP, PCX, PNG and JPEG files.
#pragma once

#include "GlimraCore/Export.h"
#include "Platform/Pipeline/Blob.h"

#include <memory>
#include <string>

namespace Zentor {
namespace Glimra {
namespace Helpers {

// Default helper: resolution "72/1", SetResolution does nothing.
class GLIMRA_CORE_API FormatHelper {
 public:
  static const std::string RESOLUTION_72PPI;

  FormatHelper();
  virtual ~FormatHelper();
  FormatHelper(const FormatHelper&) = delete;
  FormatHelper& operator=(const FormatHelper&) = delete;

  // Resolution as a ratio text such as "300/1".
  virtual const std::string& GetResolution() const;
  // Writes the resolution (dots per inch) into the held bytes where the format allows it.
  virtual void SetResolution(double dpi);

  // The helper registered for the codec id, or a plain one. A helper that cannot read its input
  // is replaced by a plain one after a warning; nothing is raised.
  static std::unique_ptr<FormatHelper> Create(const std::string& codecId, const std::string& path);
  static std::unique_ptr<FormatHelper> Create(const std::string& codecId, const BlobPtr& blob);

 protected:
  std::string resolution_;
  BlobPtr blob_;
};

// BMP: reads the pixels-per-metre fields of a file, patches them in encoded bytes.
class GLIMRA_CORE_API FormatHelperBmp : public virtual FormatHelper {
 public:
  // Raise IOException for a file or bytes that are not a bitmap, Core::FileException for a short file.
  explicit FormatHelperBmp(const std::string& path);
  explicit FormatHelperBmp(const BlobPtr& blob);

  void SetResolution(double dpi) override;

  static std::unique_ptr<FormatHelper> CreateFromFile(const std::string& path);
  static std::unique_ptr<FormatHelper> CreateFromBlob(const BlobPtr& blob);

 private:
  bool patchable_ = false;
};

// PCX: patches the resolution fields of encoded bytes, where the encoder puts the pixels' aspect.
class GLIMRA_CORE_API FormatHelperPcx : public virtual FormatHelper {
 public:
  // Raises IOException for bytes that are not a PCX header.
  explicit FormatHelperPcx(const BlobPtr& blob);

  void SetResolution(double dpi) override;

  static std::unique_ptr<FormatHelper> CreateFromBlob(const BlobPtr& blob);
};

// PNG: reads the pHYs chunk of a file; the encoder writes it.
class GLIMRA_CORE_API FormatHelperPng : public virtual FormatHelper {
 public:
  FormatHelperPng() = default;
  // Raises IOException for a file that is not a PNG, Core::FileException for a short file.
  explicit FormatHelperPng(const std::string& path);

  static std::unique_ptr<FormatHelper> CreateFromFile(const std::string& path);
  static std::unique_ptr<FormatHelper> CreateFromBlob(const BlobPtr& blob);
};

// JPEG: reads the JFIF density of a file; the encoder writes it.
class GLIMRA_CORE_API FormatHelperJpeg : public virtual FormatHelper {
 public:
  // Raises IOException for a file that is not a JPEG, Core::FileException for a short file.
  explicit FormatHelperJpeg(const std::string& path);

  static std::unique_ptr<FormatHelper> CreateFromFile(const std::string& path);
};

}  // namespace Helpers
}  // namespace Glimra
}  // namespace Zentor
