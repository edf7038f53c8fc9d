// Blur, flood fill and morphology through the framework's effect factory.
#include "KelvraTestSupport.h"

#include "Proc/Interfaces/IEffectBlur.h"
#include "Proc/Interfaces/IEffectFloodFill.h"
#include "Proc/Interfaces/IEffectInpaint.h"
#include "Proc/Interfaces/IEffectMorphology.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <limits>

using namespace KelvraTest;

namespace {

// Only a non-null algorithm name adds the algorithm entry; with null, the effect keeps the
// strategy it already has.
Core::Property BlurSettings(const char* algorithm) {
  Core::Property settings = Settings(IEffectBlur::CLASS_ID);
  if (algorithm) settings.SetChildT(IEffectBlur::ALGORITHM, std::string(algorithm));
  return settings;
}

// Reads from the effect's current settings, so values the effect filled in itself are seen.
double Deviation(const OneInputEffectPtr& effect, const char* key) {
  return Core::GetValue<double>(effect->GetSettings()[key]);
}

}  // namespace

TEST(KelvraBlur, DeviationDefaultsFollowTheAlgorithm) {
  OneInputEffectPtr blur = CreateOne(IEffectBlur::CLASS_ID);
  Core::Property bilateral = BlurSettings(IEffectBlur::BILATERAL);
  bilateral.SetChildT(IEffectBlur::KERNEL_LENGTH, 9);
  blur->SetSettings(bilateral);
  // With kernel length 9 the bilateral defaults are 18 and 4.
  EXPECT_EQ(Deviation(blur, IEffectBlur::DEVIATION_X), 18.0);
  EXPECT_EQ(Deviation(blur, IEffectBlur::DEVIATION_Y), 4.0);
  EXPECT_EQ(Core::GetValue<long long>(blur->GetSettings()[IEffectBlur::KERNEL_LENGTH]), 9);

  // Switching to median still reports 18 and 4.
  blur->SetSettings(BlurSettings(IEffectBlur::MEDIAN));
  EXPECT_EQ(Deviation(blur, IEffectBlur::DEVIATION_X), 18.0);
  EXPECT_EQ(Deviation(blur, IEffectBlur::DEVIATION_Y), 4.0);

  // Gaussian resets both deviations to 0.
  blur->SetSettings(BlurSettings(IEffectBlur::GAUSSIAN));
  EXPECT_EQ(Deviation(blur, IEffectBlur::DEVIATION_X), 0.0);
  EXPECT_EQ(Deviation(blur, IEffectBlur::DEVIATION_Y), 0.0);

  Core::Property homogeneous = BlurSettings(IEffectBlur::HOMOGENEOUS);
  homogeneous.SetChildT(IEffectBlur::DEVIATION_X, 1.7);
  blur->SetSettings(homogeneous);
  EXPECT_EQ(Deviation(blur, IEffectBlur::DEVIATION_X), 1.7);
  // Homogeneous keeps the given X and sets Y to -1.
  EXPECT_EQ(Deviation(blur, IEffectBlur::DEVIATION_Y), -1.0);
}

TEST(KelvraBlur, HomogeneousUsesTruncatedAnchor) {
  cv::Mat picture(5, 7, CV_8UC1);
  cv::randu(picture, 0, 256);
  OneInputEffectPtr blur = CreateOne(IEffectBlur::CLASS_ID);
  Core::Property settings = BlurSettings(IEffectBlur::HOMOGENEOUS);
  settings.SetChildT(IEffectBlur::KERNEL_LENGTH, 3);
  settings.SetChildT(IEffectBlur::DEVIATION_X, 0.9);  // anchor x 0
  blur->SetSettings(settings);
  DataVideoPtr frame = FrameFromMat(picture, AV_PIX_FMT_GRAY8);
  blur->Process(frame);
  cv::Mat expected;
  // Reference: the anchor's x is the deviation 0.9 truncated to 0, and -1 is OpenCV's centred
  // anchor for y. The border is the one the effect is expected to use.
  cv::blur(picture, expected, cv::Size(3, 3), cv::Point(0, -1), cv::BORDER_REFLECT_101);
  EXPECT_TRUE(SameBytes(MatFromFrame(frame), expected));
}

