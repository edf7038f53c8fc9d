/*
 * Keeps one table of image formats, keyed by format name, each row holding a codec id, that
 * codec's extensions, the save parameters it takes and whether it is offered only for opening.
 * From the table it builds the open and save dialog filters and the lookups between extensions,
 * codecs and save-filter entries. Every save-side lookup skips open-only rows in the same map
 * order, so a filter entry's position and the two index functions agree. Each save parameter is
 * filled from given settings, else from the stored application setting, else from the row's
 * default. MJPEG and TIFF also reach an options dialog through a second table.
 */
#include "Customization/ExtensionFormatHelper.h"

#include "Customization/SettingsName.h"
#include "GlimraCore/Settings.h"
#include "Platform/AppShell/SettingsManager.h"
#include "Platform/AvNames/AvNames.h"
#include "Platform/Formats/IFormatCodec.h"
#include "Platform/Formats/ImageFormats.h"
#include "Platform/ImageTags/ImageMetadata.h"
#include "UI/SaveOptions/Jpeg.h"
#include "UI/SaveOptions/Tiff.h"

#include <QFileInfo>
#include <QObject>
#include <QStringList>

#include <glog/logging.h>

#include <algorithm>

namespace Zentor {
namespace Glimra {

using Conf::IFormatCodec;
using Conf::IFormatCodecVideo;
using Conf::IFormatFile;
using FormatRecord = ExtensionFormatHelper::FormatRecord;

const std::string ExtensionFormatHelper::DEFAULT_EXTENTION = "jpg";
const std::string ExtensionFormatHelper::SELECTION_EXTENTION = "pgm";
// The FORMAT_ names are the keys of s_imageFormats and appear in the save filter entries, as in
// "Image PNG (*.png)".
const std::string ExtensionFormatHelper::FORMAT_BMP = "BMP";
const std::string ExtensionFormatHelper::FORMAT_DPX = "DPX";
const std::string ExtensionFormatHelper::FORMAT_GIF = "GIF";
const std::string ExtensionFormatHelper::FORMAT_JPEG = "JPEG";
const std::string ExtensionFormatHelper::FORMAT_JPEG2000 = "JPEG2000";
const std::string ExtensionFormatHelper::FORMAT_PBM = "PBM";
const std::string ExtensionFormatHelper::FORMAT_PCX = "PCX";
const std::string ExtensionFormatHelper::FORMAT_PGM = "PGM";
const std::string ExtensionFormatHelper::FORMAT_PNG = "PNG";
const std::string ExtensionFormatHelper::FORMAT_PPM = "PPM";
const std::string ExtensionFormatHelper::FORMAT_TGA = "TGA";
const std::string ExtensionFormatHelper::FORMAT_TIFF = "TIFF";
const std::string ExtensionFormatHelper::FORMAT_XBM = "XBM";

namespace {

// The extensions come from the codecs' own list, so what opens and what the table offers agree.
FormatRecord Row(const char* codecId, std::vector<FormatRecord::EncodeParam> params = {}, bool openOnly = false) {
  // Open-only rows, here GIF and JPEG2000, appear in the open-dialog groups but are passed over by
  // every lookup with forSave set and by the save filter and index functions.
  return FormatRecord{codecId, Conf::GetCodecExtensions(codecId), std::move(params), openOnly};
}

// JPEG quality sits in the common group with an empty engine tag, so only a given child already
// named with TAG_QUALITY replaces the stored value in SetSaveSettings, and GetSaveOptionsDefault
// never takes one from given.
FormatRecord::EncodeParam JpegQuality() {
  return {Settings::FORMAT_SAVE_SETTINGS_COMMON,
          Core::Property(IFormatCodec::TAG_QUALITY,
                         static_cast<long long>(Settings::SaveOptions::Jpeg::VAL_QUALITY_DEFAULT)),
          std::string()};
}

// TIFF compression sits in the encode group under the dialog's tag; the metadata compression tag
// is accepted as a second name in given settings and renamed to the dialog's tag.
FormatRecord::EncodeParam TiffCompression() {
  return {Settings::FORMAT_SAVE_SETTINGS_ENCODE,
          Core::Property(Settings::SaveOptions::Tiff::TAG_COMPRESSION_ALGORITHM,
                         Settings::SaveOptions::Tiff::VAL_COMPRESSION_ALGORITHM_DEFAULT),
          Proc::IImageMetadata::TAG_COMPRESSION};
}

// Bounds applied to a stored JPEG quality by SetSaveSettingDefault: a stored 0 becomes 1 and a
// stored 40 becomes 32.
constexpr long long JPEG_QUALITY_MIN = 1;
constexpr long long JPEG_QUALITY_MAX = 32;

// Byte-wise, whatever the locale.
std::string Lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// Exact, case-sensitive match against the row's extensions, so callers lower-case the extension
// first.
bool Holds(const FormatRecord& row, const std::string& extension) {
  return std::find(row.extensions.begin(), row.extensions.end(), extension) != row.extensions.end();
}

// Group names are message keys of the engine's "core" domain; listed so that the translation
// files carry the one the open dialog shows.
[[maybe_unused]] const char* const GROUP_LABELS[] = {QT_TRANSLATE_NOOP("core", "allImages")};

QString Utf8(const std::string& text) { return QString::fromUtf8(text.data(), int(text.size())); }

// A copy of source's value and children under the name of the parameter's tag.
Core::Property Renamed(const Core::Property& source, const std::string& name) {
  Core::Property copy = source;
  copy.SetName(name);
  return copy;
}

// "pnm" names any Netpbm map, while the table files it under PGM: a picture the engine read as a
// colour map keeps that codec, or saving it under its own name would turn it grey.
std::string NetpbmCodec(const std::string& extension, const std::string& tableCodec, const Core::Property& settings) {
  // Example: "PNM" lowers to "pnm" and maps to the PGM row; if saveSettings already carries the
  // PPM codec id that id is kept, while any other id gives PGM. Any other extension or row returns
  // the table's codec unchanged.
  if (Lower(extension) != "pnm" || tableCodec != IFormatCodecVideo::CODEC_ID_PGM) return tableCodec;
  std::string engineCodec;
  Core::GetValue(engineCodec, settings, IFormatCodec::TAG_CODEC_ID);
  return engineCodec == IFormatCodecVideo::CODEC_ID_PPM ? engineCodec : tableCodec;
}

}  // namespace

// Save-side lookups walk this map in its iteration order, which is therefore the order of entries
// in the save filter.
const ExtensionFormatHelper::FormatMap ExtensionFormatHelper::s_imageFormats = {
    {FORMAT_BMP, Row(IFormatCodecVideo::CODEC_ID_BMP)},
    {FORMAT_DPX, Row(IFormatCodecVideo::CODEC_ID_DPX)},
    {FORMAT_GIF, Row(IFormatCodecVideo::CODEC_ID_GIF, {}, true)},
    {FORMAT_JPEG, Row(IFormatCodecVideo::CODEC_ID_MJPEG, {JpegQuality()})},
    {FORMAT_JPEG2000, Row(IFormatCodecVideo::CODEC_ID_JPEG2000, {}, true)},
    {FORMAT_PBM, Row(IFormatCodecVideo::CODEC_ID_PBM)},
    {FORMAT_PCX, Row(IFormatCodecVideo::CODEC_ID_PCX)},
    {FORMAT_PGM, Row(IFormatCodecVideo::CODEC_ID_PGM)},
    {FORMAT_PNG, Row(IFormatCodecVideo::CODEC_ID_PNG)},
    {FORMAT_PPM, Row(IFormatCodecVideo::CODEC_ID_PPM)},
    {FORMAT_TGA, Row(IFormatCodecVideo::CODEC_ID_TARGA)},
    {FORMAT_TIFF, Row(IFormatCodecVideo::CODEC_ID_TIFF, {TiffCompression()})},
    {FORMAT_XBM, Row(IFormatCodecVideo::CODEC_ID_XBM)},
};

// Keyed by codec id, not format name, so callers pass a row's codecId.
const std::map<std::string, ExtensionFormatHelper::OptionsOpener>
    ExtensionFormatHelper::s_openFormatForSaveOptionsList = {
        {IFormatCodecVideo::CODEC_ID_MJPEG, &SaveOptions::Jpeg::Open},
        {IFormatCodecVideo::CODEC_ID_TIFF, &SaveOptions::Tiff::Open},
};

bool ExtensionFormatHelper::CanOpenFile(const QString& path) {
  // The suffix is the text after the last dot, so "a.tar.gz" tests "gz"; a name with no suffix
  // returns false at once.
  const QString suffix = QFileInfo(path).suffix();
  if (suffix.isEmpty()) return false;
  // "|jpg|jpeg|...|": a whole extension matches only between two bars.
  static const QString openExtensions = [] {
    // Built once per process. Example: "*.jpg *.png " loses its spaces to "*.jpg*.png", becomes
    // "|jpg|png" and gains a closing bar, so "png" matches as "|png|" while "pn" does not.
    QString list = GetSupportedFormatExtensionsForGroup(IFormatFile::GROUP_ALL_IMAGES);
    list.remove(QLatin1Char(' '));
    list.replace(QLatin1String("*."), QLatin1String("|"));
    return list + QLatin1Char('|');
  }();
  return openExtensions.contains(QLatin1Char('|') + suffix + QLatin1Char('|'), Qt::CaseInsensitive);
}

QString ExtensionFormatHelper::GetSupportedFormatExtensionsForGroup(const std::string& group) {
  QString patterns;
  // Each extension becomes "*.ext " with a trailing space, the form CanOpenFile takes apart; the
  // result keeps its final space.
  for (const std::string& extension : Conf::GetSupportedFormatExtensions(group)) {
    patterns += QLatin1String("*.") + Utf8(extension) + QLatin1Char(' ');
  }
  return patterns;
}

QString ExtensionFormatHelper::GetExtFilterForGroup(const std::string& group) {
  // Example: a group whose tip is "T" gives "<translated group> (T) (*.a *.b )"; with an empty tip
  // the middle part is left out. The group id is translated in the "core" context.
  const QString tip = Utf8(Conf::GetFormatExtentionTip(group));
  QString filter = QCoreApplication::translate("core", group.c_str()) + QLatin1String(" (");
  if (!tip.isEmpty()) filter += tip + QLatin1String(") (");
  return filter + GetSupportedFormatExtensionsForGroup(group) + QLatin1Char(')');
}

QString ExtensionFormatHelper::GetExtFilterForOpenDialog(const std::vector<std::string>& groups) {
  QString filter;
  // Every entry is followed by ";;" and the chop removes the one after All Files, so with no
  // groups the result is only the All Files entry.
  for (const std::string& group : groups) filter += GetExtFilterForGroup(group) + QLatin1String(";;");
  filter += tr("All Files") + QLatin1String(" (*.*);;");
  filter.chop(2);
  return filter;
}

QString ExtensionFormatHelper::GetExtFilterForFormatName(const std::string& name, const std::string& extSeparator,
                                                         bool withTail, const std::string& tail) {
  const auto row = s_imageFormats.find(name);
  if (row == s_imageFormats.end()) return QString();
  // An unknown name has already returned an empty string. Patterns are joined by extSeparator,
  // e.g. extensions jpg and jpeg with ";" give "*.jpg;*.jpeg"; with withTail the tail and the
  // patterns again follow, so PNG with tail "|" gives "Image PNG (*.png)|*.png".
  QString patterns;
  for (const std::string& extension : row->second.extensions) {
    if (!patterns.isEmpty()) patterns += Utf8(extSeparator);
    patterns += QLatin1String("*.") + Utf8(extension);
  }
  // One pass, so a "%" in a name or tail is never taken for a place marker.
  if (withTail) return QStringLiteral("%1 %2 (%3)%4%3").arg(tr("Image"), Utf8(name), patterns, Utf8(tail));
  return QStringLiteral("%1 %2 (%3)").arg(tr("Image"), Utf8(name), patterns);
}

ExtensionFormatHelper::FormatMap::const_iterator ExtensionFormatHelper::GetRecordIteratorForExtension(
    const std::string& extension, bool forSave) {
  // Lowered once before the scan; the first row in map order holding the extension wins, and with
  // forSave an extension held only by an open-only row gives end().
  const std::string lower = Lower(extension);
  return std::find_if(s_imageFormats.begin(), s_imageFormats.end(), [&](const FormatMap::value_type& row) {
    return !(forSave && row.second.openOnly) && Holds(row.second, lower);
  });
}

QString ExtensionFormatHelper::GetExtFilterForExtension(const std::string& extension, bool forSave) {
  const auto row = GetRecordIteratorForExtension(extension, forSave);
  // An unmatched extension falls back to the JPEG row, so the filter is never empty.
  const std::string& name = row != s_imageFormats.end() ? row->first : FORMAT_JPEG;
  return GetExtFilterForFormatName(name, " ", false, " ");
}

std::string ExtensionFormatHelper::GetCodecForExtension(const std::string& extension, bool forSave) {
  const auto row = GetRecordIteratorForExtension(extension, forSave);
  return row != s_imageFormats.end() ? row->second.codecId : std::string();
}

QString ExtensionFormatHelper::GetExtFilterForSaveDialog(const std::string& entrySeparator,
                                                         const std::string& extSeparator, bool withTail,
                                                         const std::string& tail) {
  QStringList entries;
  for (const auto& row : s_imageFormats) {
    // Open-only rows are skipped exactly as in the two index functions below, so entry i here and
    // index i there name the same format.
    if (!row.second.openOnly) entries << GetExtFilterForFormatName(row.first, extSeparator, withTail, tail);
  }
  return entries.join(Utf8(entrySeparator));
}

int ExtensionFormatHelper::GetExtNumberInFilterForSaveDialog(const std::string& extension) {
  // Zero-based position among save rows only, matching GetExtFilterForSaveDialog's entries; -1
  // when no save row holds the extension, and the first row wins if two hold it.
  const std::string lower = Lower(extension);
  int index = 0;
  for (const auto& row : s_imageFormats) {
    if (row.second.openOnly) continue;
    if (Holds(row.second, lower)) return index;
    ++index;
  }
  return -1;
}

std::string ExtensionFormatHelper::GetFormatFromFilterForSaveDialogIndex(int index) {
  // A negative index, or one past the last save row, gives an empty codec id; index 0 is the first
  // row that is not open-only.
  if (index < 0) return std::string();
  for (const auto& row : s_imageFormats) {
    if (row.second.openOnly) continue;
    if (index-- == 0) return row.second.codecId;
  }
  return std::string();
}

namespace {

// The codec's own name, or a guess from the extension marked as such.
std::string CodecName(const std::string& codecId, const std::string& extension, std::string (*longName)(int)) {
  // A real codec id names itself; an empty or none id falls to a guess from the extension among
  // all rows, open-only ones included, worded as "Probably <name>" and translated.
  if (!codecId.empty() && codecId != IFormatCodec::CODEC_ID_NONE) return longName(Conf::CodecIDFromTextID(codecId));
  const std::string guess = ExtensionFormatHelper::GetCodecForExtension(extension, false);
  return QObject::tr("Probably %1").arg(Utf8(longName(Conf::CodecIDFromTextID(guess)))).toUtf8().toStdString();
}

}  // namespace

std::string ExtensionFormatHelper::GetDecoderName(const std::string& codecId, const std::string& extension) {
  return CodecName(codecId, extension, &AvNames::GetLongDecoderName);
}

std::string ExtensionFormatHelper::GetEncoderName(const std::string& codecId, const std::string& extension) {
  return CodecName(codecId, extension, &AvNames::GetLongEncoderName);
}

void ExtensionFormatHelper::SetSaveSettingDefault(const FormatRecord::EncodeParam& param,
                                                  const std::string& formatName, Core::Property& target) {
  const Core::Property& fallback = param.defaultValue;
  // The key joins the format name with the parameter's tag, so each format keeps its own stored
  // value; the parameter's default is used when nothing is stored.
  const std::string key = Settings::Name(formatName, fallback.GetName(), Settings::FORMAT_SAVE_SETTINGS);
  const App::ISettingsManager& settings = App::AppSettings();
  // Only double, 64-bit integer and string defaults are read; for other types target keeps what
  // the caller put in it.
  switch (fallback.GetType()) {
    case PT_DOUBLE:
      target = settings.GetDouble(key, fallback.GetDouble());
      break;
    case PT_INT64: {
      long long value = settings.GetInt64(key, fallback.GetInt64());
      // The JPEG quality is the options dialog's slider position.
      if (fallback.GetName() == IFormatCodec::TAG_QUALITY && (value < JPEG_QUALITY_MIN || value > JPEG_QUALITY_MAX)) {
        LOG(WARNING) << "The stored setting " << key << " (" << value << ") is outside " << JPEG_QUALITY_MIN << ".."
                     << JPEG_QUALITY_MAX;
        value = std::clamp<long long>(value, JPEG_QUALITY_MIN, JPEG_QUALITY_MAX);
      }
      target = value;
      break;
    }
    case PT_STRING:
      target = settings.GetString(key, fallback.GetString());
      break;
    default:
      break;
  }
}

void ExtensionFormatHelper::SetSaveSettings(const std::string& extension, Core::Property& saveSettings,
                                            const Core::Property& replaceSettings) {
  // Looked up among the save rows: a name with an open-only extension must not get a codec that
  // the program never offers for saving.
  const auto row = GetRecordIteratorForExtension(extension, true);
  // With no save row for the extension nothing is written and saveSettings keeps its previous
  // contents.
  if (row == s_imageFormats.end()) return;
  saveSettings.SetChildT(IFormatFile::TAG_FILE_EXTENSION, extension);
  // NetpbmCodec reads the codec id saveSettings already holds; the argument is computed before
  // this call overwrites that child.
  saveSettings.SetChildT(IFormatCodec::TAG_CODEC_ID, NetpbmCodec(extension, row->second.codecId, saveSettings));
  saveSettings.SetChild(Settings::FORMAT_SAVE_SETTINGS_COMMON);
  saveSettings.SetChild(Settings::FORMAT_SAVE_SETTINGS_ENCODE);
  // Per parameter, a replaceSettings child named with the tag wins, then one named with the engine
  // tag, renamed to the tag; otherwise the stored setting or default. E.g. for TIFF a compression
  // child under the metadata tag lands in the encode group under the dialog's tag.
  for (const FormatRecord::EncodeParam& param : row->second.encodeParams) {
    const std::string& tag = param.defaultValue.GetName();
    auto given = replaceSettings.FindChild(tag);
    if (given == replaceSettings.end() && !param.engineTag.empty()) given = replaceSettings.FindChild(param.engineTag);
    Core::Property value = param.defaultValue;
    if (given != replaceSettings.end()) {
      value = Renamed(*given, tag);
    } else {
      SetSaveSettingDefault(param, row->first, value);
    }
    saveSettings.SetChild(param.group).SetChild(tag, value);
  }
}

Core::Property ExtensionFormatHelper::GetSaveOptionsDefault(const std::string& formatName,
                                                            const Core::Property& given) {
  // Unlike SetSaveSettings the result is flat, without common or encode groups, and given is
  // searched only by engine tag; an unknown format yields an empty property named
  // FORMAT_SAVE_SETTINGS.
  Core::Property result(Settings::FORMAT_SAVE_SETTINGS);
  const auto row = s_imageFormats.find(formatName);
  if (row == s_imageFormats.end()) return result;
  for (const FormatRecord::EncodeParam& param : row->second.encodeParams) {
    const std::string& tag = param.defaultValue.GetName();
    const auto own = param.engineTag.empty() ? given.end() : given.FindChild(param.engineTag);
    Core::Property value = param.defaultValue;
    if (own != given.end()) {
      value = Renamed(*own, tag);
    } else {
      SetSaveSettingDefault(param, formatName, value);
    }
    result.SetChild(tag, value);
  }
  return result;
}

Core::Property ExtensionFormatHelper::FilterSaveOptions(const std::string& codecId, const Core::Property& options) {
  Core::Property copy = options;
  // The first row using the codec decides which children are kept; an unknown codec returns the
  // options unchanged, and a codec whose row has no parameters loses every child.
  const auto row = std::find_if(s_imageFormats.begin(), s_imageFormats.end(),
                                [&](const FormatMap::value_type& r) { return r.second.codecId == codecId; });
  if (row == s_imageFormats.end()) return copy;
  const auto& params = row->second.encodeParams;
  // Names are collected first and removed afterwards, so copy is not changed while it is being
  // iterated.
  std::vector<std::string> foreign;
  for (const Core::Property& child : copy) {
    const bool own = std::any_of(params.begin(), params.end(), [&](const FormatRecord::EncodeParam& p) {
      return p.defaultValue.GetName() == child.GetName();
    });
    if (!own) foreign.push_back(child.GetName());
  }
  for (const std::string& name : foreign) copy.RemoveChild(name);
  return copy;
}

bool ExtensionFormatHelper::CheckFormatForSaveOptions(const std::string& codecId) {
  // True only for the MJPEG and TIFF codec ids.
  return s_openFormatForSaveOptionsList.count(codecId) != 0;
}

void ExtensionFormatHelper::OpenFormatForSaveOptions(const std::string& codecId, Core::Property& options,
                                                     QWidget* parent) {
  const auto opener = s_openFormatForSaveOptionsList.find(codecId);
  // Codecs without a dialog are ignored; otherwise the dialog edits options in place, as a titled,
  // closable dialog window.
  if (opener == s_openFormatForSaveOptionsList.end()) return;
  opener->second(options, parent,
                 Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::CustomizeWindowHint |
                     Qt::WindowCloseButtonHint);
}

}  // namespace Glimra
}  // namespace Zentor
