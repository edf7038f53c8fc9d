/*
 * Keeps the selection history of one picture. Step 0 holds the whole current mask, and its
 * rectangle spans the picture. Each later step holds a patch: a copy of the mask inside the
 * changed rectangle, taken before that change. Push copies the old content of the rectangle,
 * installs the new mask and drops any redo steps. Undo and redo swap a step's patch with the
 * mask's content in that rectangle, so one step serves both directions. After each change
 * CheckInfo recounts the bounds and pixel count over a rectangle that covers every non-zero byte,
 * and a loaded history is checked by Validate and recounted once by RecountLoaded.
 */
#include "GlimraCore/MaskUndo.h"

#include "Core/Interfaces/Exception.h"
#include "GlimraCore/GlimraExceptions.h"

#include <glog/logging.h>

#include <algorithm>
#include <climits>
#include <cstring>

namespace Zentor {
namespace Glimra {

using Proc::CropInfo;
using Proc::DataVideoPtr;

namespace {

// An independent copy of the frame's content inside rect.
DataVideoPtr CopyRect(const DataVideoPtr& frame, const CropInfo& rect) {
  // The view only narrows the frame; CreateCopy makes the result independent, so later writes to
  // the mask leave the patch unchanged.
  DataVideoPtr view = frame->CreateView();
  view->Limit(rect.left, rect.top, rect.Width(), rect.Height());
  return view->CreateCopy();
}

void CheckMaskFrame(const Proc::IDataVideo& mask, uint32_t width, uint32_t height) {
  // Masks are one byte per pixel and must match the picture exactly, because Copy and CheckInfo
  // index rows by byte.
  if (mask.GetPixelFormat() != AV_PIX_FMT_GRAY8 || mask.GetWidth() != width || mask.GetHeight() != height) {
    ZENTOR_THROW(IncorrectSizeSelectionException());
  }
}

bool Inside(const CropInfo& rect, uint32_t width, uint32_t height) {
  return !rect.IsEmpty() && rect.right <= width && rect.bottom <= height;
}

// Count of non-zero bytes, eight at a time.
uint64_t CountNonZero(const uint8_t* row, size_t size) {
  constexpr uint64_t LOW7 = 0x7F7F7F7F7F7F7F7FULL;
  uint64_t count = 0;
  size_t x = 0;
  for (; x + 8 <= size; x += 8) {
    uint64_t word;
    std::memcpy(&word, row + x, 8);
    if (word == 0) continue;
    // High bit of each byte of zeros set exactly for the zero bytes.
    const uint64_t zeros = ~(((word & LOW7) + LOW7) | word | LOW7);
    count += 8 - static_cast<uint64_t>(__builtin_popcountll(zeros));
  }
  for (; x < size; ++x) count += row[x] != 0;
  return count;
}

}  // namespace

MaskUndo::MaskUndo() = default;

MaskUndo::MaskUndo(uint32_t width, uint32_t height, const DataVideoPtr& mask) {
  if (mask) CheckMaskFrame(*mask, width, height);
  // Step 0 copies the given mask (copy defaults to true), so the caller keeps its own frame.
  steps.emplace_back(CropInfo{0, width, 0, height}, mask, nullptr, true);
  index = 0;
  info_ = GetEmptyInfo();
  if (mask) CheckInfo(steps[0].information);
}

MaskUndo::~MaskUndo() = default;

uint32_t MaskUndo::GetWidth() const { return steps.empty() ? 0 : steps[0].information.right; }

uint32_t MaskUndo::GetHeight() const { return steps.empty() ? 0 : steps[0].information.bottom; }

// Inside-out bounds let the min/max in CheckInfo and Grow take the first byte found. With 640x480,
// {640,0,480,0} becomes {10,11,5,6} after one byte at (10,5).
CropInfo MaskUndo::GetEmptyInfo() const { return CropInfo{GetWidth(), 0, GetHeight(), 0}; }

DataVideoPtr MaskUndo::GetMask() const { return steps.empty() ? DataVideoPtr() : steps[0].GetFrame(); }

CropInfo MaskUndo::Clip(const CropInfo& rect) const {
  CropInfo clipped = rect;
  clipped.right = std::min(clipped.right, GetWidth());
  clipped.bottom = std::min(clipped.bottom, GetHeight());
  return clipped;
}

// Unites the current bounds with rect on each axis where rect has extent; an axis of zero extent
// leaves the old bounds, so empty bounds stay inside out there.
CropInfo MaskUndo::Grow(const CropInfo& rect) const {
  CropInfo grown = info_;
  if (rect.top != rect.bottom) {
    grown.top = std::min(grown.top, rect.top);
    grown.bottom = std::max(grown.bottom, rect.bottom);
  }
  if (rect.left != rect.right) {
    grown.left = std::min(grown.left, rect.left);
    grown.right = std::max(grown.right, rect.right);
  }
  return grown;
}

void MaskUndo::DropMask() {
  if (!steps.empty()) steps[0].SetFrame(DataVideoPtr());
  pixelCount_ = 0;
  info_ = GetEmptyInfo();
}

bool MaskUndo::Push(const CropInfo& rect, const DataVideoPtr& mask) {
  if (steps.empty()) return false;
  const DataVideoPtr current = GetMask();
  // Removing a mask that is not there records nothing.
  if (!mask && !current) return false;
  CropInfo changed = Clip(rect);
  if (changed.IsEmpty()) return false;
  if (mask) CheckMaskFrame(*mask, GetWidth(), GetHeight());

  DataVideoPtr patch;
  if (mask) {
    // With no previous mask the patch stays null, and undoing this step then drops the mask
    // entirely (see SwapStep).
    if (current) patch = CopyRect(current, changed);
  } else {
    // The removal records the whole selection, so the step's rectangle is its bounds.
    const CropInfo bounds = Clip(info_);
    if (!bounds.IsEmpty()) changed = bounds;
    patch = CopyRect(current, changed);
  }
  // After the erase the vector holds index+2 steps, so reserving here means the emplace_back needs
  // no reallocation once the mask has been replaced.
  steps.reserve(static_cast<size_t>(index) + 2);

  // The new mask is kept itself, not copied.
  steps[0].SetFrame(mask);
  if (mask) {
    CheckInfo(Grow(changed));
  } else {
    pixelCount_ = 0;
    info_ = GetEmptyInfo();
  }
  ++index;
  steps.erase(steps.begin() + index, steps.end());
  // copy is false because the patch is already an independent copy.
  steps.emplace_back(changed, patch, nullptr, false);
  return true;
}

bool MaskUndo::Clear() {
  if (steps.empty() || !GetMask()) return false;
  // Push replaces this rectangle with the clipped bounds anyway, since the removal branch records
  // the whole selection.
  return Push(info_, DataVideoPtr());
}

void MaskUndo::CheckInfo(const CropInfo& rect) {
  pixelCount_ = 0;
  info_ = GetEmptyInfo();
  // The counts are already reset, so an empty store reports no selection.
  if (steps.empty()) return;
  const DataVideoPtr mask = steps[0].GetFrame();
  const CropInfo area = Clip(rect);
  if (mask && !area.IsEmpty()) {
    const Proc::Picture& picture = mask->GetPicture();
    const size_t width = area.Width();
    for (uint32_t y = area.top; y < area.bottom; ++y) {
      const uint8_t* row = picture.data[0] + static_cast<ptrdiff_t>(y) * picture.linesize[0] + area.left;
      const uint64_t count = CountNonZero(row, width);
      // Both scans below stop because count > 0 guarantees a non-zero byte in the row.
      if (count == 0) continue;
      size_t first = 0;
      while (row[first] == 0) ++first;
      size_t last = width - 1;
      while (row[last] == 0) --last;
      pixelCount_ += count;
      info_.left = std::min(info_.left, area.left + static_cast<uint32_t>(first));
      info_.right = std::max(info_.right, area.left + static_cast<uint32_t>(last) + 1);
      info_.top = std::min(info_.top, y);
      info_.bottom = std::max(info_.bottom, y + 1);
    }
  }
  // A mask without set bytes is dropped, so GetMask returns null exactly when there is no
  // selection.
  if (pixelCount_ == 0) steps[0].SetFrame(DataVideoPtr());
  LOG(INFO) << "Mask size: " << info_;
  LOG(INFO) << "Mask pixel count: " << pixelCount_;
}

void MaskUndo::SwapStep(const UndoItem& step) {
  // Everything that can fail comes first, so a failure leaves the history as it was.
  const DataVideoPtr patch = step.GetFrame();
  const DataVideoPtr mask = GetMask();
  const CropInfo rect = step.information;
  if (!Inside(rect, GetWidth(), GetHeight()) ||
      (patch && (patch->GetPixelFormat() != AV_PIX_FMT_GRAY8 || patch->GetWidth() != rect.Width() ||
                 patch->GetHeight() != rect.Height()))) {
    ZENTOR_THROW_DESC(IOException, "Mask step does not fit its rectangle");
  }
  // Captures what the mask holds in rect now; the step takes it in place of its patch, so the
  // opposite move can restore it.
  const DataVideoPtr newPatch = mask ? CopyRect(mask, rect) : DataVideoPtr();
  DataVideoPtr target = mask;
  // A patch applied where no mask exists needs a full-size GRAY8 frame to land in.
  if (!target && patch) target = Proc::DataVideoFF::Create(AV_PIX_FMT_GRAY8, GetWidth(), GetHeight(), 1, 1);

  step.SetFrame(newPatch);
  if (patch) {
    Copy(*target, *patch, rect);
    steps[0].SetFrame(target);  // the content changed: no swap file holds it any more
    // Bytes outside rect did not change, so the old bounds united with rect cover every non-zero
    // byte.
    CheckInfo(Grow(rect));
  } else {
    DropMask();
  }
}

void MaskUndo::UndoImpl() {
  if (!IsUndoEnabledImpl()) return;
  // The step at index holds the content of step index-1; if SwapStep throws, the index stays.
  SwapStep(steps[index]);
  --index;
}

void MaskUndo::RedoImpl() {
  if (!IsRedoEnabledImpl()) return;
  SwapStep(steps[index + 1]);
  ++index;
}

bool MaskUndo::ResetImpl() {
  const bool dropped = TUndoImplBottom::ResetImpl();
  // A reset drops the mask as well, not only the history.
  DropMask();
  return dropped;
}

// Step 0 is the mask in use whatever the index, so it replaces the base rule of keeping the
// current step.
bool MaskUndo::StayInMemory(uint32_t i) const { return i == 0; }

void MaskUndo::ReadBackNext(bool undo) const {
  const size_t i = undo ? static_cast<size_t>(index) : static_cast<size_t>(index) + 1;
  // The returned frame is discarded; only the read-back matters. Step 0 is skipped because it is
  // the mask itself.
  if (i > 0 && i < steps.size()) steps[i].GetFrame();
}

void MaskUndo::Copy(Proc::IDataVideo& dest, const Proc::IDataVideo& patch, const CropInfo& rect) {
  const uint32_t width = patch.GetWidth();
  const uint32_t height = patch.GetHeight();
  // Sums are taken in 64 bits so a large left or top cannot wrap past the check.
  if (static_cast<uint64_t>(rect.left) + width > dest.GetWidth() ||
      static_cast<uint64_t>(rect.top) + height > dest.GetHeight()) {
    ZENTOR_THROW_DESC(IOException, "Mask patch lies outside the mask");
  }
  const Proc::Picture& to = dest.GetPicture();
  const Proc::Picture& from = patch.GetPicture();
  for (uint32_t y = 0; y < height; ++y) {
    std::memcpy(to.data[0] + static_cast<ptrdiff_t>(rect.top + y) * to.linesize[0] + rect.left,
                from.data[0] + static_cast<ptrdiff_t>(y) * from.linesize[0], width);
  }
}

void MaskUndo::SaveImpl(Core::Property& node, const std::string& folder, TempNameFunction tempName,
                        const SwapPlace& owner, bool fullMode, bool sync) const {
  TUndoImplBottom::SaveImpl(node, folder, std::move(tempName), owner, fullMode, sync);
  node.CreateChildT(Settings::SAVE_PROPERTY_IS_SAVED, saved_);
  UndoDetail::WriteInfo(node.SetChild(Settings::SAVE_PROPERTY_INFO), info_);
  node.CreateChildT(Settings::SAVE_PROPERTY_PIX_COUNT, static_cast<long long>(pixelCount_));
}

void MaskUndo::LoadImpl(const Core::Property& node, const SwapPlace& owner) {
  // A record without the flag loads as not saved.
  saved_ = node.ChildExists(Settings::SAVE_PROPERTY_IS_SAVED) &&
           Core::GetValue<bool>(node[Settings::SAVE_PROPERTY_IS_SAVED]);
  UndoDetail::ReadInfo(node[Settings::SAVE_PROPERTY_INFO], info_);
  pixelCount_ = static_cast<uint64_t>(ReadRecordNumber(node[Settings::SAVE_PROPERTY_PIX_COUNT], 0, LLONG_MAX));
  TUndoImplBottom::LoadImpl(node, owner);
  // Marks the recorded bounds and pixel count for one recount by RecountLoaded.
  loaded_ = true;
}

void MaskUndo::RecountLoaded() {
  if (!loaded_) return;
  // The whole picture is scanned because the recorded bounds cannot be relied on to cover the
  // mask.
  CheckInfo(CropInfo{0, GetWidth(), 0, GetHeight()});
  loaded_ = false;
}

void MaskUndo::Validate(uint32_t width, uint32_t height) const {
  auto refuse = [](const std::string& why) { ZENTOR_THROW_DESC(IOException, "Damaged mask history: " + why); };
  if (steps.empty()) refuse("no steps");
  if (index >= steps.size()) refuse("index out of range");
  if (steps[0].information != CropInfo{0, width, 0, height}) refuse("mask size differs from the picture");
  for (size_t i = 0; i < steps.size(); ++i) {
    const UndoItem& step = steps[i];
    const CropInfo& rect = step.information;
    if (!Inside(rect, width, height)) refuse("rectangle beyond the picture");
    // Only frames kept in swap files carry a recorded geometry to check.
    if (step.GetSwapName().empty()) continue;
    const FrameGeometry g = step.GetGeometry();
    if (g.pixelFormat != AV_PIX_FMT_GRAY8 || g.width != rect.Width() || g.height != rect.Height()) {
      refuse("frame differs from its rectangle");
    }
  }
  // Inside-out empty bounds are allowed and skip the range check.
  const bool noBounds = info_.IsEmpty();
  if (!noBounds && (info_.right > width || info_.bottom > height)) refuse("bounds beyond the picture");
  // width*height fits in 64 bits, since both are 32-bit values.
  if (pixelCount_ > static_cast<uint64_t>(width) * height) refuse("pixel count too large");
}

}  // namespace Glimra
}  // namespace Zentor