TEST(KelvraBlur, RefusalsAreEffectExceptions) {
  OneInputEffectPtr blur = CreateOne(IEffectBlur::CLASS_ID);
  DataVideoPtr frame = DataVideoFF::Create(AV_PIX_FMT_BGR24, 16, 16);
  // No strategy before the first settings.
  EXPECT_EQ(EffectError([&] { blur->Process(frame); }), "Effect was not initialized");

  Core::Property median = BlurSettings(IEffectBlur::MEDIAN);
  median.SetChildT(IEffectBlur::KERNEL_LENGTH, 5);
  blur->SetSettings(median);
  // An unknown name keeps what was read and the previous strategy.
  Core::Property unknown = BlurSettings("Box");
  unknown.SetChildT(IEffectBlur::KERNEL_LENGTH, 4);
  EXPECT_EQ(EffectError([&] { blur->SetSettings(unknown); }), "Unknown algorithm: Box");
  EXPECT_EQ(Core::GetValue<std::string>(blur->GetSettings()[IEffectBlur::ALGORITHM]), "Box");
  // The median strategy is still in force and refuses the even kernel: OpenCV's refusal arrives
  // as an EffectException and the frame keeps the source.
  DataVideoPtr source = frame;
  // The median strategy passes the even kernel to OpenCV, whose refusal names ksize.
  const std::string error = EffectError([&] { blur->Process(frame); });
  EXPECT_TRUE(IsOpenCVError(error)) << error;
  EXPECT_NE(error.find("ksize"), std::string::npos) << error;
  // The same frame pointer shows that a failed run left the source in place.
  EXPECT_EQ(frame.get(), source.get());
}

// A longer kernel refused by later settings stays stored with the bilateral strategy still in force:
// the run refuses it too instead of filtering with it (its work grows with the square of it).
TEST(KelvraBlur, BilateralRefusesALongerKernelLeftByRefusedSettings) {
  OneInputEffectPtr blur = CreateOne(IEffectBlur::CLASS_ID);
  Core::Property settings = BlurSettings(IEffectBlur::BILATERAL);
  settings.SetChildT(IEffectBlur::KERNEL_LENGTH, 5);
  blur->SetSettings(settings);
  // No algorithm entry, so only the kernel length changes and the bilateral strategy stays.
  Core::Property longer = BlurSettings(nullptr);
  longer.SetChildT(IEffectBlur::KERNEL_LENGTH, 101);
  // The bilateral diameter limit is 63, so 101 is refused and named in the message.
  EXPECT_EQ(EffectError([&] { blur->SetSettings(longer); }), "Bilateral diameter 101 is above 63");
  DataVideoPtr frame = DataVideoFF::Create(AV_PIX_FMT_BGR24, 16, 16);
  const DataVideoPtr source = frame;
  // The stored 101 is checked again when running, before any filtering.
  EXPECT_EQ(EffectError([&] { blur->Process(frame); }), "Bilateral diameter 101 is above 63");
  EXPECT_EQ(frame.get(), source.get());
}

// A deviation that is not a number would turn the bilateral filter's result black.
TEST(KelvraBlur, DeviationsThatAreNotNumbersAreRefused) {
  OneInputEffectPtr blur = CreateOne(IEffectBlur::CLASS_ID);
  Core::Property settings = BlurSettings(IEffectBlur::BILATERAL);
  settings.SetChildT(IEffectBlur::KERNEL_LENGTH, 5);
  // NaN must be caught when the settings are set.
  settings.SetChildT(IEffectBlur::DEVIATION_X, std::numeric_limits<double>::quiet_NaN());
  EXPECT_EQ(EffectError([&] { blur->SetSettings(settings); }), "DeviationX is not a number");
}

