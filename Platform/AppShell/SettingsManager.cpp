/*
 * Implements the settings store on top of a private temporary copy of the user's INI file, which
 * QSettings reads. Each setter goes through Update, which takes a lock, reloads the user's file,
 * applies one change to the copy, syncs it and writes the copy's bytes over the user's file.
 * Getters read the in-memory QSettings through Value and convert by stored type, falling back to
 * the caller's default with a warning. AppSettings creates a process-wide instance lazily unless
 * SetAppSettings installed another.
 */
#include "Platform/AppShell/SettingsManager.h"

#include "Platform/AppShell/RegularFile.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>
#include <QStringDecoder>

#include <glog/logging.h>

#include <cmath>

namespace Zentor {
namespace App {

const std::string ISettingsManager::KEY_AUTOUPDATE = "autoUpdate";
const bool ISettingsManager::DEFAULT_AUTOUPDATE = true;

// 4 << 20 is 4,194,304 bytes; it limits both the read of the user's file and the read of the work
// copy back in Update.
const qint64 SettingsManager::MAX_FILE_SIZE = 4 << 20;

namespace {

QString Key(const std::string& key) { return QString::fromStdString(key); }

// A text that is no valid UTF-8 (a file name in Latin-1, say) is kept as its bytes: as a QString
// its odd bytes would become replacement characters.
QVariant Text(const std::string& value) {
  // Stateless, so each call decodes the whole value on its own and hasError tells whether any
  // sequence was invalid. For example "caf" followed by the lone byte 0xE9 is kept as a
  // QByteArray, while the two bytes 0xC3 0xA9 decode to a QString.
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString text = utf8(QByteArrayView(value.data(), qsizetype(value.size())));
  if (!utf8.hasError()) return text;
  return QByteArray(value.data(), qsizetype(value.size()));
}

void WarnWrongType(const std::string& key, const QVariant& value, const char* wanted) {
  // An INI value containing commas reads back as a QStringList, so it is joined for the message;
  // only the first 80 characters are logged.
  const QString shown = value.typeId() == QMetaType::QStringList ? value.toStringList().join(QStringLiteral(", "))
                                                                  : value.toString();
  LOG(WARNING) << "The stored setting " << key << " (" << shown.left(80).toStdString() << ") is not "
               << wanted << "; the default is used";
}

// Only the four integer meta types count, so a value held as Double is not an integer and GetInt64
// refuses 2.0 stored that way.
bool IsInteger(const QVariant& value) {
  switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: return true;
    default: return false;
  }
}

// The copy lives inside the temporary folder work_, so it goes away with this object.
QString WorkFile(const QTemporaryDir& work) { return work.filePath(QStringLiteral("settings.ini")); }

}  // namespace

// The path is <config folder>/<organisation>/<settingsName>.ini; existedBefore_ reads fileName_,
// which the header declares earlier, so it is already set.
SettingsManager::SettingsManager(const std::string& settingsName, const std::string& organisation)
    : fileName_(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QLatin1Char('/') +
                QString::fromStdString(organisation) + QLatin1Char('/') + QString::fromStdString(settingsName) +
                QStringLiteral(".ini")),
      existedBefore_(QFileInfo::exists(fileName_)) {
  // When the user's file cannot be used, QSettings still gets the work file path, which holds no
  // settings yet, so every getter returns its default.
  if (!Reload()) settings_ = std::make_unique<QSettings>(WorkFile(work_), QSettings::IniFormat);
}

bool SettingsManager::Reload() {
  QByteArray contents;
  const FileReadResult result = ReadRegularFile(fileName_, MAX_FILE_SIZE, contents);
  // Missing passes with empty contents, so a first launch gives an empty copy rather than a
  // failure.
  if (result != FileReadResult::Read && result != FileReadResult::Missing) {
    LOG(WARNING) << "The settings file " << fileName_.toStdString() << " " << DescribeFileRead(result)
                 << "; it is not used";
    return false;
  }
  // The old QSettings is destroyed before the copy is rewritten, so it cannot write its own state
  // over the new copy afterwards.
  settings_.reset();
  QFile copy(WorkFile(work_));
  // A failed copy is only logged; QSettings is still opened on the work file and sees whatever it
  // holds.
  if (!copy.open(QIODevice::WriteOnly | QIODevice::Truncate) || copy.write(contents) != contents.size()) {
    LOG(WARNING) << "Cannot copy the settings to " << copy.fileName().toStdString();
  }
  copy.close();
  settings_ = std::make_unique<QSettings>(copy.fileName(), QSettings::IniFormat);
  return true;
}

void SettingsManager::Update(const std::function<void(QSettings&)>& change) {
  // The folder is made first so that the lock file beside the settings file can be created.
  QDir().mkpath(QFileInfo(fileName_).absolutePath());
  // Against another running copy's read-change-write of the same file.
  QLockFile lock(fileName_ + QStringLiteral(".lock"));
  // Waits up to 2000 ms; the QLockFile releases the lock when it leaves scope at any return.
  lock.tryLock(2000);
  // Reloading just before the change keeps whatever another copy wrote since the last read; only
  // this change is applied on top.
  const bool fresh = Reload();
  change(*settings_);
  // sync writes the change into the work file, whose bytes are then read back and placed over the
  // user's file.
  settings_->sync();
  // When the user's file could not be read, the change stays in the work copy for this run only.
  if (!fresh) {
    LOG(WARNING) << "The settings are not written to " << fileName_.toStdString();
    return;
  }
  QByteArray contents;
  if (ReadRegularFile(WorkFile(work_), MAX_FILE_SIZE, contents) != FileReadResult::Read) {
    LOG(WARNING) << "Cannot read the settings back from " << WorkFile(work_).toStdString();
    return;
  }
  std::string error;
  if (!WriteFileAtomically(fileName_, contents, error)) LOG(WARNING) << "The settings are not written: " << error;
}

// Answers come from the copy loaded at the last Reload; the user's file is not read again here.
QVariant SettingsManager::Value(const std::string& key) const { return settings_->value(Key(key)); }

std::string SettingsManager::GetString(const std::string& key, const std::string& defaultValue) const {
  const QVariant value = Value(key);
  if (!value.isValid()) return defaultValue;
  // A text that is no valid UTF-8 is stored as its bytes.
  if (value.typeId() == QMetaType::QByteArray) return value.toByteArray().toStdString();
  // A number or flag written in this run is held as such until the file is read again.
  const bool text = value.typeId() == QMetaType::QString || value.typeId() == QMetaType::Bool ||
                    value.typeId() == QMetaType::Double || IsInteger(value);
  // Anything else, such as a QStringList from an INI value with commas, gives the default.
  if (!text) {
    WarnWrongType(key, value, "a text");
    return defaultValue;
  }
  return value.toString().toStdString();
}

bool SettingsManager::GetBool(const std::string& key, bool defaultValue) const {
  const QVariant value = Value(key);
  if (!value.isValid()) return defaultValue;
  if (value.typeId() == QMetaType::Bool) return value.toBool();
  // Only a Bool or a String can match: " TRUE " becomes "true" and reads as true, "yes" warns and
  // gives the default, and an integer written by SetInt64 in this run gives an empty text and the
  // default.
  const QString text = value.typeId() == QMetaType::QString ? value.toString().trimmed().toLower() : QString();
  if (text == QLatin1String("true") || text == QLatin1String("1")) return true;
  if (text == QLatin1String("false") || text == QLatin1String("0")) return false;
  WarnWrongType(key, value, "true or false");
  return defaultValue;
}

int64_t SettingsManager::GetInt64(const std::string& key, int64_t defaultValue) const {
  const QVariant value = Value(key);
  if (!value.isValid()) return defaultValue;
  bool ok = IsInteger(value);
  qlonglong number = ok ? value.toLongLong() : 0;
  // A string overrides the earlier result and sets ok itself: " 42 " gives 42, but "4.5" fails and
  // the default is returned.
  if (value.typeId() == QMetaType::QString) number = value.toString().trimmed().toLongLong(&ok);
  if (!ok) {
    WarnWrongType(key, value, "a whole number");
    return defaultValue;
  }
  return number;
}

double SettingsManager::GetDouble(const std::string& key, double defaultValue) const {
  const QVariant value = Value(key);
  if (!value.isValid()) return defaultValue;
  // Integers, doubles and strings are accepted; the string "1e3" gives 1000. A non-finite result
  // is refused and the default is used.
  bool ok = IsInteger(value) || value.typeId() == QMetaType::Double;
  double number = ok ? value.toDouble() : 0.0;
  if (value.typeId() == QMetaType::QString) number = value.toString().trimmed().toDouble(&ok);
  if (!ok || !std::isfinite(number)) {
    WarnWrongType(key, value, "a finite number");
    return defaultValue;
  }
  return number;
}

std::vector<uint8_t> SettingsManager::GetBytes(const std::string& key, const std::vector<uint8_t>& defaultValue) const {
  const QVariant value = Value(key);
  if (!value.isValid()) return defaultValue;
  // Only a stored QByteArray counts; a text value is never turned into bytes here.
  if (value.typeId() != QMetaType::QByteArray) {
    WarnWrongType(key, value, "a byte array");
    return defaultValue;
  }
  const QByteArray bytes = value.toByteArray();
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

void SettingsManager::SetString(const std::string& key, const std::string& value) {
  // Text decides the stored type, so a value that is not valid UTF-8 is stored as bytes that
  // GetString returns unchanged.
  Update([&](QSettings& settings) { settings.setValue(Key(key), Text(value)); });
}

void SettingsManager::SetStrings(const std::vector<std::pair<std::string, std::string>>& values) {
  Update([&](QSettings& settings) {
    // All pairs are applied inside one Update, so the file is locked, read and written once; a
    // repeated key keeps its last value.
    for (const auto& [key, value] : values) settings.setValue(Key(key), Text(value));
  });
}

void SettingsManager::SetBool(const std::string& key, bool value) {
  Update([&](QSettings& settings) { settings.setValue(Key(key), value); });
}

void SettingsManager::SetInt64(const std::string& key, int64_t value) {
  Update([&](QSettings& settings) { settings.setValue(Key(key), static_cast<qlonglong>(value)); });
}

void SettingsManager::SetDouble(const std::string& key, double value) {
  Update([&](QSettings& settings) { settings.setValue(Key(key), value); });
}

void SettingsManager::SetBytes(const std::string& key, const std::vector<uint8_t>& value) {
  Update([&](QSettings& settings) {
    settings.setValue(Key(key), QByteArray(reinterpret_cast<const char*>(value.data()), qsizetype(value.size())));
  });
}

// Like the getters, this answers from the copy loaded at the last Reload.
bool SettingsManager::Contains(const std::string& key) const { return settings_->contains(Key(key)); }

void SettingsManager::Remove(const std::string& key) {
  Update([&](QSettings& settings) { settings.remove(Key(key)); });
}

namespace {
SettingsManagerPtr& Installed() {
  // A function-local static, so the pointer exists from first use and starts empty.
  static SettingsManagerPtr settings;
  return settings;
}
}  // namespace

ISettingsManager& AppSettings() {
  // Creates the default store when none is installed; after SetAppSettings(nullptr) the next call
  // creates a new one.
  if (!Installed()) Installed() = std::make_shared<SettingsManager>("Glimra", "Zentor");
  return *Installed();
}

void SetAppSettings(SettingsManagerPtr settings) { Installed() = std::move(settings); }

}  // namespace App
}  // namespace Zentor
