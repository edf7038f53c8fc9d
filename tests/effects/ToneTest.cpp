/*
 * Checks that the grayscale and magic-enhance effects, made by class id through MakeOne, keep the
 * BGRA format and each pixel's alpha while changing colour. MakeFrame fills a frame from a
 * per-channel lambda, and Pixel reads it back by x, y and bytes per pixel. The enhance tests
 * switch on the automatic steps through a Preset property passed to SetSettings before Process.
 * With no settings applied, Process must return the very same frame object.
 */
#include "EffectsTestSupport.h"

#include "Proc/Interfaces/IEffectGrayscale.h"
#include "Proc/Interfaces/IEffectMagicEnhance.h"

using namespace EffectsTest;

TEST(Grayscale, KeepsTheFormatAndAlpha) {
  // Channel 3 is alpha, 17*x, so 0..85 across the six columns. The colour channels differ by b*60,
  // so an effect that merely copied them fails the equality checks: pixel (1,0) starts as B=40,
  // G=100, R=160.
  DataVideoPtr frame = MakeFrame(AV_PIX_FMT_BGRA, 6, 4, 4, [](uint32_t x, uint32_t y, int b) {
    return static_cast<uint8_t>(b == 3 ? 17 * x : (x * 40 + y * 20 + b * 60) % 256);
  });
  OneInputEffectPtr grey = MakeOne(IEffectGrayscale::CLASS_ID);
  DataVideoPtr out = frame;
  grey->Process(out);
  ASSERT_EQ(out->GetPixelFormat(), AV_PIX_FMT_BGRA);
  for (uint32_t y = 0; y < 4; ++y)
    for (uint32_t x = 0; x < 6; ++x) {
      const uint8_t* p = Pixel(*out, x, y, 4);
      EXPECT_EQ(p[0], p[1]);
      EXPECT_EQ(p[1], p[2]);
      EXPECT_EQ(p[3], 17 * x);
    }
  // Planar YUV stays planar YUV.
  DataVideoPtr yuv = DataVideoFF::Create(AV_PIX_FMT_YUV420P, 4, 4);
  // The 4x4 YUV frame is never filled; only its format is checked afterwards.
  grey->Process(yuv);
  EXPECT_EQ(yuv->GetPixelFormat(), AV_PIX_FMT_YUV420P);
}

TEST(MagicEnhance, StretchesDullPicturesAndBalancesACast) {
  // A dull, blue-tinted gradient with a varying alpha.
  DataVideoPtr frame = MakeFrame(AV_PIX_FMT_BGRA, 64, 48, 4, [](uint32_t x, uint32_t y, int b) {
    // x+y runs 0..110, halved to 0..55. Blue sits 30 above green and red 10 below, which gives the
    // blue cast.
    const int base = 90 + int(x + y) / 2;  // 90 .. 145
    return static_cast<uint8_t>(b == 3 ? (x * 4) % 256 : b == 0 ? base + 30 : b == 1 ? base : base - 10);
  });
  OneInputEffectPtr enhance = MakeOne(IEffectMagicEnhance::CLASS_ID);
  Core::Property p = Preset(IEffectMagicEnhance::CLASS_ID);
  p.SetChildT(IEffectMagicEnhance::AUTO_CONTRAST, true);
  p.SetChildT(IEffectMagicEnhance::AUTO_SATURATION, true);
  p.SetChildT(IEffectMagicEnhance::AUTO_WHITE_BALANCE, true);
  p.SetChildT(IEffectMagicEnhance::AUTO_WHITE_STRENGTH, 100LL);
  enhance->SetSettings(p);
  // Process works on a separate pointer, so frame still names the input for the before and after
  // sums below.
  DataVideoPtr out = frame;
  enhance->Process(out);
  ASSERT_EQ(out->GetPixelFormat(), AV_PIX_FMT_BGRA);
  int low = 255, high = 0;
  double blue = 0, red = 0, blueBefore = 0, redBefore = 0;
  for (uint32_t y = 0; y < 48; ++y)
    for (uint32_t x = 0; x < 64; ++x) {
      const uint8_t* o = Pixel(*out, x, y, 4);
      const uint8_t* i = Pixel(*frame, x, y, 4);
      EXPECT_EQ(o[3], i[3]);
      // Input green spans 90..145, 55 levels, so a spread over 100 means the range roughly
      // doubled.
      low = std::min<int>(low, o[1]);
      high = std::max<int>(high, o[1]);
      blue += o[0];
      red += o[2];
      blueBefore += i[0];
      redBefore += i[2];
    }
  EXPECT_GT(high - low, 100);  // the 55-level range was stretched
  // Before the effect each of the 3072 pixels has blue 40 above red, 122880 in all, so the gap
  // left must fall below 30720.
  EXPECT_LT(std::abs(blue - red), std::abs(blueBefore - redBefore) / 4);

  // With every switch off the frame is left alone.
  OneInputEffectPtr idle = MakeOne(IEffectMagicEnhance::CLASS_ID);
  out = frame;
  idle->Process(out);
  // Pointer equality shows that no new frame was made.
  EXPECT_EQ(out.get(), frame.get());
}

TEST(MagicEnhance, TransparentPixelsDoNotSteerTheStretch) {
  // A dull grey gradient on the left, fully transparent white on the right.
  DataVideoPtr frame = MakeFrame(AV_PIX_FMT_BGRA, 64, 48, 4, [](uint32_t x, uint32_t y, int b) {
    // Opaque white would pin the top of the range at 255 and leave little room to stretch.
    if (x >= 32) return static_cast<uint8_t>(b == 3 ? 0 : 255);
    // x+y reaches at most 31+47=78, and 78*50/77 is 50, so the opaque half spans 100..150.
    return static_cast<uint8_t>(b == 3 ? 255 : 100 + int(x + y) * 50 / 77);
  });
  OneInputEffectPtr enhance = MakeOne(IEffectMagicEnhance::CLASS_ID);
  Core::Property p = Preset(IEffectMagicEnhance::CLASS_ID);
  p.SetChildT(IEffectMagicEnhance::AUTO_CONTRAST, true);
  enhance->SetSettings(p);
  DataVideoPtr out = frame;
  enhance->Process(out);
  int low = 255, high = 0;
  for (uint32_t y = 0; y < 48; ++y) {
    for (uint32_t x = 0; x < 32; ++x) {
      low = std::min<int>(low, Pixel(*out, x, y, 4)[1]);
      high = std::max<int>(high, Pixel(*out, x, y, 4)[1]);
    }
  }
  // Stretched as far as the same gradient alone would be.
  EXPECT_GT(high - low, 100);
}