// A deviation whose square underflows turned the bilateral filter's result black; one that small
// leaves every pixel as it was.
TEST(KelvraBlur, BilateralWithTinyDeviationsKeepsThePicture) {
  cv::Mat picture(12, 10, CV_8UC3);
  cv::randu(picture, 0, 256);
  OneInputEffectPtr blur = CreateOne(IEffectBlur::CLASS_ID);
  Core::Property settings = BlurSettings(IEffectBlur::BILATERAL);
  settings.SetChildT(IEffectBlur::KERNEL_LENGTH, 5);
  // 1e-200 squared is 1e-400, below the smallest double, so it becomes 0.
  settings.SetChildT(IEffectBlur::DEVIATION_X, 1e-200);
  settings.SetChildT(IEffectBlur::DEVIATION_Y, 1e-200);
  blur->SetSettings(settings);
  DataVideoPtr frame = FrameFromMat(picture, AV_PIX_FMT_BGR24);
  blur->Process(frame);
  EXPECT_TRUE(SameBytes(MatFromFrame(frame), picture));
}

TEST(KelvraBlur, BilateralOnFourChannelsKeepsTheFourthByte) {
  cv::Mat picture(12, 10, CV_8UC4);
  cv::randu(picture, 0, 256);
  OneInputEffectPtr blur = CreateOne(IEffectBlur::CLASS_ID);
  Core::Property settings = BlurSettings(IEffectBlur::BILATERAL);
  settings.SetChildT(IEffectBlur::KERNEL_LENGTH, 5);
  blur->SetSettings(settings);
  // BGRA and BGR0 must both come back with their fourth byte unchanged.
  for (AVPixelFormat format : {AV_PIX_FMT_BGRA, AV_PIX_FMT_BGR0}) {
    DataVideoPtr frame = FrameFromMat(picture, format);
    blur->Process(frame);
    const cv::Mat result = MatFromFrame(frame);
    cv::Mat colour, filtered;
    cv::cvtColor(picture, colour, cv::COLOR_BGRA2BGR);
    // The reference uses deviations 10 and 2 for kernel 5. Both this pair and the 18 and 4 seen
    // with kernel 9 fit twice the kernel length and half of it rounded down.
    cv::bilateralFilter(colour, filtered, 5, 10.0, 2.0, cv::BORDER_REFLECT_101);
    cv::Mat resultColour, resultFourth, sourceFourth;
    cv::cvtColor(result, resultColour, cv::COLOR_BGRA2BGR);
    cv::extractChannel(result, resultFourth, 3);
    cv::extractChannel(picture, sourceFourth, 3);
    EXPECT_TRUE(SameBytes(resultColour, filtered));
    EXPECT_TRUE(SameBytes(resultFourth, sourceFourth));
  }
}

namespace {

// Sets every fill setting. The unsigned values are widened to long long so that values above the
// int range stay positive in the property.
OneInputEffectPtr FloodFillEffect(uint32_t x, uint32_t y, uint32_t color, bool maskOnly, int connectivity = 4,
                                  uint32_t lower = 0, uint32_t upper = 0) {
  OneInputEffectPtr fill = CreateOne(IEffectFloodFill::CLASS_ID);
  Core::Property settings = Settings(IEffectFloodFill::CLASS_ID);
  settings.SetChildT(IEffectFloodFill::SEED_X, static_cast<long long>(x));
  settings.SetChildT(IEffectFloodFill::SEED_Y, static_cast<long long>(y));
  settings.SetChildT(IEffectFloodFill::COLOR, static_cast<long long>(color));
  settings.SetChildT(IEffectFloodFill::DIFF_LOWER, static_cast<long long>(lower));
  settings.SetChildT(IEffectFloodFill::DIFF_UPPER, static_cast<long long>(upper));
  settings.SetChildT(IEffectFloodFill::MASK_ONLY, maskOnly);
  settings.SetChildT(IEffectFloodFill::CONNECTIVITY, connectivity);
  fill->SetSettings(settings);
  return fill;
}

}  // namespace

