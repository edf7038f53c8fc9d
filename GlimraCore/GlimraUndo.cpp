/*
 * Keeps the image history: a vector of steps, each holding a picture frame, its frame information
 * and its own selection history (MaskUndo), an index to the current step, and three frames cached
 * from the current picture. Every change holds a ChangeLock on changeMutex_, does the work of
 * building or reading back frames first, and takes the write lock on stateMutex_ only while steps,
 * index or a mask history change, so readers under ReadLock wait briefly. After a change the
 * memory size is checked, which above a threshold drops the caches and runs SaveImpl, and the
 * event handlers are notified. Undo and Redo move within the current step's selection history
 * first, and between picture steps only when it has nothing left in that direction.
 */
#include "GlimraCore/GlimraUndo.h"

#include "Core/Interfaces/Exception.h"
#include "GlimraCore/GlimraExceptions.h"
#include "GlimraCore/IGlimraCore.h"

#include <glog/logging.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace Zentor {
namespace Glimra {

using Proc::CropInfo;
using Proc::DataVideoPtr;

namespace {

// Whether the frame information names effect settings: a child "tagEffectSettings" with a value
// that is not a group, or a group with children.
bool HasEffectSettings(const Core::Property& info) {
  if (info.GetType() != PT_GROUP || !info.ChildExists(IGlimraDrawer::TAG_EFFECT_SETTINGS)) return false;
  const Core::Property& settings = info[IGlimraDrawer::TAG_EFFECT_SETTINGS];
  if (settings.GetType() == PT_NONE) return false;
  return settings.GetType() != PT_GROUP || settings.Count() > 0;
}

// Returns the index of the first non-zero byte, or size when all are zero. Eight bytes are tested
// at a time through memcpy, which avoids unaligned loads, and the byte loop then finds the exact
// byte: with size 20 and the first non-zero byte at 13, the word at 8 stops the scan and bytes 8
// to 12 are stepped over.
size_t FirstNonZero(const uint8_t* row, size_t size) {
  size_t x = 0;
  for (; x + 8 <= size; x += 8) {
    uint64_t word;
    std::memcpy(&word, row + x, 8);
    if (word != 0) break;
  }
  while (x < size && row[x] == 0) ++x;
  return x;
}

bool SameShape(const Proc::IDataVideo& a, const Proc::IDataVideo& b) {
  return a.GetPixelFormat() == b.GetPixelFormat() && a.GetWidth() == b.GetWidth() &&
         a.GetHeight() == b.GetHeight() && a.GetAspectX() == b.GetAspectX() && a.GetAspectY() == b.GetAspectY();
}

DataVideoPtr CreateLike(const Proc::IDataVideo& picture) {
  return Proc::DataVideoFF::Create(picture.GetPixelFormat(), picture.GetWidth(), picture.GetHeight(),
                                   picture.GetAspectX(), picture.GetAspectY());
}

// Bytes per pixel of plane 0 and the colour components among them.
void PixelLayout(AVPixelFormat format, int& bytes, int& components) {
  // bytes is at least 1 and components lies between 0 and bytes, so loops stepping by bytes always
  // advance.
  const Proc::PixelFormatDescription desc = Proc::GetPixelFormatDescription(format);
  bytes = std::max(desc.bytesPerPixel, 1);
  components = std::min(std::max(desc.components, 0), bytes);
}

// Returned by GetSettings when there is no current step; the function-local static is built once
// on first use.
const Core::Property& EmptySettings() {
  static const Core::Property empty{std::string()};
  return empty;
}

}  // namespace

// Bounds start inverted ({width, 0, height, 0}), so the first row with a non-zero byte sets them
// and each later one can only widen them; an all-zero mask, or one without width or height,
// returns false. A single row at y = 3 whose bytes 5 to 9 are non-zero gives left 5, right 10, top
// 3, bottom 4.
bool FindBounds(const Proc::IDataVideo& mask, CropInfo& bounds) {
  const uint32_t width = mask.GetWidth();
  const uint32_t height = mask.GetHeight();
  if (width < 1 || height < 1) return false;
  bounds = CropInfo{width, 0, height, 0};
  const Proc::Picture& picture = mask.GetPicture();
  for (uint32_t y = 0; y < height; ++y) {
    const uint8_t* row = picture.data[0] + static_cast<ptrdiff_t>(y) * picture.linesize[0];
    const size_t first = FirstNonZero(row, width);
    if (first == width) continue;
    // The backward scan stops at a non-zero byte, since FirstNonZero found one at or before last.
    size_t last = width - 1;
    while (row[last] == 0) --last;
    bounds.left = std::min(bounds.left, static_cast<uint32_t>(first));
    bounds.right = std::max(bounds.right, static_cast<uint32_t>(last) + 1);
    bounds.top = std::min(bounds.top, y);
    bounds.bottom = std::max(bounds.bottom, y + 1);
  }
  return !bounds.IsEmpty();
}

DataVideoPtr CreateColorFrame(const Proc::IDataVideo& like, uint32_t color, uint32_t width, uint32_t height) {
  DataVideoPtr frame =
      Proc::DataVideoFF::Create(like.GetPixelFormat(), width, height, like.GetAspectX(), like.GetAspectY());
  const Proc::Picture& out = frame->GetPicture();
  // A zero colour clears the whole plane, padding included, in one memset.
  if (color == 0) {
    std::memset(out.data[0], 0, static_cast<size_t>(out.linesize[0]) * height);
    return frame;
  }
  int bytes = 0;
  int components = 0;
  PixelLayout(frame->GetPixelFormat(), bytes, components);
  // One row built pixel by pixel (padding bytes 0), then copied to every row.
  std::vector<uint8_t> row(static_cast<size_t>(width) * bytes, 0);
  for (uint32_t x = 0; x < width; ++x) {
    // Component c takes bits 8c to 8c + 7 of color, up to four of them: 0x00FF8040 in a
    // three-component format gives the bytes 0x40, 0x80, 0xFF for each pixel.
    for (int c = 0; c < components && c < 4; ++c) row[static_cast<size_t>(x) * bytes + c] = (color >> (8 * c)) & 0xFF;
  }
  for (uint32_t y = 0; y < height; ++y) {
    std::memcpy(out.data[0] + static_cast<ptrdiff_t>(y) * out.linesize[0], row.data(), row.size());
  }
  return frame;
}

IGlimraUndo::~IGlimraUndo() = default;

boost::intrusive_ptr<IGlimraUndo> IGlimraUndo::Create(const std::string& folder, const std::string& sessionName,
                                                      TempNameFunction tempName) {
  return boost::intrusive_ptr<IGlimraUndo>(new GlimraUndo(folder, sessionName, std::move(tempName)));
}

GlimraUndo::GlimraUndo(const std::string& folder, const std::string& session, TempNameFunction tempName)
    : folder_(folder), tempName_(std::move(tempName)) {
  owner_.session = SessionKey(session);
  if (!tempName_) ZENTOR_THROW_DESC(GlimraException, "The undo store needs a temporary-name function");
  if (!folder_.empty() && folder_.back() != '/') folder_ += '/';
}

GlimraUndo::~GlimraUndo() { LOG(INFO) << "Data size: " << GetSize(); }

// Intrusive reference count: the object deletes itself when the last reference goes.
long GlimraUndo::Release() const {
  const long left = counter_.Release();
  if (left == 0) delete this;
  return left;
}

// CurrentMask and CurrentPicture take no lock; their callers hold changeMutex_ or stateMutex_.
MaskUndo* GlimraUndo::CurrentMask() const { return HasCurrent() ? steps[index].lower.get() : nullptr; }

DataVideoPtr GlimraUndo::CurrentPicture() const { return HasCurrent() ? steps[index].GetFrame() : DataVideoPtr(); }

size_t GlimraUndo::GetStepCount() const {
  ReadLock lock(stateMutex_);
  return steps.size();
}

uint32_t GlimraUndo::GetIndex() const {
  ReadLock lock(stateMutex_);
  return index;
}

bool GlimraUndo::IsUndoEnabled() const {
  ReadLock lock(stateMutex_);
  if (!HasCurrent()) return false;
  const MaskUndo* mask = CurrentMask();
  return IsUndoEnabledImpl() || (mask && mask->IsUndoEnabledImpl());
}

bool GlimraUndo::IsRedoEnabled() const {
  ReadLock lock(stateMutex_);
  if (!HasCurrent()) return false;
  const MaskUndo* mask = CurrentMask();
  return IsRedoEnabledImpl() || (mask && mask->IsRedoEnabledImpl());
}

// The frame and mask are fetched only for their effect, and their results are dropped; callers do
// this under the change lock alone, before the write lock, so readers are not held up meanwhile.
void GlimraUndo::ReadBack(const UndoItem& step) const {
  step.GetFrame();
  if (step.lower) step.lower->GetMask();
}

// Runs under the write lock after ReadBack, because it changes the mask history's state.
void GlimraUndo::RecountMask(const UndoItem& step) {
  if (step.lower) step.lower->RecountLoaded();
}

void GlimraUndo::ReadBackCurrent() {
  ChangeLock change(changeMutex_);
  if (!HasCurrent()) return;
  ReadBack(steps[index]);
  WriteLock lock(stateMutex_);
  RecountMask(steps[index]);
}

void GlimraUndo::Undo() {
  ChangeLock change(changeMutex_);
  if (!HasCurrent()) return;
  MaskUndo* mask = CurrentMask();
  // The current step's selection history is undone first; only when it has nothing to undo does
  // the index move back one picture step.
  const bool maskStep = mask && mask->IsUndoEnabledImpl();
  if (!maskStep && !IsUndoEnabledImpl()) return;
  if (maskStep) {
    mask->ReadBackNext(true);
  } else {
    ReadBack(steps[index - 1]);
  }
  {
    WriteLock lock(stateMutex_);
    if (maskStep) {
      mask->UndoImpl();
    } else {
      RecountMask(steps[index - 1]);
      --index;
      // The copy and converted frames are built from the current picture, so they are dropped
      // whenever the index moves.
      DropPictureCaches();
    }
  }
  // Runs after the write lock is let go, because Notify reads IsSaved under the read lock.
  FinishChange();
}

void GlimraUndo::Redo() {
  ChangeLock change(changeMutex_);
  if (!HasCurrent()) return;
  MaskUndo* mask = CurrentMask();
  const bool maskStep = mask && mask->IsRedoEnabledImpl();
  if (!maskStep && !IsRedoEnabledImpl()) return;
  if (maskStep) {
    mask->ReadBackNext(false);
  } else {
    ReadBack(steps[index + 1]);
  }
  {
    WriteLock lock(stateMutex_);
    if (maskStep) {
      mask->RedoImpl();
    } else {
      RecountMask(steps[index + 1]);
      ++index;
      DropPictureCaches();
    }
  }
  FinishChange();
}

bool GlimraUndo::ResetImpl() {
  const bool droppedImages = TUndoImplTop::ResetImpl();
  // Besides the base reset, only the first step's selection history is reset.
  const bool droppedMasks = !steps.empty() && steps[0].lower && steps[0].lower->ResetImpl();
  return droppedImages || droppedMasks;
}

void GlimraUndo::Reset() {
  ChangeLock change(changeMutex_);
  bool dropped = false;
  {
    WriteLock lock(stateMutex_);
    if (!HasCurrent()) return;
    dropped = ResetImpl();
    DropPictureCaches();
  }
  if (dropped) Notify();
}

GlimraUndo::UndoItem GlimraUndo::MakeStep(const Core::Property& info, const DataVideoPtr& picture,
                                          const DataVideoPtr& mask, bool copy) const {
  if (!picture) ZENTOR_THROW_DESC(GlimraException, "No picture to store");
  // Each step gets a new selection history sized to its picture, starting from mask, which may be
  // null.
  auto history = std::make_shared<MaskUndo>(picture->GetWidth(), picture->GetHeight(), mask);
  return UndoItem(info, picture, history, copy);
}

// With steps 0 to 4 and index 2, steps 3 and 4 are erased, the new step becomes 3 and true is
// returned; with no current step all steps go and the new one is step 0. The current selection
// history's redo is dropped too.
bool GlimraUndo::Push(UndoItem step) {
  // Everything that can fail comes before the level changes.
  uint32_t newIndex = 0;
  if (HasCurrent()) {
    // Reserving first means the push_back below cannot need to reallocate after steps have been
    // erased.
    steps.reserve(static_cast<size_t>(index) + 2);
    if (steps[index].lower) steps[index].lower->ResetRedo();
    newIndex = index + 1;
  }
  steps.erase(steps.begin() + std::min<size_t>(newIndex, steps.size()), steps.end());
  steps.push_back(std::move(step));
  index = newIndex;
  return steps.size() > 1;
}

void GlimraUndo::Add(const Core::Property& info, const DataVideoPtr& picture, const DataVideoPtr& mask) {
  AddStep(info, picture, mask, true);
}

void GlimraUndo::AddWithoutCopy(const Core::Property& info, const DataVideoPtr& picture, const DataVideoPtr& mask) {
  AddStep(info, picture, mask, false);
}

// copy decides whether UndoItem copies the picture: Add passes true, AddWithoutCopy false for
// frames nothing else holds.
void GlimraUndo::AddStep(const Core::Property& info, const DataVideoPtr& picture, const DataVideoPtr& mask,
                         bool copy) {
  ChangeLock change(changeMutex_);
  // A step without effect settings takes the frame information of the loaded picture. The copies
  // are made before the store is locked: queries wait only while the step goes in.
  UndoItem step =
      MakeStep(!steps.empty() && !HasEffectSettings(info) ? steps[0].information : info, picture, mask, copy);
  bool more = false;
  {
    WriteLock lock(stateMutex_);
    more = Push(std::move(step));
    DropPictureCaches();
  }
  if (more) Notify();
  // Notify runs only when a step existed before this one, while CheckForSize runs either way and
  // takes the change lock again while it is held here.
  CheckForSize();
}

// Replaces the current step in place and keeps later steps, or becomes the first step; unlike
// AddStep it notifies every time.
void GlimraUndo::Set(const Core::Property& info, const DataVideoPtr& picture, const DataVideoPtr& mask) {
  ChangeLock change(changeMutex_);
  UndoItem step = MakeStep(info, picture, mask);
  {
    WriteLock lock(stateMutex_);
    if (!HasCurrent()) {
      Push(std::move(step));
    } else {
      steps[index] = std::move(step);
    }
    DropPictureCaches();
  }
  Notify();
  CheckForSize();
}

DataVideoPtr GlimraUndo::GetVideo() const {
  ReadLock lock(stateMutex_);
  return CurrentPicture();
}

DataVideoPtr GlimraUndo::GetSourceVideo() const {
  ReadLock lock(stateMutex_);
  return steps.empty() ? DataVideoPtr() : steps[0].GetFrame();
}

const Core::Property& GlimraUndo::GetSettings() const {
  // Another thread's change may drop the step right after the lock is let go.
  thread_local Core::Property copy{std::string()};
  ReadLock lock(stateMutex_);
  copy = HasCurrent() ? steps[index].information : EmptySettings();
  // The returned reference stays valid until this thread's next GetSettings call.
  return copy;
}

// An all-zero mask adds nothing. As left, right, top, bottom, new bounds {10, 20, 5, 15} with a
// current selection of {0, 12, 8, 30} give {0, 20, 5, 30}; the call below takes the change lock
// again.
void GlimraUndo::AddMask(const DataVideoPtr& mask) {
  if (!mask) return;
  ChangeLock change(changeMutex_);
  if (!HasCurrent()) return;
  CropInfo rect;
  if (!FindBounds(*mask, rect)) return;
  // The step covers the current selection too, so its undo restores what a shrink removed.
  const MaskUndo* history = CurrentMask();
  const CropInfo current = history ? history->GetInfo() : CropInfo{};
  if (!current.IsEmpty()) {
    rect.left = std::min(rect.left, current.left);
    rect.right = std::max(rect.right, current.right);
    rect.top = std::min(rect.top, current.top);
    rect.bottom = std::max(rect.bottom, current.bottom);
  }
  AddMask(mask, rect);
}

void GlimraUndo::AddMask(const DataVideoPtr& mask, const CropInfo& rect) {
  ChangeLock change(changeMutex_);
  {
    WriteLock lock(stateMutex_);
    MaskUndo* history = CurrentMask();
    // Nothing changes when there is no current step or the history refuses the push; otherwise
    // every picture step after the current one is erased.
    if (!history || !history->Push(rect, mask)) return;
    CutRedo();
  }
  FinishChange();
}

DataVideoPtr GlimraUndo::GetMask() const {
  ReadLock lock(stateMutex_);
  const MaskUndo* history = CurrentMask();
  return history ? history->GetMask() : DataVideoPtr();
}

CropInfo GlimraUndo::GetMaskInfo() const {
  ReadLock lock(stateMutex_);
  const MaskUndo* history = CurrentMask();
  return history ? history->GetInfo() : CropInfo{};
}

uint64_t GlimraUndo::GetMaskPixelCount() const {
  ReadLock lock(stateMutex_);
  const MaskUndo* history = CurrentMask();
  return history ? history->GetPixelCount() : 0;
}

void GlimraUndo::ResetMask() {
  ChangeLock change(changeMutex_);
  {
    WriteLock lock(stateMutex_);
    MaskUndo* history = CurrentMask();
    if (!history || !history->Clear()) return;
    CutRedo();
  }
  FinishChange();
}

DataVideoPtr GlimraUndo::GetVideoColor(uint32_t color) {
  ReadLock lock(stateMutex_);
  return ColorFrame(color, CurrentPicture());
}

// The cache holds one frame for one colour, and that frame depends only on the colour and the
// picture's shape, so DropPictureCaches leaves it alone and SameShape decides reuse. The old frame
// is let go before a new one is made, so the cache never holds both.
DataVideoPtr GlimraUndo::ColorFrame(uint32_t color, const DataVideoPtr& picture) {
  boost::lock_guard<boost::mutex> lock(colorMutex_);
  if (color != cachedColor_) {
    colorCache_.reset();
    cachedColor_ = color;
  }
  if (!picture) return DataVideoPtr();
  if (colorCache_ && SameShape(*colorCache_, *picture)) return colorCache_;
  colorCache_.reset();
  colorCache_ = CreateColorFrame(*picture, color, picture->GetWidth(), picture->GetHeight());
  return colorCache_;
}

IGlimraUndo::OverlayParts GlimraUndo::GetOverlayParts() {
  ReadLock lock(stateMutex_);
  OverlayParts parts;
  parts.picture = CurrentPicture();
  const MaskUndo* history = CurrentMask();
  parts.mask = history ? history->GetMask() : DataVideoPtr();
  if (parts.mask) parts.bounds = history->GetInfo();
  return parts;
}

DataVideoPtr GlimraUndo::GetVideoCopy() {
  ReadLock state(stateMutex_);
  boost::lock_guard<boost::mutex> lock(copyMutex_);
  // The copy stays until DropPictureCaches or CheckForSize drops it, so repeated calls share one
  // frame.
  if (copyCache_) return copyCache_;
  const DataVideoPtr picture = CurrentPicture();
  if (!picture) return DataVideoPtr();
  copyCache_ = picture->CreateCopy();
  return copyCache_;
}

DataVideoPtr GlimraUndo::GetVideoConv(ConvFunction function) {
  ReadLock state(stateMutex_);
  boost::lock_guard<boost::mutex> lock(convMutex_);
  // A different function drops the cached frame; without a picture or a function the result is
  // null.
  if (function != cachedConv_) {
    convCache_.reset();
    cachedConv_ = function;
  }
  if (convCache_) return convCache_;
  const DataVideoPtr picture = CurrentPicture();
  if (!picture || !function) return DataVideoPtr();
  DataVideoPtr frame = CreateLike(*picture);
  int bytes = 0;
  int components = 0;
  PixelLayout(picture->GetPixelFormat(), bytes, components);
  const Proc::Picture& in = picture->GetPicture();
  const Proc::Picture& out = frame->GetPicture();
  const uint32_t width = picture->GetWidth();
  const uint32_t height = picture->GetHeight();
  for (uint32_t y = 0; y < height; ++y) {
    const uint8_t* from = in.data[0] + static_cast<ptrdiff_t>(y) * in.linesize[0];
    uint8_t* to = out.data[0] + static_cast<ptrdiff_t>(y) * out.linesize[0];
    for (uint32_t x = 0; x < width; ++x) {
      // Component bytes become function(x, y, c, value) and the remaining bytes of each pixel
      // become 0; only the first width * bytes bytes of each row are written.
      for (int c = 0; c < bytes; ++c, ++from, ++to) *to = c < components ? function(x, y, c, *from) : 0;
    }
  }
  convCache_ = frame;
  return frame;
}

bool GlimraUndo::IsSaved() const {
  ReadLock lock(stateMutex_);
  const MaskUndo* history = CurrentMask();
  return history && history->IsSaved();
}

void GlimraUndo::SetSaved(bool saved) {
  ChangeLock change(changeMutex_);
  {
    WriteLock lock(stateMutex_);
    MaskUndo* history = CurrentMask();
    if (!history) return;
    history->SetSaved(saved);
    if (saved) {
      // Only the saved state counts as saved: returning to any other step is a change to save.
      for (const UndoItem& step : steps) {
        if (step.lower && step.lower.get() != history) step.lower->SetSaved(false);
      }
    }
  }
  // The event is raised outside the write lock, since IsSaved takes the read lock itself.
  const bool changed = !IsSaved();
  PerformForEachEventHandler(&IDrawerEventHandler::HandleEventChangeToSave, changed);
}

// The record must name an index and hold at least one step, an index within range and a swap name
// for every step; each step's selection history is checked against the step's geometry, or an
// empty one is made for it.
void GlimraUndo::Load(const Core::Property& data) {
  ChangeLock change(changeMutex_);
  {
    WriteLock lock(stateMutex_);
    try {
      if (!data.ChildExists(Settings::SAVE_PROPERTY_INDEX)) {
        ZENTOR_THROW_DESC(IOException, "Damaged undo record: no index");
      }
      LoadImpl(data, owner_);
      if (steps.empty()) ZENTOR_THROW_DESC(IOException, "Damaged undo record: no image step");
      if (index >= steps.size()) ZENTOR_THROW_DESC(IOException, "Damaged undo record: index out of range");
      for (UndoItem& step : steps) {
        if (step.GetSwapName().empty()) ZENTOR_THROW_DESC(IOException, "Damaged undo record: image step without frame");
        const FrameGeometry g = step.GetGeometry();
        if (step.lower) {
          step.lower->Validate(g.width, g.height);
        } else {
          step.lower = std::make_shared<MaskUndo>(g.width, g.height, DataVideoPtr());
        }
      }
    } catch (...) {
      // All or nothing: a refused record leaves the store empty.
      steps.clear();
      index = NO_INDEX;
      throw;
    }
    DropPictureCaches();
  }
  Notify();
}

// Writes into data with both SaveImpl flags set, unlike the swap in CheckForSize, and keeps the
// swap files afterwards.
void GlimraUndo::Save(Core::Property& data) {
  // The walk only reads the steps, and no other change runs meanwhile.
  ChangeLock change(changeMutex_);
  SaveImpl(data, folder_, tempName_, owner_, true, true);
  KeepSwapFiles();
}

// Sums the steps under the read lock and then each cache under its own lock in turn, so the total
// is not taken at one single moment.
uint64_t GlimraUndo::GetSize() const {
  uint64_t size = 0;
  {
    ReadLock lock(stateMutex_);
    for (const UndoItem& step : steps) {
      size += step.GetMemorySize();
      if (step.lower) size += step.lower->GetSize();
    }
  }
  {
    boost::lock_guard<boost::mutex> lock(colorMutex_);
    size += GetFrameSize(colorCache_.get());
  }
  {
    boost::lock_guard<boost::mutex> lock(copyMutex_);
    size += GetFrameSize(copyCache_.get());
  }
  {
    boost::lock_guard<boost::mutex> lock(convMutex_);
    size += GetFrameSize(convCache_.get());
  }
  return size;
}

void GlimraUndo::CheckForSize() {
  ChangeLock change(changeMutex_);
  const uint64_t size = GetSize();
  // Below swapThreshold_ nothing happens; at or above it every cache is dropped and SaveImpl
  // writes into a scratch property that is then discarded.
  if (static_cast<double>(size) < static_cast<double>(swapThreshold_)) return;
  LOG(WARNING) << "Memory usage: " << size << ". Swap running";
  {
    boost::lock_guard<boost::mutex> lock(colorMutex_);
    colorCache_.reset();
  }
  {
    boost::lock_guard<boost::mutex> lock(copyMutex_);
    copyCache_.reset();
  }
  {
    boost::lock_guard<boost::mutex> lock(convMutex_);
    convCache_.reset();
  }
  // Without the reader lock: the walk only reads the steps, and no other change runs meanwhile.
  Core::Property scratch{std::string()};
  SaveImpl(scratch, folder_, tempName_, owner_, false, false);
  LOG(INFO) << "Swap done";
}

// A change is a current selection with pixels, or a current step whose information names effect
// settings.
bool GlimraUndo::HasChange() const {
  ReadLock lock(stateMutex_);
  const MaskUndo* history = CurrentMask();
  if (history && history->GetPixelCount() != 0) return true;
  return HasCurrent() && HasEffectSettings(steps[index].information);
}

void GlimraUndo::Notify() {
  PerformForEachEventHandler(&IDrawerEventHandler::HandleEvent);
  const bool changed = !IsSaved();
  PerformForEachEventHandler(&IDrawerEventHandler::HandleEventChangeToSave, changed);
}

// Called under the write lock; erases every step after the current one.
void GlimraUndo::CutRedo() {
  if (HasCurrent()) steps.erase(steps.begin() + index + 1, steps.end());
}

void GlimraUndo::DropPictureCaches() {
  {
    boost::lock_guard<boost::mutex> lock(copyMutex_);
    copyCache_.reset();
  }
  {
    boost::lock_guard<boost::mutex> lock(convMutex_);
    convCache_.reset();
  }
}

// Handlers are notified even when the size check throws, and the exception then goes on to the
// caller.
void GlimraUndo::FinishChange() {
  try {
    CheckForSize();
  } catch (...) {
    Notify();
    throw;
  }
  Notify();
}

}  // namespace Glimra
}  // namespace Zentor
