/*
 * Builds the image engine and answers its drawing, undo and progress calls. Create checks the
 * initializer, and the constructor makes the colour converters, blender and alpha effects from the
 * effect factory, loads the session and then registers the statistics handler. GetVideo and
 * GetVideoParts take either the painter's stroke or the undo store's picture, blend the selection
 * colour where a mask exists, and convert the result to the output format. Undo, Redo, Reset and
 * SaveSession are refused while an effect run is under way. The run counter, the stop promise and
 * their mutexes let a stop or a release end a run before the object is destroyed.
 */
#include "GlimraCore/GlimraCore.h"

#include "Core/Interfaces/Exception.h"
#include "Core/Interfaces/Property.h"
#include "GlimraCore/GlimraExceptions.h"
#include "GlimraCore/GlimraPainter.h"
#include "GlimraCore/GlimraUndo.h"
#include "Platform/ComponentHub/CoreManager.h"

#include <glog/logging.h>

#include <algorithm>

namespace Zentor {
namespace Glimra {

using Proc::CropInfo;
using Proc::DataVideoPtr;

namespace {

// Makes a one-input effect of classId in the default implementation; a null result is passed to
// ThrowEffectCreationFailed with the class id and implementation name, not handed back silently.
Proc::OneInputEffectPtr CreateOneInput(const char* classId) {
  Proc::EffectFactoryPtr factory = Core::CoreManager::Instance().GetEffectFactory();
  Proc::OneInputEffectPtr effect = factory->CreateOneInputVideo(classId, Proc::ImplNames::DEFAULT);
  if (!effect) Proc::ThrowEffectCreationFailed(classId, Proc::ImplNames::DEFAULT);
  return effect;
}

// The two-input counterpart of CreateOneInput, used for the blender and the alpha inserter.
Proc::TwoInputEffectPtr CreateTwoInput(const char* classId) {
  Proc::EffectFactoryPtr factory = Core::CoreManager::Instance().GetEffectFactory();
  Proc::TwoInputEffectPtr effect = factory->CreateTwoInputVideo(classId, Proc::ImplNames::DEFAULT);
  if (!effect) Proc::ThrowEffectCreationFailed(classId, Proc::ImplNames::DEFAULT);
  return effect;
}

// The part of the selection's bounds that lies on both the picture and the mask: the colour laid
// in covers only this, not the whole picture.
CropInfo SelectionArea(const IGlimraUndo::OverlayParts& parts) {
  return GlimraPainterImpl::BlendedArea(parts.bounds, *parts.picture, *parts.mask);
}

}  // namespace

IGlimraCore::~IGlimraCore() = default;

// Both checks run before any allocation, so a missing statistics handler or name function throws
// GlimraException and no engine is built.
boost::intrusive_ptr<IGlimraCore> IGlimraCore::Create(const Initializer& initializer) {
  if (!initializer.statisticsHandler) {
    ZENTOR_THROW_DESC(GlimraException, "The engine needs a statistics handler");
  }
  if (!initializer.tempNameGenerator) {
    ZENTOR_THROW_DESC(GlimraException, "The engine needs a temporary-name function");
  }
  // A throwing constructor frees the memory; the members built so far release themselves.
  return boost::intrusive_ptr<IGlimraCore>(new GlimraCore(initializer));
}

// The effects and their settings exist before LoadSession runs. The statistics handler is
// registered only after LoadSession returns, so a throwing load leaves nothing registered. The
// stub progress controller means progressController is never null from here on, because
// SetProgressController rejects null.
GlimraCore::GlimraCore(const Initializer& initializer)
    : version(initializer.version),
      sessionId(initializer.sessionId),
      filePath(initializer.filePath),
      tempFolder(NormalizeFolder(initializer.tempFolder)),
      tempNameGenerator(initializer.tempNameGenerator) {
  outputConverter = CreateOneInput(Proc::IColorSpaceConverter::CLASS_ID);
  workingConverter = CreateOneInput(Proc::IColorSpaceConverter::CLASS_ID);
  blender = CreateTwoInput(Proc::IBlend::CLASS_ID);
  alphaExtractor = CreateOneInput(Proc::IExtraAlphaExtractor::CLASS_ID);
  alphaInserter = CreateTwoInput(Proc::IAlphaInserter::CLASS_ID);

  progressController = Core::ProgressControllerStub::Create();

  outputConverter->SetSettings(Proc::IColorSpaceConverter::MakeSettings({AV_PIX_FMT_ARGB}));
  Core::Property working = Proc::IColorSpaceConverter::MakeSettings({AV_PIX_FMT_RGB24, AV_PIX_FMT_BGRA, AV_PIX_FMT_BGR0});
  working.SetChildT(Proc::IColorSpaceConverter::HAZ_ALPHA, true);
  workingConverter->SetSettings(working);

  LoadSession();

  StatisticsHandlerList::RegisterEventHandler(initializer.statisticsHandler);
}

// The run is stopped first, so no run thread still uses the members while they are torn down. A
// throw from SetClient is logged rather than let out of the destructor.
GlimraCore::~GlimraCore() {
  StopAndWaitForRun();
  // A late cancel of the outer controller must not reach this object.
  try {
    if (progressController) progressController->SetClient(nullptr);
  } catch (...) {
    LOG(WARNING) << "The progress controller refused to forget the engine";
  }
}

// StopAndWaitForRun runs before delete; the destructor's own call then finds runActive at zero and
// returns at once.
long GlimraCore::Release() const {
  const long left = counter_.Release();
  if (left == 0) {
    // A run still under way uses the object through its virtual operations: it ends before the
    // destruction starts.
    const_cast<GlimraCore*>(this)->StopAndWaitForRun();
    delete this;
  }
  return left;
}

// Meaningful only inside a catch block: it takes the exception in flight and hands it to every
// core handler's Throw, so drawing and undo failures reach the handlers instead of the caller.
void GlimraCore::RaiseToCoreHandlers() {
  const boost::exception_ptr error = boost::current_exception();
  CoreHandlerList::PerformForEachEventHandler(&ICoreEventHandler::Throw, error);
}

// A null frame comes back unchanged. Otherwise Process gets its own pointer variable, so the
// caller's pointer is never reassigned.
DataVideoPtr GlimraCore::ToOut(const DataVideoPtr& frame) const {
  if (!frame) return frame;
  DataVideoPtr converted = frame;
  outputConverter->Process(converted);
  return converted;
}

void GlimraCore::SetOutputColorSpace(const Core::Property& settings) { outputConverter->SetSettings(settings); }

const Core::Property& GlimraCore::GetMetadata() const {
  if (!metadata) ZENTOR_THROW_DESC(GlimraException, "No metadata");
  return metadata->GetMetadata();
}

DataVideoPtr GlimraCore::GetThumbnail() const { return DataVideoPtr(); }

// The engine becomes the controller's client; the destructor clears that link again.
void GlimraCore::SetProgressController(const Core::ProgressControllerPtr& controller) {
  if (!controller) ZENTOR_THROW_DESC(GlimraException, "The progress controller must not be null");
  progressController = controller;
  controller->SetClient(this);
}

// videoCount grows with each GetVideo and GetVideoParts call, failed ones included. maskConverter
// is optional and is reported only when it exists.
Core::Property GlimraCore::GetStatistic() const {
  Core::Property result = Core::MakeStatistics("GetStatistic", 0, effectCount.load());
  result.Add(Core::MakeStatistics("GetStatistic", 0, videoCount.load()));
  result.Add(outputConverter->GetStatistic());
  {
    // A run's thread may be converting its result meanwhile.
    std::lock_guard<std::mutex> lock(workingConverterMutex);
    result.Add(workingConverter->GetStatistic());
  }
  result.Add(blender->GetStatistic());
  result.Add(alphaExtractor->GetStatistic());
  if (maskConverter) result.Add(maskConverter->GetStatistic());
  return result;
}

void GlimraCore::RegisterCoreEventHandler(ICoreEventHandler* handler) {
  if (!handler) ZENTOR_THROW_DESC(GlimraException, "A core handler must not be null");
  CoreHandlerList::RegisterEventHandler(handler);
}

// The new handler, and every handler registered before it, is told at once whether unsaved changes
// exist.
void GlimraCore::RegisterDrawerEventHandler(IDrawerEventHandler* handler) {
  if (!handler) ZENTOR_THROW_DESC(GlimraException, "A drawer handler must not be null");
  undoStore->RegisterEventHandler(handler);
  const bool changed = !undoStore->IsSaved();
  undoStore->PerformForEachEventHandler(&IDrawerEventHandler::HandleEventChangeToSave, changed);
}

// Throws EFFECT_RUNNING during a run, unlike Undo, Redo and Reset, which only log and return.
void GlimraCore::SaveSession() {
  ThrowIfRunUnderWay("SaveSession");
  SaveSessionImpl();
}

void GlimraCore::SetBrush(const Core::Property& settings) {
  brushSettings = settings;
  brush = GlimraBrush::Create(settings);
}

// This overload leaves brushSettings as they were, so after it they may describe an earlier brush.
void GlimraCore::SetBrush(const DataVideoPtr& stamp) { brush = GlimraBrush::Create(stamp); }

void GlimraCore::PaintInit(const Core::Property& settings) { paintSettings = settings; }

bool GlimraCore::HasChange() const { return undoStore->HasChange(); }

// The stroke wins while the painter has one; a null stroke falls through to the stored picture. On
// failure the handlers are told and a null frame is returned.
DataVideoPtr GlimraCore::GetVideo() {
  ++videoCount;
  try {
    if (painter) {
      const DataVideoPtr stroke = painter->GetVideo();
      if (stroke) return ToOut(stroke);
    }
    // Picture, mask and bounds of one state: an effect run may store its step meanwhile.
    const IGlimraUndo::OverlayParts parts = undoStore->GetOverlayParts();
    if (parts.mask) {
      const CropInfo area = SelectionArea(parts);
      // No colour to lay in where nothing is blended.
      const DataVideoPtr color = area.IsEmpty() ? DataVideoPtr()
                                                 : CreateColorFrame(*parts.picture, SELECTION_COLOR,
                                                                    area.right - area.left, area.bottom - area.top);
      return ToOut(GlimraPainterImpl::BlendImpl(parts.picture, parts.mask, parts.bounds, blender, alphaExtractor,
                                                alphaInserter, color, area.left, area.top));
    }
    return ToOut(parts.picture);
  } catch (...) {
    RaiseToCoreHandlers();
  }
  return DataVideoPtr();
}

// The blend is bound to the selection's bounds, as a stroke's patch is, so showing a selection on
// a large picture copies no more of it than the selection covers.
IGlimraDrawer::VideoParts GlimraCore::GetVideoParts() {
  ++videoCount;
  VideoParts shown;
  try {
    // A brush painter gives its stroke area and the stored picture separately, so the screen
    // combines them and the whole stroke frame is not built.
    if (auto* stamps = dynamic_cast<GlimraPainterBrush*>(painter.get())) {
      // The stroke is blended within its area only, as the selection is below.
      shown.selection = stamps->GetStrokeArea();
      shown.selection.frame = ToOut(shown.selection.frame);
      shown.picture = ToOut(undoStore->GetVideo());
      return shown;
    }
    if (painter) {
      const DataVideoPtr stroke = painter->GetVideo();
      if (stroke) {
        shown.picture = ToOut(stroke);
        return shown;
      }
    }
    const IGlimraUndo::OverlayParts parts = undoStore->GetOverlayParts();
    if (!parts.picture) return shown;
    const CropInfo area = parts.mask ? SelectionArea(parts) : parts.bounds;
    if (parts.mask && !area.IsEmpty()) {
      const uint32_t width = area.right - area.left;
      const uint32_t height = area.bottom - area.top;
      // The picture and the mask are cut to the area, so the blend runs at origin 0,0. For
      // example, an area of 100..164 by 40..72 gives 64×32 views, and the selection fields put the
      // result back at left 100, top 40.
      auto within = [&](const DataVideoPtr& frame) {
        DataVideoPtr view = frame->CreateView();
        view->Limit(area.left, area.top, width, height);
        return view;
      };
      shown.selection.frame = ToOut(GlimraPainterImpl::BlendImpl(
          within(parts.picture), within(parts.mask), CropInfo{0, width, 0, height}, blender, alphaExtractor,
          alphaInserter, CreateColorFrame(*parts.picture, SELECTION_COLOR, width, height), 0, 0));
      shown.selection.left = area.left;
      shown.selection.right = area.right;
      shown.selection.top = area.top;
      shown.selection.bottom = area.bottom;
    }
    shown.picture = ToOut(parts.picture);
  } catch (...) {
    RaiseToCoreHandlers();
    // An empty VideoParts is returned, not the partly filled shown.
    return VideoParts();
  }
  return shown;
}

const Core::Property& GlimraCore::GetSettings() const { return undoStore->GetSettings(); }

bool GlimraCore::IsUndoEnabled() const { return undoStore->IsUndoEnabled(); }

bool GlimraCore::IsRedoEnabled() const { return undoStore->IsRedoEnabled(); }

// Logs and returns true while a run is under way; callers decide whether that means a silent
// return or a throw.
bool GlimraCore::RefusedDuringRun(const char* operation) const {
  if (!IsRunUnderWay()) return false;
  LOG(WARNING) << operation << " refused: an effect is running";
  return true;
}

void GlimraCore::ThrowIfRunUnderWay(const char* operation) const {
  if (RefusedDuringRun(operation)) ZENTOR_THROW_DESC(GlimraException, EFFECT_RUNNING);
}

void GlimraCore::Undo() {
  if (RefusedDuringRun("Undo")) return;
  try {
    // An outline under way ends with nothing stored: ending it is all this undo takes back, and
    // the step it was drawn on stays.
    if (EndOpenOutline()) return;
  } catch (...) {
    RaiseToCoreHandlers();
    return;
  }
  // Called outside the try, so a failure here goes to the caller and not to the core handlers.
  EndOpenStroke();
  try {
    undoStore->Undo();
  } catch (...) {
    RaiseToCoreHandlers();
  }
}

void GlimraCore::Redo() {
  if (RefusedDuringRun("Redo")) return;
  EndOpenStroke();
  try {
    undoStore->Redo();
  } catch (...) {
    RaiseToCoreHandlers();
  }
}

void GlimraCore::Reset() {
  if (RefusedDuringRun("Reset")) return;
  EndOpenStroke();
  try {
    undoStore->Reset();
  } catch (...) {
    RaiseToCoreHandlers();
  }
}

// Only the stopped and failed events are passed on to the controller.
void GlimraCore::Notify(NotifyEvent event) {
  if (event == EVENT_STOPPED || event == EVENT_FAILED) progressController->Notify(event);
}

// A new maximum also starts progressValue again from 0.
void GlimraCore::SetMaximum(int maximum) {
  progressValue = 0;
  progressMaximum = maximum;
  progressController->SetMaximum(maximum);
}

void GlimraCore::SetProgress(int progress) {
  progressValue = progress;
  progressController->SetProgress(progress);
}

void GlimraCore::IncProgress(int step) {
  progressValue += step;
  progressController->IncProgress(step);
}

bool GlimraCore::CheckForStop() const { return stopRequested.load() != 0; }

// The engine ignores any client it is given.
void GlimraCore::SetClient(Core::IProgressControllerClient*) {}

void GlimraCore::Stop(bool stop) {
  // Returns at once, also while a run stores its step: the outcome tells whether it was stored.
  if (stop) SetStopPromise(EVENT_STOPPED);
}

// The first recorded outcome stays, so set_value is called at most once for each promise. While
// the step is being stored, a stop is ignored but a failure is still recorded.
void GlimraCore::SetStopPromise(NotifyEvent event) {
  std::lock_guard<std::mutex> lock(stopPromiseMutex);
  if (!stopPromise || runOutcome != 0) return;  // the first outcome stays
  if (runCommitting && event == EVENT_STOPPED) return;  // the step is being stored
  stopPromise->set_value(event);
  runOutcome = event;
}

// runActive counts runs under runMutex; RunEnded wakes every waiter in StopAndWaitForRun.
void GlimraCore::RunStarted() {
  std::lock_guard<std::mutex> lock(runMutex);
  ++runActive;
}

void GlimraCore::RunEnded() {
  std::lock_guard<std::mutex> lock(runMutex);
  --runActive;
  runEnded.notify_all();
}

// Without a run this returns at once. Otherwise it sets stopRequested, which makes CheckForStop
// true, and releases runMutex before SetStopPromise takes stopPromiseMutex. It then waits until
// runActive reaches zero.
void GlimraCore::StopAndWaitForRun() {
  std::unique_lock<std::mutex> lock(runMutex);
  if (runActive == 0) return;
  LOG(WARNING) << "Engine released during an effect run: stopping it";
  stopRequested = 1;
  lock.unlock();
  SetStopPromise(EVENT_STOPPED);
  lock.lock();
  runEnded.wait(lock, [this] { return runActive == 0; });
}

}  // namespace Glimra
}  // namespace Zentor