TEST(KelvraFloodFill, NeedsSeedAndColour) {
  OneInputEffectPtr fill = CreateOne(IEffectFloodFill::CLASS_ID);
  DataVideoPtr frame = DataVideoFF::Create(AV_PIX_FMT_BGR24, 8, 8);
  EXPECT_EQ(EffectError([&] { fill->Process(frame); }), "Effect was not initialized");
  Core::Property seed = Settings(IEffectFloodFill::CLASS_ID);
  seed.SetChildT(IEffectFloodFill::SEED_X, 1);
  seed.SetChildT(IEffectFloodFill::SEED_Y, 1);
  fill->SetSettings(seed);
  // A seed without a colour still leaves the fill uninitialised.
  EXPECT_EQ(EffectError([&] { fill->Process(frame); }), "Effect was not initialized");

  Core::Property six = Settings(IEffectFloodFill::CLASS_ID);
  six.SetChildT(IEffectFloodFill::CONNECTIVITY, 6);
  EXPECT_EQ(EffectError([&] { fill->SetSettings(six); }), "Connectivity must be 4 or 8");
  // The refused connectivity is still stored, so the run has to check it again.
  EXPECT_EQ(Core::GetValue<long long>(fill->GetSettings()[IEffectFloodFill::CONNECTIVITY]), 6);
}

// A refused connectivity stays stored: the run refuses it too instead of filling with it (OpenCV
// takes 0 as 4, and 260 as 4 with its ninth bit in the mask value).
TEST(KelvraFloodFill, RunsRefuseAConnectivityLeftByRefusedSettings) {
  for (long long connectivity : {0LL, 260LL}) {
    // Each pass starts from valid settings, a 4-connected mask fill, before the refused value
    // arrives.
    OneInputEffectPtr fill = FloodFillEffect(1, 1, 254, true);
    Core::Property refused = Settings(IEffectFloodFill::CLASS_ID);
    refused.SetChildT(IEffectFloodFill::CONNECTIVITY, connectivity);
    EXPECT_EQ(EffectError([&] { fill->SetSettings(refused); }), "Connectivity must be 4 or 8");
    DataVideoPtr frame = DataVideoFF::Create(AV_PIX_FMT_GRAY8, 4, 4);
    const DataVideoPtr source = frame;
    EXPECT_EQ(EffectError([&] { fill->Process(frame); }), "Connectivity must be 4 or 8") << connectivity;
    EXPECT_EQ(frame.get(), source.get());
  }
}

TEST(KelvraFloodFill, MaskModeGivesAGrayMaskOfTheSourceSize) {
  // A BGRA picture: a 30x20 block of one colour on another.
  cv::Mat picture(80, 100, CV_8UC4, cv::Scalar(10, 20, 30, 0));
  picture(cv::Rect(40, 30, 30, 20)).setTo(cv::Scalar(200, 100, 50, 255));
  DataVideoPtr frame = FrameFromMat(picture, AV_PIX_FMT_BGRA);
  DataVideoPtr source = frame;
  // The seed (50, 35) lies inside the block, which spans x 40..69 and y 30..49.
  FloodFillEffect(50, 35, 255, true)->Process(frame);
  ASSERT_EQ(frame->GetPixelFormat(), AV_PIX_FMT_GRAY8);
  ASSERT_EQ(frame->GetWidth(), 100u);
  ASSERT_EQ(frame->GetHeight(), 80u);
  cv::Mat expected(80, 100, CV_8UC1, cv::Scalar(0));
  expected(cv::Rect(40, 30, 30, 20)).setTo(255);
  EXPECT_TRUE(SameBytes(MatFromFrame(frame), expected));
  // The mask is a new frame; the source frame keeps the BGRA picture.
  EXPECT_TRUE(SameBytes(MatFromFrame(source), picture));
}

