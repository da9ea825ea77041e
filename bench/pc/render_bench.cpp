// The picture's drawing: the whole picture (a slide's or a fade's frame) at
// scale 1 and 2 beside the cost of writing its pixels at all, and one typed
// cell with the cursor moved on.
//
//   build/bench/pc/render_bench
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "pc/picture_inputs.h"
#include "pc/vga.h"

namespace {

// Display memory full of text in many colours, as the title and forms are.
void Fill(pc::Vga& vga) {
  for (unsigned cell = 0; cell < 0x4000; ++cell) {
    vga.WriteMemory(pc::Vga::kColourSegment, static_cast<std::uint16_t>(cell * 2), static_cast<std::uint8_t>(cell * 7));
    vga.WriteMemory(pc::Vga::kColourSegment, static_cast<std::uint16_t>(cell * 2 + 1), static_cast<std::uint8_t>(cell % 127));
  }
}

void WholePicture(benchmark::State& state) {
  const int scale = static_cast<int>(state.range(0));
  pc::Vga vga;
  Fill(vga);
  const std::size_t pitch = pc::kPictureWidth * scale;
  std::vector<std::uint32_t> pixels(pitch * pc::kPictureHeight * scale);
  pc::PictureInputs inputs;
  for (auto _ : state) {
    inputs.Invalidate();
    inputs.Update(vga, 0);
    benchmark::DoNotOptimize(pc::RenderChanges(vga, 0, inputs, pixels.data(), pitch, scale));
  }
}
BENCHMARK(WholePicture)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// The least a whole picture can cost, whatever draws it: its bytes written
// once, as fast as the C library fills memory (a grey that changes each
// time, as in a fade).
void PixelsWrittenOnce(benchmark::State& state) {
  const int scale = static_cast<int>(state.range(0));
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(pc::kPictureWidth) * scale * pc::kPictureHeight * scale);
  unsigned char grey = 0;
  for (auto _ : state) {
    std::memset(pixels.data(), ++grey, pixels.size() * sizeof pixels[0]);
    benchmark::DoNotOptimize(pixels.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(PixelsWrittenOnce)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

void TypedCell(benchmark::State& state) {
  const int scale = static_cast<int>(state.range(0));
  pc::Vga vga;
  Fill(vga);
  const std::size_t pitch = pc::kPictureWidth * scale;
  std::vector<std::uint32_t> pixels(pitch * pc::kPictureHeight * scale);
  pc::PictureInputs inputs;
  inputs.Update(vga, 0);
  std::uint8_t column = 0;
  for (auto _ : state) {
    column = static_cast<std::uint8_t>((column + 1) % 80);
    vga.WriteMemory(pc::Vga::kColourSegment, static_cast<std::uint16_t>(2 * (5 * 80 + column)), column);
    vga.SetCrtc(0x0F, static_cast<std::uint8_t>(5 * 80 + column + 1));
    inputs.Update(vga, 0);
    benchmark::DoNotOptimize(pc::RenderChanges(vga, 0, inputs, pixels.data(), pitch, scale));
  }
}
BENCHMARK(TypedCell)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
