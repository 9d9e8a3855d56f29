/*
 * Turns the artwork into preview PNGs by two routes. WritePreviews works straight from the indexed
 * pictures and the font, expanding palette entries to 8 bits per channel. WriteTexturePreviews
 * first builds the demo's arena, then copies RGB565 textures and sprites out of it and adds
 * rendered frames. Both pass each image to WritePng and keep going after a failure, so the result
 * is true only if all files were written.
 */
#include "previews.h"

#include "demo_view.h"
#include "framework/work_arena.h"
#include "png_write.h"

namespace artgen {
namespace {

// Scales a 6-bit palette level to 8 bits, rounding down: 63 gives 255 and 32 gives 129.
uint8_t Dac(uint8_t v) { return static_cast<uint8_t>(v * 255 / 63); }

// The picture in its palette colours; transparent black shown as a dark checker.
Rgb8Image PictureImage(const IndexedPicture& pic, bool checker) {
  Rgb8Image img(pic.width, pic.height);
  for (int y = 0; y < pic.height; ++y)
    for (int x = 0; x < pic.width; ++x) {
      const int i = pic.indices[static_cast<size_t>(y * pic.width + x)];
      const uint8_t* p = &pic.palette[static_cast<size_t>(3 * i)];
      // Quantize keeps opaque entries from converting to 0, so this test finds just the
      // transparent pixels of a logo.
      if (checker && pic.Pixel565(i) == 0) {
        // The checker has cells of 4x4 picture pixels, before any enlargement.
        const uint8_t g = ((x / 4 + y / 4) & 1) ? 40 : 64;
        img.Set(x, y, g, g, g);
      } else {
        img.Set(x, y, Dac(p[0]), Dac(p[1]), Dac(p[2]));
      }
    }
  return img;
}

// The 64x64 picture doubled to 128 and tiled 2x2, as the textures repeat it.
Rgb8Image Tiled(const IndexedPicture& pic) {
  // Tiled relies on a 64x64 picture: the loop below uses 128 both as the row stride and as the
  // repeat distance.
  const Rgb8Image one = Enlarge(PictureImage(pic, false), 2);
  Rgb8Image img(256, 256);
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) {
      const uint8_t* p = &one.rgb[static_cast<size_t>(3 * ((y % 128) * 128 + x % 128))];
      img.Set(x, y, p[0], p[1], p[2]);
    }
  return img;
}

// The palette as 16x16 swatches.
Rgb8Image PaletteImage(const IndexedPicture& pic) {
  Rgb8Image img(256, 256);
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) {
      // Entries run left to right, then down: x = 35, y = 20 falls in column 2 of row 1, which is
      // entry 18.
      const uint8_t* p = &pic.palette[static_cast<size_t>(3 * ((y / 16) * 16 + x / 16))];
      img.Set(x, y, Dac(p[0]), Dac(p[1]), Dac(p[2]));
    }
  return img;
}

// px must hold at least w * h pixels in row-major order.
Rgb8Image Image565(const std::vector<uint16_t>& px, int w, int h) {
  Rgb8Image img(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.Set565(x, y, px[static_cast<size_t>(y * w + x)]);
  return img;
}

// Text in the title font, white on a dark blue ground.
Rgb8Image FontImage(const std::vector<uint8_t>& font, const char* text) {
  int n = 0;
  while (text[n]) ++n;
  // Each character takes 18 columns, with a margin of 6 on either side: 14 characters make 264
  // columns.
  Rgb8Image img(18 * n + 12, 47);
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) img.Set(x, y, 16, 16, 40);
  for (int i = 0; i < n; ++i)
    for (int y = 0; y < kFontHeight; ++y)
      for (int x = 0; x < kGlyphAdvance; ++x)
        if (font[static_cast<size_t>(y * kFontWidth + (text[i] - 'a') * kGlyphAdvance + x)])
          img.Set(6 + 18 * i + x, 6 + y, 255, 255, 255);
  return img;
}

}  // namespace

bool WritePreviews(const Artwork& art, const std::string& dir) {
  bool ok = true;
  // The &= still calls WritePng after an earlier failure, so one bad file doesn't stop the others.
  auto put = [&](const char* name, const Rgb8Image& img) { ok &= WritePng(dir + "/" + name, img); };
  put("nebula.png", Enlarge(PictureImage(art.nebula, false), 4));
  put("nebula_tiled.png", Tiled(art.nebula));
  put("marble.png", Enlarge(PictureImage(art.marble, false), 4));
  put("marble_tiled.png", Tiled(art.marble));
  put("banner.png", Enlarge(PictureImage(art.banner, true), 2));
  put("emblem.png", Enlarge(PictureImage(art.emblem, true), 3));
  put("nebula_palette.png", PaletteImage(art.nebula));
  put("marble_palette.png", PaletteImage(art.marble));
  put("font_title.png", Enlarge(FontImage(art.font, "quartz{horizon"), 2));
  put("font_alphabet.png", Enlarge(FontImage(art.font, "abcdefghijklm{nopqrstuvwxyz"), 2));

  return ok;
}

bool WriteTexturePreviews(const Artwork& art, const std::string& dir) {
  bool ok = true;
  auto put = [&](const char* name, const std::vector<uint16_t>& px, int w, int h) {
    ok &= WritePng(dir + "/" + name, Image565(px, w, h));
  };
  // This has to come before the Grab calls, which read the shared global arena through the
  // reference below.
  BuildDemoArena(art);
  const framework::WorkArena& a = framework::gArena;
  // 65536 is 256 * 256; each count must match the width and height that follow, because Image565
  // indexes by them.
  put("marble_texture.png", Grab(a.MarbleTexture, 65536), 256, 256);
  put("nebula_texture.png", Grab(a.NebulaTexture, 65536), 256, 256);
  put("soft_marble_texture.png", Grab(a.SoftMarbleTexture, 65536), 256, 256);
  put("mix_texture.png", Grab(a.MixTexture, 65536), 256, 256);
  put("teal_marble_texture.png", Grab(a.TealMarbleTexture, 65536), 256, 256);
  put("teal_mix_texture.png", Grab(a.TealMixTexture, 65536), 256, 256);
  // The sprite sizes match the canvases of MakeBanner (320x64) and MakeEmblem (96x96).
  put("banner_sprite.png", Grab(a.BannerSprite, 320 * 64), 320, 64);
  put("emblem_sprite.png", Grab(a.EmblemSprite, 96 * 96), 96, 96);
  put("relief_texture.png", Grab(a.ReliefTexture, 320 * 200), 320, 200);
  put("title_banner_frame.png", TitleFrame(art, 40, 80, 0), 320, 200);
  put("title_emblem_frame.png", TitleFrame(art, 90, 180, 1), 320, 200);
  put("marble_tunnel_frame.png", TunnelFrame(a.MarbleTexture, 30, 60), 320, 200);
  put("nebula_tunnel_frame.png", TunnelFrame(a.NebulaTexture, 30, 60), 320, 200);
  put("stacked_tunnel_frame.png", StackedFrame(70, 140), 320, 200);
  put("twin_tunnel_frame.png", TwinFrame(110, 220), 320, 200);
  return ok;
}

}  // namespace artgen