// On a large picture the mask is the one a fill of the whole picture gives: for a small area, for
// a band that leaves the part round the seed and comes back into it far from the seed, and for
// such a line that only eight neighbours follow.
TEST(KelvraFloodFill, MaskOfALargePictureIsTheWholePicturesFill) {
  cv::Mat picture(1500, 2500, CV_8UC4, cv::Scalar(200, 200, 200, 0));
  picture(cv::Rect(300, 300, 40, 30)).setTo(cv::Scalar(10, 20, 30, 255));
  const std::vector<cv::Point> band = {{1250, 750}, {2100, 750}, {2100, 1100}, {900, 1100}, {900, 600}};
  // The band starts at the seed (1250, 750) and runs far from it before coming back near its
  // start.
  cv::polylines(picture, band, false, cv::Scalar(90, 60, 30, 255), 9);
  const std::vector<cv::Point> line = {{1250, 250}, {1900, 300}, {1900, 450}, {1300, 500}};
  // A one-pixel line drawn with 8-connectivity joins its pixels only at corners in places, so only
  // an 8-connected fill follows it.
  cv::polylines(picture, line, false, cv::Scalar(5, 250, 5, 0), 1, cv::LINE_8);
  struct Click {
    cv::Point seed;
    int connectivity;
  };
  for (const Click& click : {Click{{310, 310}, 4}, Click{{1250, 750}, 4}, Click{{1250, 250}, 8}}) {
    DataVideoPtr frame = FrameFromMat(picture, AV_PIX_FMT_BGRA);
    FloodFillEffect(click.seed.x, click.seed.y, 255, true, click.connectivity, 3, 3)->Process(frame);
    cv::Mat bgr;
    cv::cvtColor(picture, bgr, cv::COLOR_BGRA2BGR);
    // OpenCV's mask is two pixels larger than the picture in each direction; the crop at (1, 1)
    // lines it up with the effect's mask.
    cv::Mat expected(picture.rows + 2, picture.cols + 2, CV_8UC1, cv::Scalar(0));
    cv::floodFill(bgr, expected, click.seed, cv::Scalar(255), nullptr, cv::Scalar::all(3), cv::Scalar::all(3),
                  click.connectivity | (255 << 8) | cv::FLOODFILL_FIXED_RANGE | cv::FLOODFILL_MASK_ONLY);
    EXPECT_TRUE(SameBytes(MatFromFrame(frame), expected(cv::Rect(1, 1, picture.cols, picture.rows)))) << click.seed;
  }
}

// OpenCV's fill wraps its coordinates beyond 65536 pixels a side and stops short without a word: a
// longer picture is refused instead of getting a mask of part of the area.
TEST(KelvraFloodFill, PicturesLongerThanTheFillReachesAreRefused) {
  // A column exactly 65536 pixels high is accepted, and the fill reaches all 65536 pixels.
  DataVideoPtr longest = DataVideoFF::Create(AV_PIX_FMT_GRAY8, 1, 65536);
  FloodFillEffect(0, 65535, 255, true)->Process(longest);
  EXPECT_EQ(cv::countNonZero(MatFromFrame(longest)), 65536);

  // 65537 pixels wide is one past the limit.
  DataVideoPtr frame = DataVideoFF::Create(AV_PIX_FMT_GRAY8, 65537, 1);
  const DataVideoPtr source = frame;
  EXPECT_EQ(EffectError([&] { FloodFillEffect(65536, 0, 255, false)->Process(frame); }),
            "Flood fill takes pictures of at most 65536 pixels a side");
  EXPECT_EQ(frame.get(), source.get());
}

TEST(KelvraFloodFill, MaskValueIsTheColoursLowByte) {
  cv::Mat picture(6, 6, CV_8UC3, cv::Scalar(5, 5, 5));
  for (uint32_t colour : {300u, 256u}) {
    DataVideoPtr frame = FrameFromMat(picture, AV_PIX_FMT_BGR24);
    FloodFillEffect(2, 2, colour, true)->Process(frame);
    const cv::Mat mask = MatFromFrame(frame);
    // 300 writes 44; 256 has a low byte of 0, for which the fill writes 1.
    EXPECT_EQ(mask.at<uint8_t>(0, 0), colour == 300u ? 44 : 1) << colour;
    // All 36 pixels share one colour, so the whole picture is filled.
    EXPECT_EQ(cv::countNonZero(mask), 36);
  }
}

TEST(KelvraFloodFill, DiagonalNeighboursOnlyWithConnectivityEight) {
  cv::Mat picture(5, 5, CV_8UC1, cv::Scalar(0));
  picture.at<uint8_t>(1, 1) = 200;
  // (1, 1) and (2, 2) share only a corner, so only 8-connectivity reaches both.
  picture.at<uint8_t>(2, 2) = 200;  // touches (1, 1) only at a corner
  for (int connectivity : {4, 8}) {
    DataVideoPtr frame = FrameFromMat(picture, AV_PIX_FMT_GRAY8);
    FloodFillEffect(1, 1, 255, true, connectivity)->Process(frame);
    const cv::Mat mask = MatFromFrame(frame);
    EXPECT_EQ(mask.at<uint8_t>(1, 1), 255);
    EXPECT_EQ(mask.at<uint8_t>(2, 2), connectivity == 8 ? 255 : 0) << connectivity;
    EXPECT_EQ(cv::countNonZero(mask), connectivity == 8 ? 2 : 1);
  }
}

TEST(KelvraFloodFill, ImageModeFillsWithSaturatedColourAndFixedRange) {
  // A ramp: with fixed range and tolerance 2 the fill stops 2 levels away from the seed's value.
  cv::Mat picture(3, 10, CV_8UC3);
  // The blue channel ramps from 100 to 109. The seed at x 4 holds 104, so a fixed range of 2 fills
  // 102..106, which is x 2..6.
  for (int x = 0; x < 10; ++x) picture.col(x).setTo(cv::Scalar(100 + x, 50, 50));
  DataVideoPtr frame = FrameFromMat(picture, AV_PIX_FMT_BGR24);
  FloodFillEffect(4, 1, 300, false, 4, 2, 2)->Process(frame);
  const cv::Mat result = MatFromFrame(frame);
  for (int x = 0; x < 10; ++x) {
    const bool filled = x >= 2 && x <= 6;
    // Colour 300 saturates to 255 in the first channel, and the other channels are written as 0.
    EXPECT_EQ(result.at<cv::Vec3b>(1, x), filled ? cv::Vec3b(255, 0, 0) : picture.at<cv::Vec3b>(1, x)) << x;
  }

  // Four channels: the colours are filled, the fourth byte stays.
  cv::Mat bgra(4, 4, CV_8UC4, cv::Scalar(1, 2, 3, 77));
  bgra.at<cv::Vec4b>(0, 0) = cv::Vec4b(9, 9, 9, 5);
  DataVideoPtr four = FrameFromMat(bgra, AV_PIX_FMT_BGRA);
  FloodFillEffect(2, 2, 40, false)->Process(four);
  const cv::Mat filled = MatFromFrame(four);
  EXPECT_EQ(filled.at<cv::Vec4b>(2, 2), cv::Vec4b(40, 0, 0, 77));
  // (0, 0) differs from the seed's colour, and the default tolerance of 0 does not reach it.
  EXPECT_EQ(filled.at<cv::Vec4b>(0, 0), cv::Vec4b(9, 9, 9, 5));
}

// Values beyond the int range reached OpenCV as 0: the widest tolerance filled only the seed's
// colour, the brightest colour filled black.
TEST(KelvraFloodFill, HugeTolerancesAndColoursActAsTheWidestAndBrightest) {
  cv::Mat picture(3, 10, CV_8UC3);
  // The blue channel ramps from 0 to 180 in steps of 20, so only a very wide tolerance fills all
  // 30 pixels.
  for (int x = 0; x < 10; ++x) picture.col(x).setTo(cv::Scalar(20 * x, 50, 50));
  DataVideoPtr mask = FrameFromMat(picture, AV_PIX_FMT_BGR24);
  FloodFillEffect(0, 0, 255, true, 4, 4294967294u, 4294967294u)->Process(mask);
  EXPECT_EQ(cv::countNonZero(MatFromFrame(mask)), 30);

  DataVideoPtr frame = FrameFromMat(picture, AV_PIX_FMT_BGR24);
  FloodFillEffect(0, 0, 4294967294u, false)->Process(frame);
  // The huge colour saturates to 255 in the first channel.
  EXPECT_EQ(MatFromFrame(frame).at<cv::Vec3b>(1, 0), cv::Vec3b(255, 0, 0));
}

TEST(KelvraFloodFill, SeedOutsideThePictureIsAnEffectException) {
  DataVideoPtr frame = DataVideoFF::Create(AV_PIX_FMT_GRAY8, 4, 4);
  // Seed x 10 lies outside the 4-pixel-wide frame, and OpenCV's error comes back as an
  // EffectException.
  const std::string error = EffectError([&] { FloodFillEffect(10, 1, 255, true)->Process(frame); });
  EXPECT_TRUE(IsOpenCVError(error)) << error;
}

namespace {

// A null operation or an iteration count of 0 or less leaves that entry unset, so the effect keeps
// its stored or default value. Each call sets the settings and then processes the frame in place.
void Morph(const OneInputEffectPtr& effect, const char* operation, int iterations, DataVideoPtr& frame) {
  Core::Property settings = Settings(IEffectMorphology::CLASS_ID);
  if (operation) settings.SetChildT(IEffectMorphology::OPERATION, std::string(operation));
  if (iterations > 0) settings.SetChildT(IEffectMorphology::ITERATIONS, iterations);
  effect->SetSettings(settings);
  effect->Process(frame);
}

}  // namespace

TEST(KelvraMorphology, DilateTwiceThenCloseGivesAFiveByFiveSquare) {
  cv::Mat mask(15, 15, CV_8UC1, cv::Scalar(0));
  mask.at<uint8_t>(7, 7) = 90;
  DataVideoPtr frame = FrameFromMat(mask, AV_PIX_FMT_GRAY8);
  OneInputEffectPtr effect = CreateOne(IEffectMorphology::CLASS_ID);
  // Each dilation grows the single pixel by one on every side, 1 to 3 to 5, and the close then
  // leaves the 5x5 square unchanged.
  Morph(effect, IEffectMorphology::DILATE, 2, frame);
  Morph(CreateOne(IEffectMorphology::CLASS_ID), IEffectMorphology::CLOSE, 1, frame);
  cv::Mat expected(15, 15, CV_8UC1, cv::Scalar(0));
  expected(cv::Rect(5, 5, 5, 5)).setTo(90);
  EXPECT_TRUE(SameBytes(MatFromFrame(frame), expected));

  // Only the first effect's statistics are read; it ran once, because the close used a second
  // instance.
  const Core::Property stats = effect->GetStatistic();
  EXPECT_EQ(Core::GetValue<long long>(stats["Count"]), 1);
  EXPECT_EQ(Core::GetValue<std::string>(stats[IEffectMorphology::OPERATION]), IEffectMorphology::DILATE);
}

TEST(KelvraMorphology, LaterSettingsKeepTheOperation) {
  cv::Mat square(9, 9, CV_8UC1, cv::Scalar(0));
  square(cv::Rect(2, 2, 5, 5)).setTo(255);
  OneInputEffectPtr effect = CreateOne(IEffectMorphology::CLASS_ID);
  DataVideoPtr frame = FrameFromMat(square, AV_PIX_FMT_GRAY8);
  Morph(effect, IEffectMorphology::ERODE, 0, frame);  // once by default
  // One erosion shrinks the 5x5 square to 3x3, which is 9 pixels.
  EXPECT_EQ(cv::countNonZero(MatFromFrame(frame)), 9);
  frame = FrameFromMat(square, AV_PIX_FMT_GRAY8);
  Morph(effect, nullptr, 2, frame);  // still erode, now twice
  // Two erosions from 5x5 leave one pixel.
  EXPECT_EQ(cv::countNonZero(MatFromFrame(frame)), 1);
  EXPECT_EQ(Core::GetValue<std::string>(effect->GetSettings()[IEffectMorphology::OPERATION]), IEffectMorphology::ERODE);
}

TEST(KelvraMorphology, UnknownNamesAreRefused) {
  OneInputEffectPtr effect = CreateOne(IEffectMorphology::CLASS_ID);
  DataVideoPtr frame = DataVideoFF::Create(AV_PIX_FMT_GRAY8, 4, 4);
  EXPECT_EQ(EffectError([&] { effect->Process(frame); }), "Effect was not initialized");
  // The message is the operation name followed by the text; with no name set, it begins with the
  // colon.
  EXPECT_EQ(EffectError([&] { effect->SetSettings(Settings(IEffectMorphology::CLASS_ID)); }),
            ": unknown morphology operation");
  Core::Property wrongCase = Settings(IEffectMorphology::CLASS_ID);
  std::string name = IEffectMorphology::DILATE;
  // Lowering the first letter shows that names are matched case-sensitively.
  name[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[0])));
  wrongCase.SetChildT(IEffectMorphology::OPERATION, name);
  EXPECT_EQ(EffectError([&] { effect->SetSettings(wrongCase); }), name + ": unknown morphology operation");
}

// Values that size memory or loops are refused when set, before any work.
TEST(KelvraLimits, ParametersThatSizeWorkAreBounded) {
  // Inpaint is a two-input effect, so it is created with CreateTwo. The result is true only when
  // the error text names the offending value.
  const auto refused = [](const char* classId, const char* key, long long value, const char* algorithm = nullptr) {
    Core::Property settings = Settings(classId);
    if (algorithm) settings.SetChildT(IEffectBlur::ALGORITHM, std::string(algorithm));
    settings.SetChildT(key, value);
    const std::string error = EffectError([&] {
      if (std::string(classId) == IEffectInpaint::CLASS_ID) {
        CreateTwo(classId)->SetSettings(settings);
      } else {
        CreateOne(classId)->SetSettings(settings);
      }
    });
    return error.find(std::to_string(value)) != std::string::npos;
  };
  EXPECT_TRUE(refused(IEffectBlur::CLASS_ID, IEffectBlur::KERNEL_LENGTH, 2147483647LL, IEffectBlur::GAUSSIAN));
  EXPECT_TRUE(refused(IEffectBlur::CLASS_ID, IEffectBlur::KERNEL_LENGTH, 0, IEffectBlur::MEDIAN));
  // 101 is above the bilateral limit of 63.
  EXPECT_TRUE(refused(IEffectBlur::CLASS_ID, IEffectBlur::KERNEL_LENGTH, 101, IEffectBlur::BILATERAL));
  EXPECT_TRUE(refused(IEffectMorphology::CLASS_ID, IEffectMorphology::ITERATIONS, 1000000000LL));
  EXPECT_TRUE(refused(IEffectMorphology::CLASS_ID, IEffectMorphology::ITERATIONS, -1));
  EXPECT_TRUE(refused(IEffectInpaint::CLASS_ID, IEffectInpaint::PATCH_SIZE, 1LL << 40));
  // A Gaussian kernel length of 1023 is accepted, so no error names it.
  EXPECT_FALSE(refused(IEffectBlur::CLASS_ID, IEffectBlur::KERNEL_LENGTH, 1023, IEffectBlur::GAUSSIAN));
}
